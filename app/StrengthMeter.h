#pragma once

#include "core/PasswordStrength.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;

// The strength meter under a password box: a bar and the words "Strength: Good (82 bits)", so
// that the band is never told by colour alone. It rates the box's text (RatePassword, the same
// rating the password report gives) each time the text changes, and shows nothing of the
// password itself. Screen readers find it as "Password strength", its description the text.
class CStrengthMeter : public QWidget {
    Q_OBJECT

public:
    explicit CStrengthMeter(QWidget* parent = nullptr);

    // Follows a password box. weakWords, when given, names what the password must not lean on
    // (the entry's own description, user name, site and category, as UTF-8), asked for at
    // each rating so that edits of those fields count at once.
    void Watch(QLineEdit* password, std::function<std::vector<std::string>()> weakWords = {});
    // Rates the box's text again (call when the weak words changed).
    void Update();

    const PasswordStrength& Strength() const { return m_strength; }
    // What the meter says: "Strength: Good (82 bits)", or "Strength: no password".
    QString Text() const;
    QProgressBar* Bar() const { return m_pBar; }

    // Puts the meter just below a box of a dialog laid out by position, from the box's left
    // edge to the right edge of `reach` (the box itself when none): every control of the dialog
    // that starts below the box moves down to make room, and the dialog grows with them.
    static void PlaceBelow(CStrengthMeter* meter, QWidget* box, const QWidget* reach = nullptr);

private:
    void Show(const PasswordStrength& strength, bool empty);

    QProgressBar* m_pBar = nullptr;
    QLabel* m_pText = nullptr;
    QPointer<QLineEdit> m_pPassword;
    std::function<std::vector<std::string>()> m_weakWords;
    PasswordStrength m_strength;
};

// The vault password question, asked once before a weak password becomes a vault's: "This
// password is weak: Poor (12 bits). Use it anyway?". True when the password is strong enough
// or the user says Yes. password is the dialog's Windows-1252 bytes; the vault file's name
// counts as weak words (RateVaultPassword), as it does for the meter under the box.
bool AcceptVaultPassword(QWidget* parent, const std::string& password, const std::string& vaultPath);
