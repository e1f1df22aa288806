#pragma once

#include "ui/ControlIds.h"
#include "ui/MessageBox.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class CDialog;

// A test's stand-in for the user. While a UiScript exists (it installs itself in its
// constructor and removes itself in its destructor; scripts nest), message boxes, file and
// folder choosers and modal dialogs never show a real modal window and never enter an event
// loop: the script answers them from what the test queued and records what was asked.
//
// Whatever the script could not answer as the test planned (an unexpected message, a message
// text other than the expected one, a dialog without a handler, a handler that left its
// dialog open...) is answered safely so that nothing blocks, and recorded in Problems(). A
// test ends by checking that Problems() is empty.
class UiScript {
public:
    struct Message {
        QString text;
        MessageButtons buttons;
        int answer;
    };

    enum class ChooserKind { OpenFile, SaveFile, Folder };

    struct ChooserRequest {
        ChooserKind kind;
        QString title;                  // folder chooser
        QString filter;                 // file choosers, in the pipe form given by the caller
        QString defaultExtension;       // file choosers
        QString initialName;            // file choosers: initial name; folder chooser: start folder
        std::optional<QString> answer;  // the queued answer, before any default extension
    };

    using DialogHandler = std::function<void(CDialog&)>;

    UiScript();
    ~UiScript();
    UiScript(const UiScript&) = delete;
    UiScript& operator=(const UiScript&) = delete;

    // The innermost installed script, or null.
    static UiScript* Current();

    // Without a script, on Qt's offscreen platform nobody can answer a modal window: message
    // boxes, dialogs and choosers then write a warning to stderr and give the answer that
    // changes nothing (IDOK for an OK box, else IDNO or IDCANCEL; a cancelled chooser or
    // dialog) instead of waiting for ever. A test that drives a real modal loop itself (with
    // a timer) allows it here.
    static void AllowUnscriptedModalLoops(bool allow);
    // Whether an unscripted modal window must not wait, and warns if so.
    static bool RefuseUnscriptedModal(const QString& what);

    // Messages. Each message shown takes the next queued answer. ExpectMessage also checks
    // the text (a different text is a problem, and is still answered with answer).
    void ExpectMessage(const QString& text, int answer = IDOK);
    void AnswerNextMessage(int answer);
    // Every message shown, in order, with the answer given.
    const std::vector<Message>& Messages() const { return m_messages; }
    QStringList MessageTexts() const;

    // Choosers. Each chooser takes the next queued answer: a path, or cancel.
    void ChooseNext(const QString& path);
    void CancelNextChooser();
    // Every chooser shown, in order, with the answer given.
    const std::vector<ChooserRequest>& Choosers() const { return m_choosers; }

    // Dialogs. Queues a handler for the next modal dialog with this template id; a dialog
    // takes the oldest handler queued for its id. The handler runs after OnInitDialog and
    // should end the dialog (usually by pressing button 1 or 2).
    void OnDialog(int templateId, DialogHandler handler);
    // The same with the dialog as its own class; a dialog of another class is a problem.
    template <class T>
    void OnDialogAs(int templateId, std::function<void(T&)> handler);
    // The template ids of every dialog DoModal ran under this script, handled or not, in order.
    const std::vector<int>& DialogsRun() const { return m_dialogsRun; }

    // What went other than planned, and every queued answer or handler nobody used.
    QStringList Problems() const;
    void AddProblem(const QString& problem);

    // For ui/ itself: answer a message, a chooser, a dialog.
    int AnswerMessage(const QString& text, MessageButtons buttons);
    std::optional<QString> AnswerChooser(ChooserRequest request);
    // The handler queued for the template id (removed from the queue), or an empty function
    // (and a problem recorded) when none is queued.
    DialogHandler TakeDialogHandler(int templateId, const QString& caption);

private:
    struct QueuedAnswer {
        std::optional<QString> expectedText;
        int answer;
    };
    struct QueuedHandler {
        int templateId;
        DialogHandler handler;
    };

    UiScript* m_pPrevious;
    std::deque<QueuedAnswer> m_messageAnswers;
    std::deque<std::optional<QString>> m_chooserAnswers;
    std::deque<QueuedHandler> m_handlers;
    std::vector<Message> m_messages;
    std::vector<ChooserRequest> m_choosers;
    std::vector<int> m_dialogsRun;
    QStringList m_problems;
};

template <class T>
void UiScript::OnDialogAs(int templateId, std::function<void(T&)> handler)
{
    OnDialog(templateId, [this, templateId, handler = std::move(handler)](CDialog& dialog) {
        if (T* typed = dynamic_cast<T*>(&dialog)) {
            handler(*typed);
        } else {
            AddProblem(QStringLiteral("dialog %1 is not of the class the handler expects").arg(templateId));
        }
    });
}
