#pragma once

#include <QString>

class QLabel;
class QLineEdit;

// The hint under a vault password box: which keyboard layout is active, shown while the typed
// password holds characters beyond ASCII. Such a password typed under another layout than the
// one it was set with gives other characters; the hint lets the user see that at once. It
// never shows the password.
void ShowKeyboardLayoutWhileNonAscii(QLineEdit* password, QLabel* hint);

// The hint's text for the active layout's name ("" when it cannot be told).
QString KeyboardLayoutHintText(const QString& layoutName);
