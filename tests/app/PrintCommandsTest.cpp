// The print commands of both panes driven through the main frame as a user would: what
// they ask, every refusal, and what reaches the printed PDF. The print dialog prints to a
// PDF file that is read back.

#include "AppTestSupport.h"
#include "FrameTestSupport.h"
#include "PdfText.h"

#include "app/AppMessages.h"
#include "app/KarvolaView.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "app/Resources.h"
#include "app/print/PrintDialogs.h"
#include "app/print/PrintJob.h"
#include "app/print/PrintSelectDlg.h"
#include "app/print/SelectPrintItemsDlg.h"
#include "app/print/ViewPrinting.h"
#include "core/VaultFile.h"
#include "core/VaultText.h"
#include "ui/Dialog.h"
#include "ui/UiScript.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <memory>

using namespace apptest;

namespace {

using Select = CPrintSelectDlg;

// A vault of a few categories: a credit card, an entry whose card mark is not exactly "TRUE",
// and notes that are never printed.
std::string SampleVault()
{
    // The entries cover the cases the tests check. "banking" and "Banking" differ only in case.
    // Savings carries a lower-case "true" card mark, so it still prints, while Visa's "TRUE" keeps
    // it off the page. VPN's Notes must never be printed. Visa is the only entry left out, so four
    // rows print, and the later row counts of 4 depend on that.
    return VaultText({
        Entry("Work", "VPN",
              "<UserID>alice</UserID><Password>pw-vpn</Password><URL>vpn.example</URL>"
              "<Notes>note-text</Notes>"),
        Entry("banking", "Savings", "<UserID>bob</UserID><Password>pw-sav</Password><CreditCard>true</CreditCard>"),
        Entry("Banking", "Visa", "<CreditCard>TRUE</CreditCard><CardNumber>4111</CardNumber>"),
        Entry("Work", "mail", "<UserID>carol</UserID><Password>pw-mail</Password>"),
        Entry("Home", "Alarm", "<Password>pw-alarm</Password>"),
    });
}

// The lines of a printed page between the column headings and the footer.
QStringList BodyLines(const PdfPage& page)
{
    QStringList lines = page.LineTexts();
    // A page of fewer than three lines has no body. Returning empty here keeps the length passed
    // to mid from going negative.
    if (lines.size() < 3)
        return {};
    return lines.mid(2, lines.size() - 3);
}

// Each test gets a newly started main frame. OpenVault opens a vault through dialog 130. PrintTo
// and SelectThen build the answers that the print dialog script and the choice dialog give when
// the command under test opens them.
class PrintCommandsTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The base fixture's setup runs first, then a new frame is made for each test, so no open
        // vault, selection or print layout carries over from another test.
        m_frame = NewStartedFrame();
    }

    // Dropping the frame here means the next test's SetUp is the only source of its frame.
    void TearDown() override { m_frame.reset(); }

    void OpenVault(const std::string& text)
    {
        // MakeVault writes the text as vault.kvf and returns its path. The script answers dialog
        // 130 with that path in item 1000 and the password "secret" in item 1004, then presses OK.
        // The title checks in later tests rely on "secret" being the vault password.
        m_path = MakeVault("vault.kvf", text);
        UiScript script;
        script.OnDialog(130, [this](CDialog& d) {
            d.SetDlgItemText(1000, QString::fromStdString(m_path));
            d.SetDlgItemText(1004, QStringLiteral("secret"));
            d.PressButton(IDOK);
        });
        // An ASSERT inside this void helper only returns from OpenVault. The calling test goes on,
        // so a failed open shows up as this failure followed by the test's own failures.
        ASSERT_TRUE(m_frame->OpenDatabase());
        ExpectNoProblems(script);
    }

    // Each PDF lies in the test's folder. For example, PdfPath("grouped.pdf") gives Dir() +
    // "/grouped.pdf".
    QString PdfPath(const char* name) const { return Dir() + QLatin1Char('/') + QLatin1String(name); }

    // The print dialog's answer: print to this PDF file.
    static CPrintDialogScript::PrinterAnswer PrintTo(const QString& path)
    {
        // The path is captured by value because the script calls this answer later, after PrintTo
        // has returned. PdfFormat together with a file name makes QPrinter write a PDF instead of
        // sending to a printer. Returning true stands for accepting the dialog.
        return [path](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        };
    }

    // Dialog 196's answer: press these buttons (choices and boxes), then Print.
    static UiScript::DialogHandler SelectThen(std::initializer_list<int> buttons)
    {
        // The buttons are copied into a vector because an initializer_list's array does not
        // outlive the call, while the handler runs later when the dialog opens. Buttons are
        // pressed in the given order, so the choice and any box toggles come before OK.
        return [ids = std::vector<int>(buttons)](CDialog& d) {
            for (const int id : ids)
                d.PressButton(id);
            d.PressButton(IDOK);
        };
    }

    // The tree pane has a CViewPrinting child whose layout the tests inspect after a job. This
    // dereferences it without a check, so that child must exist.
    CViewPrinting& TreePrinting() const { return *m_frame->GetTreeView()->findChild<CViewPrinting*>(); }

    std::unique_ptr<CMainFrame> m_frame;
    std::string m_path;
};

