#include "app/CopyKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

CCopyKeys::CCopyKeys(QWidget* window) : QObject(window), m_pWindow(window)
{
    qApp->installEventFilter(this);
}

QKeySequence CCopyKeys::CopyUserNameKey()
{
    return QKeySequence(Qt::CTRL | Qt::Key_C);
}

QKeySequence CCopyKeys::CopyPasswordKey()
{
    return QKeySequence(Qt::CTRL | Qt::Key_P);
}

bool CCopyKeys::HasSelectedText(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return line->hasSelectedText() && line->echoMode() == QLineEdit::Normal;
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return plain->textCursor().hasSelection();
    if (const auto* rich = qobject_cast<const QTextEdit*>(widget))
        return rich->textCursor().hasSelection();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->hasSelectedText();
    return false;
}

bool CCopyKeys::eventFilter(QObject* watched, QEvent* event)
{
    // Before a key becomes a shortcut, the focused control is asked whether it wants the key
    // itself (ShortcutOverride). For the two copy keys in this window the answer is no. Where
    // the command is disabled the key arrives as a plain key press: it is dropped, so that no
    // control copies its own text in the command's place.
    const bool keyPress = event->type() == QEvent::KeyPress;
    if ((event->type() != QEvent::ShortcutOverride && !keyPress) || !m_pWindow)
        return QObject::eventFilter(watched, event);
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused->window() != m_pWindow)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    const bool copyUserName = pressed == CopyUserNameKey();
    if (!copyUserName && pressed != CopyPasswordKey())
        return false;
    if (copyUserName && HasSelectedText(focused))
        return false;
    if (keyPress)
        key->accept();
    else
        key->ignore();
    return true;
}
