/*
 * Connects a pane's print commands to a CPrintLayout the object owns. FillLayout runs
 * CPrintSelectDlg, copies its field choices into the layout and fills rows from the main frame
 * according to the chosen mode; print and preview then run the job on the printer
 * ApplicationPrinter returns. The pane is held through a QPointer, so once it is gone each use
 * falls back to no parent window and no frame. OnFilePrint prints whatever rows the layout holds,
 * so its output depends on the last fill.
 */
#include "app/print/ViewPrinting.h"

#include "app/MainFrame.h"
#include "app/Resources.h"
#include "app/print/PrintDialogs.h"
#include "app/print/PrintEntries.h"
#include "app/print/PrintJob.h"
#include "app/print/PrintSelectDlg.h"
#include "ui/Commands.h"
#include "ui/MessageBox.h"
#include "ui/WaitCursor.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QWidget>

namespace {

const QString kProductTitle = QStringLiteral("Karvola");

}  // namespace

CViewPrinting::CViewPrinting(QWidget* view, CommandHandlers& handlers) : QObject(view), m_pView(view), m_layout(view)
{
    setObjectName(QStringLiteral("ViewPrinting"));
    // Printing entries and direct printing share one handler, and both ask what to print first.
    handlers.Set(ID_PRINT_ENTRIES, [this] { OnPrintItems(); });
    handlers.Set(ID_FILE_PRINT_DIRECT, [this] { OnPrintItems(); });
    handlers.Set(ID_FILE_PRINT_PREVIEW, [this] { OnPrintPreviewItems(); });
    handlers.Set(ID_FILE_PRINT, [this] { OnFilePrint(); });
}

QString CViewPrinting::JobTitle() const
{
    // The vault's file name names the job in the print queue and in the printed file's name.
    const CMainFrame* frame = Frame();
    if (!frame || frame->m_strVaultPath.empty())
        return kProductTitle;
    // The path is held as bytes in the local file-name encoding; decodeName turns it into text
    // before the file name is taken.
    const QString path = QFile::decodeName(QByteArray::fromStdString(frame->m_strVaultPath));
    return kProductTitle + QStringLiteral(" - ") + QFileInfo(path).fileName();
}

CMainFrame* CViewPrinting::Frame() const
{
    // Null once the pane is gone or when its top window is not a CMainFrame.
    return m_pView ? qobject_cast<CMainFrame*>(m_pView->window()) : nullptr;
}

bool CViewPrinting::FillLayout()
{
    CPrintSelectDlg select(m_pView ? m_pView->window() : nullptr);
    // Cancelling leaves the layout as it was, rows included.
    if (select.DoModal() != IDOK)
        return false;
    CMainFrame* frame = Frame();
    if (!frame)
        return false;

    m_layout.ClearRows();
    m_layout.SetTitle(kProductTitle);
    m_layout.m_bPrintDatabasePassword = select.m_bPrintDatabasePassword;
    m_layout.m_bCategory = select.m_bCategory;
    m_layout.m_bDescription = select.m_bDescription;
    m_layout.m_bUsername = select.m_bUsername;
    m_layout.m_bPassword = select.m_bPassword;
    m_layout.m_bWebSite = select.m_bWebSite;
    // There is no choice for the notes: they are never printed.
    m_layout.m_bNotes = 0;

    bool filled = false;
    // The current entry wins over all entries; a dialog where neither holds 0, for example both
    // read back as -1, prints the chosen entries.
    if (select.m_nPrintCurrent == 0)
        filled = PrintCurrentEntry(*frame, m_layout);
    else if (select.m_nPrintAll == 0)
        filled = PrintAllEntries(*frame, m_layout);
    else
        filled = PrintChosenEntries(*frame, m_layout);
    if (filled)
        m_layout.ComputeColumnWidths();
    return filled;
}

void CViewPrinting::OnPrintItems()
{
    if (FillLayout())
        OnFilePrint();
}

void CViewPrinting::OnPrintPreviewItems()
{
    if (!FillLayout())
        return;
    m_layout.ResetPage();
    QWidget* parent = m_pView ? m_pView->window() : nullptr;
    ApplicationPrinter().setDocName(JobTitle());
    const bool print = RunPrintPreview(
        ApplicationPrinter(),
        [this](QPrinter& printer) {
            CWaitCursor wait;
            RunPrintJob(printer, m_layout, true);
        },
        parent);
    // The preview's Print goes through OnFilePrint, so the print dialog still appears and the same
    // rows are printed.
    if (print)
        OnFilePrint();
}

void CViewPrinting::OnFilePrint()
{
    // Rows taken from a vault whose password the program has forgotten since are not printed
    // without it.
    if (const CMainFrame* frame = Frame(); frame && frame->m_strVaultPassword.empty()) {
        m_layout.ClearRows();
        m_layout.SetTitle(kProductTitle);
    }
    m_layout.ResetPage();
    QPrinter& printer = ApplicationPrinter();
    QWidget* parent = m_pView ? m_pView->window() : nullptr;
    if (!RunPrintDialog(printer, parent))
        return;
    CWaitCursor wait;
    printer.setDocName(JobTitle());
    // The job is limited to the pages PageRangeOf reads from the printer once the dialog has
    // closed.
    if (!RunPrintJob(printer, m_layout, false, PageRangeOf(printer)))
        ShowMessage(parent, QStringLiteral("Could not start print job."));
}

void OnFilePrintSetup(QWidget* parent)
{
    RunPageSetup(ApplicationPrinter(), parent);
}