// With no vault open, the command still shows the choice dialog first and then dialog 130.
// Cancelling dialog 130 must end in the expected error message, and no print dialog may follow.
TEST_F(PrintCommandsTest, WithNoVaultOpenItAsksForOneAndPrintsNothingWhenRefused)
{
    UiScript script;
    CPrintDialogScript printing;
    script.OnDialog(Select::IDD, SelectThen({}));
    script.OnDialog(130, [](CDialog& d) { d.PressButton(IDCANCEL); });
    script.ExpectMessage(QStringLiteral("Error you must first enter the database password."));
    EXPECT_TRUE(m_frame->Router().Execute(ID_PRINT_ENTRIES));
    // The expected order shows the choice is made before the vault is asked for.
    EXPECT_EQ(script.DialogsRun(), (std::vector<int>{Select::IDD, 130}));
    EXPECT_TRUE(printing.DialogsShown().isEmpty());
    ExpectNoProblems(script);
    EXPECT_TRUE(printing.Problems().isEmpty());
}

TEST_F(PrintCommandsTest, RefusedChoicesTellWhyAndStartNoJob)
{
    // Each case sets up a vault and selection, answers the choice dialog and, when listButton is
    // set, the entry list dialog. It then expects at most one message and never a print dialog. In
    // the credit-card case the only entry is a card, so nothing prints and no message is shown.
    struct Case {
        const char* name;
        std::string vault;
        const char* selectHeader;  // null: nothing selected
        const char* selectDescription;
        int choice;
        int listButton;       // dialog 198's answer, 0 when it is not shown
        const char* message;  // null: none
    };
    const Case cases[] = {
        {"current, nothing selected", SampleVault(), nullptr, nullptr, Select::IDC_PRINT_CURRENT, 0,
         "Please select an entry on the left window pane to print."},
        {"current, a credit card", VaultText({Entry("Cards", "Amex", "<CreditCard>TRUE</CreditCard>")}), "Cards",
         "Amex", Select::IDC_PRINT_CURRENT, 0, nullptr},
        {"chosen, cancelled", SampleVault(), nullptr, nullptr, Select::IDC_PRINT_CHOSEN, IDCANCEL, nullptr},
        {"chosen, none", SampleVault(), nullptr, nullptr, Select::IDC_PRINT_CHOSEN, IDOK,
         "Please select entries to print."},
        {"all, an empty vault", VaultText({}), nullptr, nullptr, Select::IDC_PRINT_ALL, 0,
         "Error, there are no entries to print."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens its own vault into the same frame, so that case's entries are the ones
        // offered.
        OpenVault(c.vault);
        // Clearing the selection first is needed because an earlier case leaves an entry selected,
        // which would break the "nothing selected" case.
        m_frame->GetTreeView()->clearSelection();
        if (c.selectHeader) {
            m_frame->GetTreeView()->SelectItemByName(c.selectHeader, c.selectDescription);
            // A failed lookup leaves the index negative, so the case would test an empty selection
            // without anyone noticing. The test stops here instead.
            ASSERT_GE(m_frame->GetTreeView()->GetSelectedIndex(), 0);
        }
        UiScript script;
        CPrintDialogScript printing;
        script.OnDialog(Select::IDD, SelectThen({c.choice}));
        if (c.listButton)
            script.OnDialog(CSelectPrintItemsDlg::IDD, [&c](CDialog& d) { d.PressButton(c.listButton); });
        if (c.message)
            script.ExpectMessage(QString::fromLatin1(c.message));
        EXPECT_TRUE(m_frame->Router().Execute(ID_PRINT_ENTRIES));
        // Messages counts every message shown. An extra message, or one where none is listed,
        // fails here.
        EXPECT_EQ(script.Messages().size(), c.message ? 1u : 0u);
        EXPECT_TRUE(printing.DialogsShown().isEmpty());
        ExpectNoProblems(script);
    }
}

// The same vault is printed twice. The first job uses the default columns and groups rows by
// category. The second job turns the Category and Web Site columns off, which changes the
// ordering.
TEST_F(PrintCommandsTest, AllEntriesPrintGroupedByCategoryOrByDescriptionWithoutIt)
{
    OpenVault(SampleVault());
    // This copy of the records is compared after both jobs to show that printing left them
    // unchanged.
    const std::vector<std::string> recordsBefore = m_frame->m_records;
    {
        UiScript script;
        CPrintDialogScript printing;
        script.OnDialog(Select::IDD, SelectThen({Select::IDC_PRINT_ALL}));
        printing.OnPrintDialog(PrintTo(PdfPath("grouped.pdf")));
        EXPECT_TRUE(m_frame->Router().Execute(ID_PRINT_ENTRIES));
        ExpectNoProblems(script);
        // Only "print" in the list means no preview or page setup dialog came up along the way.
        EXPECT_EQ(printing.DialogsShown(), QStringList{"print"});
    }
    // The four rows fit on one page, so exactly one page must come back.
    const std::vector<PdfPage> grouped = ReadPdf(PdfPath("grouped.pdf"));
    ASSERT_EQ(grouped.size(), 1u);
    // Credit cards never print; "true" in lower case is no card mark; notes never print.
    EXPECT_EQ(BodyLines(grouped[0]), (QStringList{"banking Savings bob pw-sav", "Home Alarm pw-alarm",
                                                  "Work mail carol pw-mail", "Work VPN alice pw-vpn vpn.example"}));
    EXPECT_EQ(grouped[0].LineTexts()[1], QStringLiteral("Category Description Username Password Web Site"));
    // The vault password is printed only when asked for.
    EXPECT_EQ(grouped[0].Lines().front().words.front().text, QStringLiteral("Karvola"));
    // Joining every line searches the whole page, so "secret" anywhere, in the title or in a row,
    // fails the check.
    EXPECT_FALSE(grouped[0].LineTexts().join(' ').contains(QStringLiteral("secret")));

    {
        UiScript script;
        CPrintDialogScript printing;
        // Category and Web Site are pressed after the choice and turn those columns off, as the
        // headings checked below show. Without a category the rows order by description regardless
        // of case: Alarm, mail, Savings, VPN.
        script.OnDialog(Select::IDD, SelectThen({Select::IDC_PRINT_ALL, Select::IDC_CATEGORY, Select::IDC_WEB_SITE}));
        printing.OnPrintDialog(PrintTo(PdfPath("by-description.pdf")));
        EXPECT_TRUE(m_frame->Router().Execute(ID_PRINT_ENTRIES));
        ExpectNoProblems(script);
    }
    const std::vector<PdfPage> sorted = ReadPdf(PdfPath("by-description.pdf"));
    ASSERT_EQ(sorted.size(), 1u);
    EXPECT_EQ(sorted[0].LineTexts()[1], QStringLiteral("Description Username Password"));
    EXPECT_EQ(BodyLines(sorted[0]),
              (QStringList{"Alarm pw-alarm", "mail carol pw-mail", "Savings bob pw-sav", "VPN alice pw-vpn"}));
    // Printing works on copies: the record list is as it was.
    EXPECT_EQ(m_frame->m_records, recordsBefore);
}

// The job carries the vault's name: print queues list it, and a PDF printer names its
// file and the document after it.
TEST_F(PrintCommandsTest, TheJobIsNamedAfterTheVault)
{
    // The vault file is vault.kvf, so both the printer's document name and the PDF's Title must
    // become "Karvola - vault.kvf".
    OpenVault(SampleVault());
    UiScript script;
    CPrintDialogScript printing;
    script.OnDialog(Select::IDD, SelectThen({Select::IDC_PRINT_ALL}));
    printing.OnPrintDialog(PrintTo(PdfPath("named.pdf")));
    EXPECT_TRUE(m_frame->Router().Execute(ID_PRINT_ENTRIES));
    ExpectNoProblems(script);
    // The job ran on the shared application printer, so the name it was given can still be read
    // there afterwards.
    EXPECT_EQ(ApplicationPrinter().docName(), QStringLiteral("Karvola - vault.kvf"));
    // pdfinfo writes "Key: value" lines. The text after the six characters of "Title:", trimmed,
    // is the document name. If there is no Title line, title stays empty and the check below
    // fails.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {PdfPath("named.pdf")});
    ASSERT_TRUE(info.waitForFinished(30000));
    QString title;
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Title:")))
            title = line.mid(6).trimmed();
    }
    EXPECT_EQ(title, QStringLiteral("Karvola - vault.kvf"));
}

