#pragma once

#include "core/VaultTextEncoding.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class CDialog;

// A field whose text the vault cannot store, as a refusal names it.
struct RefusedVaultField {
    int id = 0;         // the box, for the focus
    QString fieldName;  // "the description box"
    QStringList shown;  // the characters refused; empty for a secret field
};

// The one message that names every refused field of a dialog (never a secret's characters)
// and says what the vault can store: a legacy vault's Western European characters, and how to
// strengthen it to store any text; or, for a vault of the UTF-8 revision, no control characters.
QString RefusedFieldsMessage(const std::vector<RefusedVaultField>& fields, VaultTextEncoding encoding);

// Reads a dialog's boxes as vault text, in the open vault's encoding, all at once: every box
// is checked before anything is said, so one message names every field that cannot be
// stored, and the focus goes to the first.
//
//     VaultFieldReader reader(*this);
//     reader.Read(IDC_DESCRIPTION, QStringLiteral("the description box"), m_strDescription);
//     reader.ReadSecret(IDC_PASSWORD, QStringLiteral("the password box"), password);
//     if (!reader.Finish())
//         return;
class VaultFieldReader {
public:
    explicit VaultFieldReader(CDialog& dialog);
    VaultFieldReader(CDialog& dialog, VaultTextEncoding encoding);

    // Reads box `id` into `out`; `out` keeps its value when the box is refused.
    void Read(int id, const QString& fieldName, std::string& out);
    // The same for a box holding a secret: the refusal names the field, never its characters.
    // `text` is the box's text as the caller takes it (a password cut to its longest length).
    void ReadSecret(int id, const QString& fieldName, std::string& out);
    void ReadSecret(int id, const QString& fieldName, const QString& text, std::string& out);

    // Reads a vault password box: the password as UTF-8 in NFC, as the core takes every vault
    // password (it gives each vault format the bytes it needs). Refused, never shown, when a
    // vault whose text is in the reader's encoding cannot hold it: construct the reader with
    // the encoding of the vault the password is for (UTF-8 where any password will do).
    void ReadVaultPassword(int id, const QString& fieldName, std::string& out);

    // True when every box was stored; otherwise shows the one message, puts the focus in the
    // first refused box and gives false.
    bool Finish();
    const std::vector<RefusedVaultField>& Refused() const { return m_refused; }

private:
    void ReadText(int id, const QString& fieldName, const QString& text, bool secret, std::string& out);
    void Refuse(int id, const QString& fieldName, const QString& text, bool secret);

    CDialog& m_dialog;
    VaultTextEncoding m_encoding;
    std::vector<RefusedVaultField> m_refused;
};
