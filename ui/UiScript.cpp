#include "ui/UiScript.h"

#include <QGuiApplication>

namespace {

UiScript* g_pCurrentScript = nullptr;
bool g_bUnscriptedModalAllowed = false;

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

// The new script becomes current and remembers the one it hides, so nested scripts form a stack.
UiScript::UiScript() : m_pPrevious(g_pCurrentScript)
{
    g_pCurrentScript = this;
}

UiScript::~UiScript()
{
    if (g_pCurrentScript == this) {
        g_pCurrentScript = m_pPrevious;
        return;
    }
    // Destroyed out of order: unlink it from the chain of scripts.
    for (UiScript* script = g_pCurrentScript; script; script = script->m_pPrevious) {
        // Example: with the chain C, B, A, destroying B makes C's previous A, so A becomes current
        // again once C goes.
        if (script->m_pPrevious == this) {
            script->m_pPrevious = m_pPrevious;
            break;
        }
    }
}

UiScript* UiScript::Current()
{
    return g_pCurrentScript;
}

void UiScript::AllowUnscriptedModalLoops(bool allow)
{
    g_bUnscriptedModalAllowed = allow;
}

bool UiScript::RefuseUnscriptedModal(const QString& what)
{
    // Refusal happens only on the offscreen platform, with no script installed and unscripted
    // loops not allowed.
    if (g_pCurrentScript || g_bUnscriptedModalAllowed ||
        QGuiApplication::platformName() != QLatin1String("offscreen")) {
        return false;
    }
    qWarning("No UiScript answers %s on the offscreen platform; it is not shown.", qUtf8Printable(what));
    return true;
}

void UiScript::ExpectMessage(const QString& text, int answer)
{
    m_messageAnswers.push_back({text, answer});
}

void UiScript::AnswerNextMessage(int answer)
{
    // A queued answer without expected text accepts whatever message comes next.
    m_messageAnswers.push_back({std::nullopt, answer});
}

QStringList UiScript::MessageTexts() const
{
    QStringList texts;
    for (const Message& message : m_messages) {
        texts.append(message.text);
    }
    return texts;
}

void UiScript::ChooseNext(const QString& path)
{
    m_chooserAnswers.emplace_back(path);
}

void UiScript::CancelNextChooser()
{
    m_chooserAnswers.emplace_back(std::nullopt);
}

void UiScript::OnDialog(int templateId, DialogHandler handler)
{
    m_handlers.push_back({templateId, std::move(handler)});
}

QStringList UiScript::Problems() const
{
    QStringList problems = m_problems;
    // Queued entries still left at the end are reported, each with what it expected.
    for (const QueuedAnswer& unused : m_messageAnswers) {
        problems.append(unused.expectedText
                            ? QStringLiteral("expected message never shown: %1").arg(Quoted(*unused.expectedText))
                            : QStringLiteral("queued message answer %1 never used").arg(unused.answer));
    }
    for (const std::optional<QString>& unused : m_chooserAnswers) {
        problems.append(unused ? QStringLiteral("queued chooser answer never used: %1").arg(Quoted(*unused))
                               : QStringLiteral("queued chooser cancel never used"));
    }
    for (const QueuedHandler& unused : m_handlers) {
        problems.append(QStringLiteral("handler for dialog %1 never used").arg(unused.templateId));
    }
    return problems;
}

void UiScript::AddProblem(const QString& problem)
{
    m_problems.append(problem);
}

int UiScript::AnswerMessage(const QString& text, MessageButtons buttons)
{
    // The safe answer is what a box closed without a button would give; it is used when nothing
    // valid is queued.
    const int safeAnswer = MessageAnswerFor(0, buttons);
    int answer = safeAnswer;
    if (m_messageAnswers.empty()) {
        AddProblem(QStringLiteral("unexpected message: %1").arg(Quoted(text)));
    } else {
        const QueuedAnswer queued = m_messageAnswers.front();
        m_messageAnswers.pop_front();
        // A text mismatch is recorded, but the queued answer is still consumed and used.
        if (queued.expectedText && *queued.expectedText != text) {
            AddProblem(
                QStringLiteral("expected message %1 but %2 was shown").arg(Quoted(*queued.expectedText), Quoted(text)));
        }
        // An answer that is not one of the box's buttons is replaced by the safe answer and
        // reported.
        if (IsValidMessageAnswer(queued.answer, buttons)) {
            answer = queued.answer;
        } else {
            AddProblem(QStringLiteral("answer %1 is no button of message %2").arg(queued.answer).arg(Quoted(text)));
        }
    }
    // Each message is recorded with the answer actually returned.
    m_messages.push_back({text, buttons, answer});
    return answer;
}

std::optional<QString> UiScript::AnswerChooser(ChooserRequest request)
{
    if (m_chooserAnswers.empty()) {
        AddProblem(QStringLiteral("unexpected chooser (initial %1): cancelled").arg(Quoted(request.initialName)));
        // A chooser with nothing queued is recorded as a problem and cancelled.
        request.answer = std::nullopt;
    } else {
        request.answer = m_chooserAnswers.front();
        m_chooserAnswers.pop_front();
    }
    m_choosers.push_back(request);
    return request.answer;
}

UiScript::DialogHandler UiScript::TakeDialogHandler(int templateId, const QString& caption)
{
    // Every run is recorded, whether or not a handler exists for it.
    m_dialogsRun.push_back(templateId);
    for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it) {
        // The first matching handler is taken, so two OnDialog calls for one id serve two runs in
        // queue order.
        if (it->templateId == templateId) {
            DialogHandler handler = std::move(it->handler);
            m_handlers.erase(it);
            // An empty handler is still removed and returned, but it is reported as a problem.
            if (!handler) {
                AddProblem(QStringLiteral("empty handler queued for dialog %1").arg(templateId));
            }
            return handler;
        }
    }
    AddProblem(
        QStringLiteral("dialog %1 (%2) run with no handler queued: cancelled").arg(templateId).arg(Quoted(caption)));
    // With no handler queued, an empty handler is returned and the run is reported as cancelled.
    return {};
}
