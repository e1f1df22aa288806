#pragma once

#include "app/print/PrintLayout.h"

#include <QObject>
#include <QPointer>

class CommandHandlers;
class CMainFrame;
class QWidget;

// The printing of one pane: its own layout and the print commands it carries. Each pane
// fills and prints only its own layout, with rows the main frame takes from the open vault.
// It lives as a child of its pane.
class CViewPrinting : public QObject {
    Q_OBJECT

public:
    // Carries the print commands for view in handlers.
    CViewPrinting(QWidget* view, CommandHandlers& handlers);

    CPrintLayout& Layout() { return m_layout; }

    // 32803 and 57608: asks what to print, fills the layout, then prints it.
    void OnPrintItems();
    // 57609: the same, shown in the preview; the preview's Print button prints what it shows.
    void OnPrintPreviewItems();
    // 57607: prints the rows the layout holds now (after a preview, the previewed rows;
    // after a printed job, none) without asking what to print.
    void OnFilePrint();

private:
    // Asks what to print and fills the layout; true when a job should start.
    bool FillLayout();
    CMainFrame* Frame() const;
    // "Karvola - " and the open vault's file name ("Karvola" without a vault).
    QString JobTitle() const;

    QPointer<QWidget> m_pView;
    CPrintLayout m_layout;
};

// 57606: page setup on the application's printer settings.
void OnFilePrintSetup(QWidget* parent);
