// File > Import... as the user runs it: the chooser, the preview, one write.

#include "AppTestSupport.h"
#include "FrameTestSupport.h"

#include "app/dialogs/ImportDlg.h"
#include "app/dialogs/LoadDatabaseDlg.h"
#include "core/Settings.h"
#include "core/SettingsTable.h"
#include "core/VaultFile.h"
#include "ui/UiScript.h"

#include <QLabel>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace apptest;

namespace {

// Before each test, opens a one-entry vault, Browser/Old, through the load dialog, so each import
// merges into a vault that already holds an entry.
class ImportWindowTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_frame = NewStartedFrame();
        m_path = MakeVault("vault.kvf", VaultText({Entry("Browser", "Old", "<URL>https://old.example</URL>")}));
        UiScript script;
        script.OnDialog(CLoadDatabaseDlg::IDD, [this](CDialog& d) {
            d.SetDlgItemText(CLoadDatabaseDlg::IDC_PATH, QString::fromStdString(m_path));
            d.SetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD, QStringLiteral("secret"));
            d.PressButton(IDOK);
        });
        ASSERT_TRUE(m_frame->OpenDatabase());
        ExpectNoProblems(script);
    }
    void TearDown() override { m_frame.reset(); }

    QString Fixture(const char* name) const
    {
        // Joins the directory named by KARVOLA_IMPORT_DATA with the file name given.
        return QStringLiteral(KARVOLA_IMPORT_DATA "/") + QString::fromLatin1(name);
    }

    std::unique_ptr<CMainFrame> m_frame;
    std::string m_path;
};

TEST_F(ImportWindowTest, PreviewThenOneWriteThenNothingMoreToImport)
{
    UiScript script;
    // ChooseNext gives this path as the answer to the file chooser that OnImport opens.
    script.ChooseNext(Fixture("chromium.csv"));
    // OnDialogAs hands the dialog over as CImportDlg so its typed controls can be read.
    script.OnDialogAs<CImportDlg>(CImportDlg::IDD, [](CImportDlg& d) {
        EXPECT_EQ(d.GetDlgItemText(CImportDlg::IDC_IMPORT_FORMAT),
                  QStringLiteral("Chromium or Chrome passwords (CSV)"));
        d.SetDlgItemText(CImportDlg::IDC_IMPORT_CATEGORY, QStringLiteral("Browser"));
        const auto* preview = d.GetDlgItemAs<QTableWidget>(CImportDlg::IDC_IMPORT_PREVIEW);
        // chromium.csv yields two rows. Column 0 of the preview shows the category and column 1
        // the description.
        ASSERT_EQ(preview->rowCount(), 2);
        EXPECT_EQ(preview->item(0, 1)->text(), QStringLiteral("GitHub"));
        EXPECT_EQ(preview->item(0, 0)->text(), QStringLiteral("Browser"));
        // No preview cell may contain the imported password.
        for (int row = 0; row < preview->rowCount(); ++row)
            for (int column = 0; column < preview->columnCount(); ++column)
                EXPECT_FALSE(preview->item(row, column)->text().contains(QStringLiteral("gh-pass")));
        EXPECT_TRUE(d.GetDlgItemText(CImportDlg::IDC_IMPORT_SUMMARY)
                        .startsWith(QStringLiteral("2 entries will be added, 0 updated")));
        d.PressButton(IDOK);
    });
    script.ExpectMessage(
        QStringLiteral("Imported from chromium.csv: 2 entries added, 0 updated, 0 skipped as already "
                       "there."));
    m_frame->OnImport();
    ExpectNoProblems(script);
    EXPECT_EQ(TreeTexts(*m_frame->GetTreeView()),
              QStringList({QStringLiteral("Browser"), QStringLiteral("  GitHub"), QStringLiteral("  mail.example.com"),
                           QStringLiteral("  Old")}));
    EXPECT_NE(LoadDatabase(m_path, "secret").find("<Password>gh-pass</Password>"), std::string::npos);
    // The entry shown before the import is shown after it.
    const int selected = m_frame->GetTreeView()->GetSelectedIndex();
    ASSERT_GE(selected, 0);
    // The selected index indexes m_records, so the entry shown is looked up in the merged list.
    EXPECT_EQ(GetTagValue(m_frame->m_records[static_cast<std::size_t>(selected)], Tag::Description), "Old");

    // The same file again: the preview says everything is there and Import cannot be pressed.
    const std::string before = ReadBytes(QString::fromStdString(m_path));
    UiScript again;
    again.ChooseNext(Fixture("chromium.csv"));
    again.OnDialog(CImportDlg::IDD, [](CDialog& d) {
        d.SetDlgItemText(CImportDlg::IDC_IMPORT_CATEGORY, QStringLiteral("Browser"));
        EXPECT_TRUE(d.GetDlgItemText(CImportDlg::IDC_IMPORT_SUMMARY).contains(QStringLiteral("2 skipped")));
        // With every entry skipped, OK is disabled.
        EXPECT_FALSE(d.GetDlgItem(IDOK)->isEnabled());
        d.PressButton(IDCANCEL);
    });
    m_frame->OnImport();
    ExpectNoProblems(again);
    EXPECT_EQ(ReadBytes(QString::fromStdString(m_path)), before);
}