TEST_F(PrintCommandsTest, TheVaultPasswordIsInTheTitleOnlyWhileTicked)
{
    OpenVault(SampleVault());
    // Selecting Work/VPN gives the "current" steps a row to print.
    m_frame->GetTreeView()->SelectItemByName("Work", "VPN");
    struct Step {
        const char* pdf;
        int choice;
        bool ticked;
        int listRow;  // for chosen entries
        const char* row;
    };
    // The steps run in order on one frame. The last step leaves the password box unpressed, so a
    // password showing there would mean the earlier ticked steps carried over. The chosen step
    // selects list row 1, which is Alarm in the list order.
    const Step steps[] = {
        {"current.pdf", Select::IDC_PRINT_CURRENT, true, -1, "Work VPN alice pw-vpn vpn.example"},
        {"all.pdf", Select::IDC_PRINT_ALL, true, -1, "banking Savings bob pw-sav"},
        {"chosen.pdf", Select::IDC_PRINT_CHOSEN, true, 1, "Home Alarm pw-alarm"},
        {"unticked.pdf", Select::IDC_PRINT_CURRENT, false, -1, "Work VPN alice pw-vpn vpn.example"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pdf);
        UiScript script;
        CPrintDialogScript printing;
        std::vector<int> buttons = {step.choice};
        // Pressing the box toggles it. It is pressed after the choice, and only for ticked steps.
        if (step.ticked)
            buttons.push_back(Select::IDC_PRINT_DATABASE_PASSWORD);
        script.OnDialog(Select::IDD, [buttons](CDialog& d) {
            for (const int id : buttons)
                d.PressButton(id);
            d.PressButton(IDOK);
        });
        // A listRow of -1 means the entry list dialog is not expected, so no handler is set for
        // it.
        if (step.listRow >= 0) {
            script.OnDialogAs<CSelectPrintItemsDlg>(CSelectPrintItemsDlg::IDD, [&step](CSelectPrintItemsDlg& d) {
                d.m_listEntries->topLevelItem(step.listRow)->setSelected(true);
                d.PressButton(IDOK);
            });
        }
        printing.OnPrintDialog(PrintTo(PdfPath(step.pdf)));
        EXPECT_TRUE(m_frame->Router().Execute(ID_PRINT_ENTRIES));
        ExpectNoProblems(script);

        const std::vector<PdfPage> pages = ReadPdf(PdfPath(step.pdf));
        ASSERT_EQ(pages.size(), 1u);
        const QString header = pages[0].LineTexts().front();
        const QString title = step.ticked ? QStringLiteral("Karvola - Database: vault.kvf Password: secret ")
                                          : QStringLiteral("Karvola ");
        EXPECT_TRUE(header.startsWith(title)) << header.toStdString();
        // Counting, rather than testing containment, also fails if the password appears a second
        // time in the title line.
        EXPECT_EQ(header.count(QStringLiteral("secret")), step.ticked ? 1 : 0);
        // value(0) gives an empty string when the page has no body, so an empty page fails the
        // comparison instead of going out of range.
        EXPECT_EQ(BodyLines(pages[0]).value(0), QString::fromLatin1(step.row));
    }
}

