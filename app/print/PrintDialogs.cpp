/*
 * Runs the print, print preview and page setup dialogs, or answers them from the current
 * CPrintDialogScript when one exists. Scripts nest: each constructor makes itself current and each
 * destructor restores the previous one, so they must end in reverse order. Answers are queued per
 * kind and used first in, first out; Problems reports the recorded problems and counts of unused
 * answers. Without a script, MustNotShow blocks a real dialog under a UiScript or when UiScript
 * refuses unscripted modals.
 */
#include "app/print/PrintDialogs.h"

#include "ui/UiScript.h"

#include <QAction>
#include <QCoreApplication>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

// The innermost live script, or null when none exists.
CPrintDialogScript* g_pScript = nullptr;

// Whether a real modal dialog must not run now: a test drives the program but did not plan
// this dialog, or nobody could answer it.
bool MustNotShow(const QString& what)
{
    // A running UiScript without a print script means a test reached a dialog it did not plan for;
    // the dialog is recorded as a problem and answered like Cancel.
    if (UiScript::Current()) {
        UiScript::Current()->AddProblem(QStringLiteral("%1 shown without an answer").arg(what));
        return true;
    }
    return UiScript::RefuseUnscriptedModal(what);
}

}  // namespace

bool RunPrintDialog(QPrinter& printer, QWidget* parent)
{
    if (CPrintDialogScript* script = CPrintDialogScript::Current())
        return script->AnswerPrinter(QStringLiteral("print"), printer);
    if (MustNotShow(QStringLiteral("print dialog")))
        return false;
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print"));
    return dialog.exec() == QDialog::Accepted;
}

bool RunPrintPreview(QPrinter& printer, const PaintJob& paint, QWidget* parent)
{
    if (CPrintDialogScript* script = CPrintDialogScript::Current())
        return script->AnswerPreview(printer, paint);
    if (MustNotShow(QStringLiteral("print preview")))
        return false;

    QPrintPreviewDialog preview(&printer, parent);
    // The preview calls paint on its own printer whenever it needs the pages.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&paint](QPrinter* target) { paint(*target); });
    // The preview's Print button closes the preview and hands the printing to the caller,
    // which runs its ordinary print command (print dialog, then the pages) on what was shown.
    bool printRequested = false;
    // The action is found by its translated "Print" text in QPrintPreviewDialog's context; actions
    // with other text are untouched.
    const QString printText = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* action : preview.findChildren<QAction*>()) {
        if (action->text() != printText)
            continue;
        // The preview's own handler is removed, so this button no longer prints from inside the
        // preview and only sets the flag and closes it.
        QObject::disconnect(action, &QAction::triggered, &preview, nullptr);
        QObject::connect(action, &QAction::triggered, &preview, [&preview, &printRequested] {
            printRequested = true;
            preview.accept();
        });
    }
    preview.exec();
    // Closing the preview any other way returns false.
    return printRequested;
}

bool RunPageSetup(QPrinter& printer, QWidget* parent)
{
    if (CPrintDialogScript* script = CPrintDialogScript::Current())
        return script->AnswerPrinter(QStringLiteral("page setup"), printer);
    if (MustNotShow(QStringLiteral("page setup")))
        return false;
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

CPrintDialogScript::CPrintDialogScript() : m_pPrevious(g_pScript)
{
    g_pScript = this;
}

CPrintDialogScript::~CPrintDialogScript()
{
    g_pScript = m_pPrevious;
}

CPrintDialogScript* CPrintDialogScript::Current()
{
    return g_pScript;
}

void CPrintDialogScript::OnPrintDialog(PrinterAnswer answer)
{
    m_printAnswers.push_back(std::move(answer));
}

void CPrintDialogScript::OnPreview(PreviewAnswer answer)
{
    m_previewAnswers.push_back(std::move(answer));
}

void CPrintDialogScript::OnPageSetup(PrinterAnswer answer)
{
    m_setupAnswers.push_back(std::move(answer));
}

QStringList CPrintDialogScript::Problems() const
{
    QStringList problems = m_problems;
    // With two print answers left, this adds "2 print dialog answers unused".
    if (!m_printAnswers.empty())
        problems << QStringLiteral("%1 print dialog answers unused").arg(m_printAnswers.size());
    if (!m_previewAnswers.empty())
        problems << QStringLiteral("%1 preview answers unused").arg(m_previewAnswers.size());
    if (!m_setupAnswers.empty())
        problems << QStringLiteral("%1 page setup answers unused").arg(m_setupAnswers.size());
    return problems;
}

bool CPrintDialogScript::AnswerPrinter(const QString& kind, QPrinter& printer)
{
    m_shown << kind;
    // Any kind other than "print" uses the page setup queue.
    std::deque<PrinterAnswer>& answers = kind == QStringLiteral("print") ? m_printAnswers : m_setupAnswers;
    if (answers.empty()) {
        m_problems << QStringLiteral("%1 dialog without an answer").arg(kind);
        return false;
    }
    // The answer leaves the queue before it runs.
    const PrinterAnswer answer = std::move(answers.front());
    answers.pop_front();
    return answer(printer);
}

bool CPrintDialogScript::AnswerPreview(QPrinter& printer, const PaintJob& paint)
{
    m_shown << QStringLiteral("preview");
    if (m_previewAnswers.empty()) {
        m_problems << QStringLiteral("preview without an answer");
        return false;
    }
    const PreviewAnswer answer = std::move(m_previewAnswers.front());
    m_previewAnswers.pop_front();
    return answer(printer, paint);
}
