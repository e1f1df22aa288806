#pragma once

#include <QString>

#include <memory>

class QMessageBox;
class QWidget;

// The buttons of a message box. Karvola's own messages use Ok and YesNo.
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };

// Shows a modal message box over parent (the active window when null) with exactly this text (plain text, never rich
// text), the given buttons, no icon and the application's title (ApplicationTitle(), "Karvola" for the main program).
// Returns IDOK, IDCANCEL, IDYES or IDNO (ui/ControlIds.h). A box closed without a button (only possible where a Cancel
// button exists) answers IDCANCEL. While a UiScript is installed the message is recorded and answered by the script
// instead; no window is shown.
int ShowMessage(QWidget* parent, const QString& text, MessageButtons buttons = MessageButtons::Ok);

// The box ShowMessage shows, built but not run: icon, title, text, buttons and default button.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const QString& text, MessageButtons buttons);

// The answer id (IDOK, IDYES...) for a button of a box made by MakeMessageBox; the safe
// answer for the buttons (IDCANCEL, else IDNO, else IDOK) when it is no button of the box.
int MessageAnswerFor(int standardButton, MessageButtons buttons);

// Whether answer is one of the ids the buttons can give.
bool IsValidMessageAnswer(int answer, MessageButtons buttons);

// Sends the messages of the windowless layer (platform/PlatformMessages.h, Windows-1252 text)
// to ShowMessage with an OK button, so that they appear as message boxes, and in tests are
// answered by the UiScript. Each program calls it once at start-up.
void RoutePlatformMessagesToMessageBoxes();

// The title of every message box and chooser, set once by each program at start-up (the
// application name until then). It is kept apart from Qt's application display name on
// purpose: once that is set, the platform appends it to every window caption that does not
// already end with it, and dialogs carry exactly the captions they are given.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();