TEST_F(ImportWindowTest, AMalformedFileNamesItsLineAndWritesNothing)
{
    const QString bad = QString::fromStdString(Path("bad.csv"));
    {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("name,url,username,password\nA,b,c,\"open\n");
    }
    // Compared after cancelling, to show the failed parse wrote nothing.
    const std::string before = ReadBytes(QString::fromStdString(m_path));
    UiScript script;
    script.ChooseNext(bad);
    script.OnDialog(CImportDlg::IDD, [](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(CImportDlg::IDC_IMPORT_SUMMARY),
                  QStringLiteral("The file cannot be imported: line 2: a quoted field is never closed."));
        EXPECT_FALSE(d.GetDlgItem(IDOK)->isEnabled());
        d.PressButton(IDCANCEL);
    });
    m_frame->OnImport();
    ExpectNoProblems(script);
    EXPECT_EQ(ReadBytes(QString::fromStdString(m_path)), before);
}

TEST_F(ImportWindowTest, AnUnknownCsvIsImportedThroughTheColumnsChosen)
{
    const QString file = QString::fromStdString(Path("other.csv"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("Title,Login,Secret\nShop,me,pw1\n");
    }
    UiScript script;
    script.ChooseNext(file);
    script.OnDialog(CImportDlg::IDD, [](CDialog& d) {
        EXPECT_FALSE(d.GetDlgItem(IDOK)->isEnabled());  // nothing says which column is which yet
        auto choose = [&d](int field, const QString& column) {
            // Each field's combo box sits at IDC_IMPORT_MAP_FIRST plus the field's index, and
            // findText picks a column by its header name.
            auto* box = d.GetDlgItemAs<QComboBox>(CImportDlg::IDC_IMPORT_MAP_FIRST + field);
            box->setCurrentIndex(box->findText(column));
        };
        choose(1, QStringLiteral("Title"));
        choose(2, QStringLiteral("Login"));
        choose(3, QStringLiteral("Secret"));
        // Once these three fields have columns, OK becomes enabled.
        EXPECT_TRUE(d.GetDlgItem(IDOK)->isEnabled());
        d.PressButton(IDOK);
    });
    script.ExpectMessage(
        QStringLiteral("Imported from other.csv: 1 entries added, 0 updated, 0 skipped as already "
                       "there."));
    m_frame->OnImport();
    ExpectNoProblems(script);
    // The Title column ended up as the entry's description in the saved vault.
    EXPECT_NE(LoadDatabase(m_path, "secret").find("<Description>Shop</Description>"), std::string::npos);
}

}  // namespace
