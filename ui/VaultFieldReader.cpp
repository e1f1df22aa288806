/*
 * Gathers refusals from several boxes of one dialog and reports them together through Finish,
 * which must come after every read. Each read converts the text with ToVault in the reader's
 * encoding. On success it wipes out before overwriting it; on failure it appends to m_refused and
 * leaves out as it was. A refusal lists its characters only for boxes that are not secret.
 */
#include "ui/VaultFieldReader.h"

#include "core/SecureWipe.h"
#include "ui/Dialog.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"

#include <QLineEdit>

QString RefusedFieldsMessage(const std::vector<RefusedVaultField>& fields, VaultTextEncoding encoding)
{
    // Windows-1252 gets the advice to strengthen the vault; any other encoding gets the
    // control-character advice.
    const bool legacy = encoding == VaultTextEncoding::Cp1252;
    QString text = legacy ? QStringLiteral("Karvola cannot store the text of these fields in this vault:")
                          : QStringLiteral("Karvola cannot store control characters in these fields:");
    for (const RefusedVaultField& field : fields) {
        text += QStringLiteral("\n    ") + field.fieldName;
        // A secret field has an empty shown list, so only its name appears.
        if (!field.shown.isEmpty())
            text += QStringLiteral(": ") + field.shown.join(QLatin1Char(' '));
    }
    if (legacy) {
        text += QStringLiteral(
            "\n\nA legacy vault holds Western European characters only. To store text in any language, "
            "strengthen the vault: Tools > Strengthen Vault Encryption...");
    } else {
        text += QStringLiteral("\n\nRemove them (tabs and line breaks are fine) and try again.");
    }
    return text;
}

// The encoding is fixed at construction, so a later SetOpenVaultTextEncoding does not change this
// reader.
VaultFieldReader::VaultFieldReader(CDialog& dialog) : VaultFieldReader(dialog, OpenVaultTextEncoding())
{
}

VaultFieldReader::VaultFieldReader(CDialog& dialog, VaultTextEncoding encoding) : m_dialog(dialog), m_encoding(encoding)
{
}

void VaultFieldReader::Read(int id, const QString& fieldName, std::string& out)
{
    // A box that hides what is typed holds a secret.
    const auto* edit = m_dialog.GetDlgItemAs<QLineEdit>(id);
    // A box that is not a QLineEdit gives null and is treated as not secret.
    const bool secret = edit && edit->echoMode() != QLineEdit::Normal;
    ReadText(id, fieldName, m_dialog.GetDlgItemText(id), secret, out);
}

void VaultFieldReader::ReadSecret(int id, const QString& fieldName, std::string& out)
{
    ReadText(id, fieldName, m_dialog.GetDlgItemText(id), true, out);
}

void VaultFieldReader::ReadSecret(int id, const QString& fieldName, const QString& text, std::string& out)
{
    ReadText(id, fieldName, text, true, out);
}

void VaultFieldReader::ReadText(int id, const QString& fieldName, const QString& text, bool secret, std::string& out)
{
    if (auto bytes = ToVault(text, m_encoding)) {
        // `out` may hold a password typed before: wipe it rather than let it go unwiped.
        SecureWipe(out);
        out = std::move(*bytes);
        return;
    }
    Refuse(id, fieldName, text, secret);
}

void VaultFieldReader::ReadVaultPassword(int id, const QString& fieldName, std::string& out)
{
    const QString text = m_dialog.GetDlgItemText(id);
    // Here ToVault serves only as a check. Its bytes are wiped, and out receives NFC UTF-8
    // instead. A Windows-1252 reader therefore refuses "密" even though UTF-8 could hold it.
    std::optional<std::string> storable = ToVault(text, m_encoding);
    if (!storable) {
        Refuse(id, fieldName, text, true);
        return;
    }
    SecureWipe(*storable);
    QByteArray utf8 = text.normalized(QString::NormalizationForm_C).toUtf8();
    SecureWipe(out);
    out.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    SecureWipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
}

void VaultFieldReader::Refuse(int id, const QString& fieldName, const QString& text, bool secret)
{
    RefusedVaultField refused{id, fieldName, {}};
    if (!secret)
        refused.shown = UnstorableCharacters(text, m_encoding);
    m_refused.push_back(std::move(refused));
}

bool VaultFieldReader::Finish()
{
    if (m_refused.empty())
        return true;
    ShowMessage(&m_dialog, RefusedFieldsMessage(m_refused, m_encoding));
    // The focus goes to the first box refused, in the order the reads were called.
    m_dialog.GotoDlgCtrl(m_refused.front().id);
    return false;
}