TEST_F(PrintCommandsTest, ChosenEntriesPrintInTheOrderOfTheList)
{
    OpenVault(SampleVault());
    UiScript script;
    CPrintDialogScript printing;
    script.OnDialog(Select::IDD, SelectThen({Select::IDC_PRINT_CHOSEN}));
    QStringList listed;
    // Column 1 of every row, the description, is recorded before any row is selected.
    script.OnDialogAs<CSelectPrintItemsDlg>(CSelectPrintItemsDlg::IDD, [&listed](CSelectPrintItemsDlg& d) {
        for (int row = 0; row < d.m_listEntries->topLevelItemCount(); ++row)
            listed << d.m_listEntries->topLevelItem(row)->text(1);
        // Rows are selected out of order to show that printing follows the list and not the
        // clicks. Rows 0, 2 and 3 are Savings, mail and VPN.
        for (const int row : {3, 0, 2})
            d.m_listEntries->topLevelItem(row)->setSelected(true);
        d.PressButton(IDOK);
    });
    printing.OnPrintDialog(PrintTo(PdfPath("chosen.pdf")));
    EXPECT_TRUE(m_frame->Router().Execute(ID_PRINT_ENTRIES));
    ExpectNoProblems(script);

    // The list orders by category regardless of case (banking, Home, Work) and leaves out the Visa
    // card.
    EXPECT_EQ(listed, (QStringList{"Savings", "Alarm", "mail", "VPN"}));
    const std::vector<PdfPage> pages = ReadPdf(PdfPath("chosen.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(BodyLines(pages[0]), (QStringList{"banking Savings bob pw-sav", "Work mail carol pw-mail",
                                                "Work VPN alice pw-vpn vpn.example"}));
}

