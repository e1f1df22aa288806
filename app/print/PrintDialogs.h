#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

class QPrinter;
class QWidget;

// The print system's own dialogs, each on the application's printer settings: the print
// dialog, the preview and page setup. In the program they are Qt's modal dialogs. While a
// CPrintDialogScript exists a test answers them instead; with only a UiScript, or on the
// offscreen platform with neither, they answer "cancel" without showing anything.

// The print dialog: true when the user pressed Print; the printer then holds the choice.
bool RunPrintDialog(QPrinter& printer, QWidget* parent);

// The preview of a job that paint draws on the printer (again whenever the preview needs its
// pages). True when the user pressed the preview's Print button; the preview has closed then.
using PaintJob = std::function<void(QPrinter&)>;
bool RunPrintPreview(QPrinter& printer, const PaintJob& paint, QWidget* parent);

// Page setup: paper, orientation, margins. True when the user accepted changes.
bool RunPageSetup(QPrinter& printer, QWidget* parent);

// A test's stand-in for the user of the print dialogs: each dialog takes the oldest queued
// answer of its kind and is recorded. A dialog without an answer is cancelled and recorded
// as a problem, so that nothing waits for a human.
class CPrintDialogScript {
public:
    // Answers get the printer (and the preview its painter of pages) and return whether the
    // user accepted (pressed Print).
    using PrinterAnswer = std::function<bool(QPrinter&)>;
    using PreviewAnswer = std::function<bool(QPrinter&, const PaintJob&)>;

    CPrintDialogScript();
    ~CPrintDialogScript();
    CPrintDialogScript(const CPrintDialogScript&) = delete;
    CPrintDialogScript& operator=(const CPrintDialogScript&) = delete;

    static CPrintDialogScript* Current();

    void OnPrintDialog(PrinterAnswer answer);
    void OnPreview(PreviewAnswer answer);
    void OnPageSetup(PrinterAnswer answer);

    // "print", "preview" and "page setup", in the order they were shown.
    const QStringList& DialogsShown() const { return m_shown; }
    QStringList Problems() const;

    // For the dialog functions above.
    bool AnswerPrinter(const QString& kind, QPrinter& printer);
    bool AnswerPreview(QPrinter& printer, const PaintJob& paint);

private:
    CPrintDialogScript* m_pPrevious;
    std::deque<PrinterAnswer> m_printAnswers;
    std::deque<PreviewAnswer> m_previewAnswers;
    std::deque<PrinterAnswer> m_setupAnswers;
    QStringList m_shown;
    QStringList m_problems;
};
