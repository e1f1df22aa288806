/*
 * Keeps a label under a password box that shows the active keyboard layout only while the box
 * holds a non-ASCII character, and checks again on every edit and on every input-method locale
 * change.
 */
#include "app/dialogs/KeyboardLayoutHint.h"

#include "ui/KeyboardState.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {

bool HoldsNonAscii(const QString& text)
{
    // Compares UTF-16 code units, so a character beyond U+FFFF also counts through its surrogates.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0x7F; });
}

void Refresh(QLineEdit* password, QLabel* hint)
{
    const bool shown = HoldsNonAscii(password->text());
    // Asked on every change: the user may switch layouts between two keys.
    if (shown)
        hint->setText(KeyboardLayoutHintText(ActiveKeyboardLayoutName()));
    hint->setVisible(shown);
}

}  // namespace

QString KeyboardLayoutHintText(const QString& layoutName)
{
    // With no layout name, the hint gives a general warning instead of naming a layout.
    if (layoutName.isEmpty())
        return QStringLiteral("The password holds characters beyond A-Z and 0-9: check the keyboard layout.");
    return QStringLiteral("Keyboard layout: %1").arg(layoutName);
}

void ShowKeyboardLayoutWhileNonAscii(QLineEdit* password, QLabel* hint)
{
    hint->setWordWrap(true);
    hint->setVisible(false);
    // The hint is the context of both connections, so they end when the label is destroyed.
    QObject::connect(password, &QLineEdit::textChanged, hint, [password, hint] { Refresh(password, hint); });
    QObject::connect(QGuiApplication::inputMethod(), &QInputMethod::localeChanged, hint,
                     [password, hint] { Refresh(password, hint); });
    Refresh(password, hint);
}
