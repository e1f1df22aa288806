/*
 * Shows message boxes, either as QMessageBox or through the installed UiScript, and maps the
 * result to the ID answers. MakeMessageBox builds the box from StandardButtonsFor and the stored
 * title. ShowMessage runs it and passes the clicked standard button to MessageAnswerFor. That
 * function replaces any button the box does not offer with SafeAnswer.
 * RoutePlatformMessagesToMessageBoxes hooks the platform layer's message sink onto ShowMessage.
 */
#include "ui/MessageBox.h"

#include "platform/PlatformMessages.h"
#include "ui/ControlIds.h"
#include "ui/UiScript.h"
#include "ui/UiText.h"
#include "ui/WaitCursor.h"

#include <QApplication>
#include <QMessageBox>

namespace {

QMessageBox::StandardButtons StandardButtonsFor(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return QMessageBox::Ok;
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// The answer a box gives when it goes away without a button being chosen.
int SafeAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        // Example: a YesNo box closed without a click answers IDNO, and an OkCancel box answers
        // IDCANCEL.
        return IDOK;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel:
        return IDCANCEL;
    case MessageButtons::YesNo:
        return IDNO;
    }
    return IDOK;
}

}  // namespace

namespace {

QString& StoredApplicationTitle()
{
    // A function-local static, empty until SetApplicationTitle is called.
    static QString title;
    return title;
}

}  // namespace

void SetApplicationTitle(const QString& title)
{
    StoredApplicationTitle() = title;
}

QString ApplicationTitle()
{
    const QString& title = StoredApplicationTitle();
    return title.isEmpty() ? QApplication::applicationName() : title;
}

bool IsValidMessageAnswer(int answer, MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return answer == IDOK;
    case MessageButtons::OkCancel:
        return answer == IDOK || answer == IDCANCEL;
    case MessageButtons::YesNo:
        return answer == IDYES || answer == IDNO;
    case MessageButtons::YesNoCancel:
        return answer == IDYES || answer == IDNO || answer == IDCANCEL;
    }
    return false;
}

int MessageAnswerFor(int standardButton, MessageButtons buttons)
{
    int answer = 0;
    switch (standardButton) {
    case QMessageBox::Ok:
        answer = IDOK;
        break;
    case QMessageBox::Cancel:
        answer = IDCANCEL;
        break;
    case QMessageBox::Yes:
        answer = IDYES;
        break;
    case QMessageBox::No:
        answer = IDNO;
        break;
    default:
        break;
    }
    // Example: Yes on an OkCancel box maps to IDYES, which IsValidMessageAnswer rejects, so
    // IDCANCEL is returned.
    return IsValidMessageAnswer(answer, buttons) ? answer : SafeAnswer(buttons);
}

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const QString& text, MessageButtons buttons)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(QMessageBox::NoIcon);
    box->setWindowTitle(ApplicationTitle());
    // Messages carry paths and typed text: never interpret them as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setStandardButtons(StandardButtonsFor(buttons));
    // The default button is Ok or Yes, so pressing Enter chooses the positive answer.
    switch (buttons) {
    case MessageButtons::Ok:
    case MessageButtons::OkCancel:
        box->setDefaultButton(QMessageBox::Ok);
        break;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
        box->setDefaultButton(QMessageBox::Yes);
        break;
    }
    // Only boxes with a Cancel button get an escape button; Escape on an Ok or YesNo box picks
    // none.
    if (buttons == MessageButtons::OkCancel || buttons == MessageButtons::YesNoCancel) {
        box->setEscapeButton(QMessageBox::Cancel);
    }
    return box;
}

int ShowMessage(QWidget* parent, const QString& text, MessageButtons buttons)
{
    if (UiScript* script = UiScript::Current()) {
        // The script answers before the offscreen refusal is checked, so scripted tests never
        // reach a real box.
        return script->AnswerMessage(text, buttons);
    }
    if (UiScript::RefuseUnscriptedModal(QStringLiteral("the message \"%1\"").arg(text))) {
        // A refused box answers as if closed without a button: the safe answer of its buttons.
        return MessageAnswerFor(QMessageBox::NoButton, buttons);
    }
    CArrowWhileAsking arrow;
    const auto box = MakeMessageBox(parent ? parent : QApplication::activeWindow(), text, buttons);
    box->exec();
    QAbstractButton* clicked = box->clickedButton();
    // No clicked button means the box was closed, so NoButton leads to the safe answer.
    const int standardButton = clicked ? box->standardButton(clicked) : QMessageBox::NoButton;
    return MessageAnswerFor(standardButton, buttons);
}

void RoutePlatformMessagesToMessageBoxes()
{
    // Each platform message is converted with FromVault and shown with an Ok button over the
    // active window; the answer is ignored.
    SetMessageSink([](const std::string& text) { ShowMessage(nullptr, FromVault(text)); });
}