TEST_F(PrintCommandsTest, ThePreviewsPrintButtonPrintsWhatWasShownAndCtrlPThenPrintsNoRows)
{
    OpenVault(SampleVault());
    UiScript script;
    CPrintDialogScript printing;
    script.OnDialog(Select::IDD, SelectThen({Select::IDC_PRINT_ALL}));
    const QString previewPdf = PdfPath("preview.pdf");
    printing.OnPreview([&](QPrinter& printer, const PaintJob& paint) {
        // The preview is handed the shared application printer and a paint function it may call
        // into any printer.
        EXPECT_EQ(&printer, &ApplicationPrinter());
        // The preview paints its pages as often as it likes; here once into a file.
        QPrinter shown(QPrinter::HighResolution);
        shown.setOutputFormat(QPrinter::PdfFormat);
        shown.setOutputFileName(previewPdf);
        // Copying the page layout gives the preview file the same paper and orientation as the
        // printer, so its lines can be compared with the printed PDF.
        shown.setPageLayout(printer.pageLayout());
        paint(shown);
        // The second call stands for the preview repainting. The file must still read back as one
        // page matching the printed one.
        paint(shown);
        return true;  // the preview's Print button
    });
    printing.OnPrintDialog(PrintTo(PdfPath("printed.pdf")));
    EXPECT_TRUE(m_frame->Router().Execute(ID_FILE_PRINT_PREVIEW));
    // The preview's Print button leads on to the print dialog.
    EXPECT_EQ(printing.DialogsShown(), (QStringList{"preview", "print"}));

    const std::vector<PdfPage> previewed = ReadPdf(previewPdf);
    const std::vector<PdfPage> printed = ReadPdf(PdfPath("printed.pdf"));
    ASSERT_EQ(previewed.size(), 1u);
    ASSERT_EQ(printed.size(), 1u);
    // Four rows: every entry except the Visa card.
    EXPECT_EQ(BodyLines(printed[0]).size(), 4);
    EXPECT_EQ(printed[0].LineTexts(), previewed[0].LineTexts());

    // Ctrl+P: the standard print, without asking what to print, on the rows left: none.
    printing.OnPrintDialog(PrintTo(PdfPath("again.pdf")));
    EXPECT_TRUE(m_frame->Router().Execute(ID_FILE_PRINT));
    const std::vector<PdfPage> again = ReadPdf(PdfPath("again.pdf"));
    ASSERT_EQ(again.size(), 1u);
    // With no rows left, the page still carries its title, headings and footer.
    EXPECT_TRUE(BodyLines(again[0]).isEmpty());
    EXPECT_EQ(again[0].LineTexts().value(1), QStringLiteral("Category Description Username Password Web Site"));
    EXPECT_EQ(again[0].LineTexts().last(), QStringLiteral("Page 1 of 1"));
    // The only dialog run is the choice from the preview, so the standard print asked nothing.
    EXPECT_EQ(script.DialogsRun(), std::vector<int>{Select::IDD});
    ExpectNoProblems(script);
    EXPECT_TRUE(printing.Problems().isEmpty()) << printing.Problems().join('\n').toStdString();
}

// Ctrl+P is the Edit menu's Copy Password: it never prints, and "Print..." shows no key.
TEST_F(PrintCommandsTest, CtrlPCopiesThePasswordAndPrintsNothing)
{
    OpenVault(SampleVault());
    // The window is shown and made active because its shortcuts only fire in the active window.
    m_frame->show();
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    m_frame->GetTreeView()->setFocus();
    int copied = 0;
    // Replacing the handler counts copies without touching the clipboard. The router's enabled
    // states are refreshed before the key is sent.
    m_frame->Handlers().Set(ID_COPY_PASSWORD, [&copied] { ++copied; });
    m_frame->Router().UpdateEnabled();

    UiScript script;
    CPrintDialogScript printing;
    printing.OnPrintDialog(PrintTo(PdfPath("ctrl-p.pdf")));
    QTest::keyClick(m_frame->GetTreeView(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(copied, 1);
    EXPECT_TRUE(script.DialogsRun().empty());
    EXPECT_TRUE(printing.DialogsShown().isEmpty());
    // No file at this path proves the print dialog answer was never used.
    EXPECT_FALSE(QFileInfo::exists(PdfPath("ctrl-p.pdf")));
    EXPECT_TRUE(m_frame->Router().Action(ID_PRINT_ENTRIES)->shortcut().isEmpty());
    ExpectNoProblems(script);
}

TEST_F(PrintCommandsTest, RowsOfAForgottenVaultAreNotPrintedByCtrlP)
{
    OpenVault(SampleVault());
    UiScript script;
    CPrintDialogScript printing;
    script.OnDialog(Select::IDD, SelectThen({Select::IDC_PRINT_ALL, Select::IDC_PRINT_DATABASE_PASSWORD}));
    // Closing the preview still leaves the tree pane's layout filled with the four rows, which the
    // next line checks.
    printing.OnPreview([](QPrinter&, const PaintJob&) { return false; });  // closed
    EXPECT_TRUE(m_frame->Router().Execute(ID_FILE_PRINT_PREVIEW));
    EXPECT_EQ(TreePrinting().Layout().RowCount(), 4);

    // After the passwords are cleared, a standard print must print no rows and no vault password,
    // even though the earlier job asked for the password.
    m_frame->ClearPasswords();
    printing.OnPrintDialog(PrintTo(PdfPath("forgotten.pdf")));
    EXPECT_TRUE(m_frame->Router().Execute(ID_FILE_PRINT));
    const std::vector<PdfPage> pages = ReadPdf(PdfPath("forgotten.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(BodyLines(pages[0]).isEmpty());
    EXPECT_FALSE(pages[0].LineTexts().join(' ').contains(QStringLiteral("secret")));
    ExpectNoProblems(script);
}

TEST_F(PrintCommandsTest, EachPaneFillsOnlyItsOwnLayout)
{
    OpenVault(SampleVault());
    CViewPrinting* detail = m_frame->GetDetailView()->findChild<CViewPrinting*>();
    ASSERT_TRUE(detail);
    UiScript script;
    CPrintDialogScript printing;
    script.OnDialog(Select::IDD, SelectThen({Select::IDC_PRINT_ALL}));
    printing.OnPreview([](QPrinter&, const PaintJob&) { return false; });
    // The detail pane's own preview is called directly. Its layout fills, and the tree pane's
    // layout stays empty.
    detail->OnPrintPreviewItems();
    EXPECT_EQ(detail->Layout().RowCount(), 4);
    EXPECT_EQ(TreePrinting().Layout().RowCount(), 0);
    ExpectNoProblems(script);
}

TEST_F(PrintCommandsTest, PrintSetupWorksOnTheApplicationsPrinterWhichStartsInLandscape)
{
    CPrintDialogScript printing;
    QPrinter* shown = nullptr;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    printing.OnPageSetup([&](QPrinter& printer) {
        shown = &printer;
        orientation = printer.pageLayout().orientation();
        // Returning false stands for cancelling. Only which printer was shown and its orientation
        // matter here.
        return false;
    });
    EXPECT_TRUE(m_frame->Router().Execute(ID_FILE_PRINT_SETUP));
    EXPECT_EQ(shown, &ApplicationPrinter());
    EXPECT_EQ(orientation, QPageLayout::Landscape);
    EXPECT_TRUE(printing.Problems().isEmpty());
}

QStringList PdfsIn(const QString& folder)
{
    // Only file names come back, without the folder, and only regular files ending in .pdf.
    return QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
}

// Removes the PDFs an earlier job left: the PDF printer names a job's file after its title, so
// that a second print of the same vault overwrites the first one's file.
void RemovePdfsIn(const QString& folder)
{
    for (const QString& pdf : PdfsIn(folder))
        QFile::remove(QDir(folder).filePath(pdf));
}

// The PDF a CUPS print job made in a folder emptied before it: the job is done once the queue
// is empty and the PDF printer has written its file. Empty when none arrived.
QString WaitForCupsPdf(const QString& queue, const QString& output)
{
    // The loop polls every 250 ms for at most 90 seconds, then gives up with an empty result.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 90000) {
        QProcess lpstat;
        // lpstat -o lists the queue's unfinished jobs, so empty output means none are left.
        lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue});
        lpstat.waitForFinished();
        const QStringList files = PdfsIn(output);
        // A PDF alone may still be being written, and an empty queue alone may come before the
        // file appears, so both must hold.
        if (lpstat.readAllStandardOutput().trimmed().isEmpty() && !files.isEmpty())
            return QDir(output).filePath(files.front());
        QThread::msleep(250);
    }
    return {};
}

// Through a real print system: run by scripts/cups-print-test.sh, which starts a private CUPS
// server with a PDF printer and names its queue and output folder.
TEST_F(PrintCommandsTest, CupsPrintArrivesAsAPdfWithEveryRow)
{
    const QString queue = qEnvironmentVariable("KARVOLA_CUPS_QUEUE");
    const QString output = qEnvironmentVariable("KARVOLA_CUPS_OUTPUT");
    // Both variables are needed. Without either one, the test is skipped instead of failing.
    if (queue.isEmpty() || output.isEmpty())
        GTEST_SKIP() << "needs a CUPS PDF printer: run scripts/cups-print-test.sh";

    std::vector<std::string> records;
    // Seventy entries numbered 000 to 069. The zero padding keeps text order equal to number
    // order, so the rows print in index order, and seventy rows need at least two pages.
    for (int i = 0; i < 70; ++i) {
        const std::string n = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')).toStdString();
        records.push_back("<Header>Group</Header><Description>Entry" + n + "</Description><UserID>user" + n +
                          "</UserID><Password>pass" + n + "</Password>");
    }
    // The vault text is built by hand: a version tag, then one Entry element per record.
    std::string text = "<Version>1.1</Version>";
    for (const std::string& record : records)
        text += "<Entry>" + record + "</Entry>";
    OpenVault(text);

    UiScript script;
    CPrintDialogScript printing;
    // Web Site is turned off, so four headings are expected on each page.
    script.OnDialog(Select::IDD, SelectThen({Select::IDC_PRINT_ALL, Select::IDC_WEB_SITE}));
    // Emptying the folder first lets WaitForCupsPdf take any PDF it finds as this job's file.
    RemovePdfsIn(output);
    printing.OnPrintDialog([&queue](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(queue);
        // The answer is accepted only if the printer kept native output and this queue's name.
        return printer.outputFormat() == QPrinter::NativeFormat && printer.printerName() == queue;
    });
    ASSERT_TRUE(m_frame->Router().Execute(ID_PRINT_ENTRIES));
    ExpectNoProblems(script);
    ASSERT_TRUE(printing.Problems().isEmpty());
    // The page count and rows per page are read from the layout this job filled, so they can be
    // checked against the PDF.
    const CPrintLayout& layout = TreePrinting().Layout();
    const int pages = layout.m_nPages;
    const int perPage = layout.m_nRowsPerPage;
    // The shared application printer is set back to PDF output after the native job, so it is not
    // left on native output.
    ApplicationPrinter().setOutputFormat(QPrinter::PdfFormat);

    const QString pdf = WaitForCupsPdf(queue, output);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF arrived in " << output.toStdString();
    // The PDF printer names its file after the job, and the job after the vault.
    EXPECT_TRUE(QFileInfo(pdf).fileName().contains(QStringLiteral("vault"))) << pdf.toStdString();
    // The PDF printer may turn landscape pages; the text is read as laid out.
    const std::vector<QStringList> read = ReadPdfLayoutLines(pdf);
    ASSERT_GE(pages, 2);
    // pdftotext separates pages with form feeds, so there is one entry per page.
    ASSERT_EQ(static_cast<int>(read.size()), pages);
    QStringList rows;
    for (std::size_t p = 0; p < read.size(); ++p) {
        const QStringList& lines = read[p];
        // Every page needs at least a title, a heading line and a footer.
        ASSERT_GE(lines.size(), 3);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Karvola "))) << lines[0].toStdString();
        EXPECT_EQ(lines[1], QStringLiteral("Category Description Username Password"));
        EXPECT_EQ(lines.last(), QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages));
        const QStringList body = lines.mid(2, lines.size() - 3);
        // Every page but the last is full, and the last holds the rest. For example, at 30 rows
        // per page over 3 pages, the pages hold 30, 30 and 70 - 60 = 10 rows.
        EXPECT_EQ(body.size(), p + 1 < read.size() ? perPage : 70 - perPage * (pages - 1));
        rows << body;
    }
    ASSERT_EQ(rows.size(), 70);
    for (int i = 0; i < 70; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        // The pages' bodies, joined in page order, must follow the indexes. For example, row 5 is
        // "Group Entry005 user005 pass005".
        EXPECT_EQ(rows[i], QStringLiteral("Group Entry%1 user%1 pass%1").arg(n));
    }
}

// Text of any language prints: a Chinese and Japanese entry and a Hebrew and Arabic one from a
// vault of the UTF-8 revision, through CUPS, read back from the PDF by pdftotext.
TEST_F(PrintCommandsTest, CupsPrintShowsCjkAndRightToLeftText)
{
    const QString queue = qEnvironmentVariable("KARVOLA_CUPS_QUEUE");
    const QString output = qEnvironmentVariable("KARVOLA_CUPS_OUTPUT");
    if (queue.isEmpty() || output.isEmpty())
        GTEST_SKIP() << "needs a CUPS PDF printer: run scripts/cups-print-test.sh";

    const QStringList words = {QStringLiteral(u"メール"), QStringLiteral(u"密码管理"), QStringLiteral(u"用户"),
                               QStringLiteral(u"שלום"), QStringLiteral(u"مرحبا")};
    // toStdString gives UTF-8, which the version 1.2 text carries.
    const std::string text = "<Version>1.2</Version><Entry><Header>" + words[0].toStdString() +
                             "</Header><Description>" + words[1].toStdString() + "</Description><UserID>" +
                             words[2].toStdString() + "</UserID><Password>pw</Password></Entry><Entry><Header>" +
                             words[3].toStdString() + "</Header><Description>" + words[4].toStdString() +
                             "</Description><UserID>user</UserID><Password>pw</Password></Entry>";
    // The vault is written directly in Format2 with the password "secret", because MakeVault is
    // not used for this revision.
    m_path = Path("vault.kvf");
    std::unique_ptr<VaultKey> key;
    ASSERT_TRUE(WriteVaultFile(m_path, "secret", text, VaultFormat::Format2, key).IsOk());
    {
        UiScript open;
        // This is the same answer to dialog 130 that OpenVault gives, for the file written above.
        open.OnDialog(130, [this](CDialog& d) {
            d.SetDlgItemText(1000, QString::fromStdString(m_path));
            d.SetDlgItemText(1004, QStringLiteral("secret"));
            d.PressButton(IDOK);
        });
        ASSERT_TRUE(m_frame->OpenDatabase());
        ExpectNoProblems(open);
    }

    UiScript script;
    CPrintDialogScript printing;
    script.OnDialog(Select::IDD, SelectThen({Select::IDC_PRINT_ALL}));
    RemovePdfsIn(output);
    printing.OnPrintDialog([&queue](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(queue);
        // Only the queue name is checked before accepting the print dialog.
        return printer.printerName() == queue;
    });
    ASSERT_TRUE(m_frame->Router().Execute(ID_PRINT_ENTRIES));
    ExpectNoProblems(script);
    ASSERT_TRUE(printing.Problems().isEmpty());
    // The shared printer is set back to PDF output once the native job has been sent.
    ApplicationPrinter().setOutputFormat(QPrinter::PdfFormat);

    const QString pdf = WaitForCupsPdf(queue, output);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF arrived in " << output.toStdString();
    // Right-to-left words may come out in either order of their letters, each letter wrapped in
    // the reader's own direction marks, and Arabic letters as their presentation forms:
    // compared in compatibility form, spaces and direction marks left out.
    static const QRegularExpression spacesAndMarks(QStringLiteral("[\\s\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]+"));
    // -raw keeps the text in content order. Compatibility normalization maps Arabic presentation
    // forms back to their base letters before the spaces and marks are removed.
    const QString read =
        PdfToText(QStringLiteral("-raw"), pdf).normalized(QString::NormalizationForm_KC).remove(spacesAndMarks);
    for (const QString& word : words) {
        QString reversed = word;
        // The letters are reversed one code unit at a time, which keeps each of these letters
        // whole.
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_TRUE(read.contains(word) || read.contains(reversed)) << word.toStdString() << " not in:\n"
                                                                    << read.toStdString();
    }
}

}  // namespace
