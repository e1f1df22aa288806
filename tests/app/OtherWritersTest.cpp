// Other programs write the vault file while the window has it open: karvola-cli re-keys it, a
// sync tool replaces it with a version from another computer. Each is a real second process.
// Whatever the window writes afterwards keeps their change, or, when the file no longer opens
// with the password held, nothing is written and the vault is asked for again.

#include "AppTestSupport.h"
#include "FrameTestSupport.h"

#include "app/KarvolaView.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "app/VaultFileMessages.h"
#include "app/dialogs/BackupDlg.h"
#include "app/dialogs/ChooseNewEntryTypeDlg.h"
#include "app/dialogs/CreateNewEntryDlg.h"
#include "app/dialogs/LoadDatabaseDlg.h"
#include "app/dialogs/NewCategoryDlg.h"
#include "core/SettingsTable.h"
#include "core/VaultFile.h"
#include "core/VaultText.h"
#include "ui/UiScript.h"

#include <QProcess>
#include <QTest>

#include <functional>

using namespace apptest;

namespace {

const std::string kPassword = "secret";
const std::string kNewPassword = "fresh start";

std::string SampleVault()
{
    return VaultText({"<Header>Empty one</Header>", Entry("Bank", "Chase", "<Password>p1</Password>"),
                      Entry("Mail", "Work"), Entry("Bank", "Amex"), Entry("Mail", "Home")});
}

// Runs a program to its end with `input` on its standard input; its exit code.
int RunProgram(const QString& program, const QStringList& args, const std::string& input = {})
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted())
        return -1;
    process.write(input.data(), static_cast<qint64>(input.size()));
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

// The sync tool writes `text` over the vault: a new file renamed over the old one.
void SyncToolWrites(const std::string& path, const std::string& text)
{
    ASSERT_EQ(RunProgram(QStringLiteral(KARVOLA_SYNC_TOOL_PATH),
                         {QStringLiteral("write"), QString::fromStdString(path), QString::fromStdString(kPassword),
                          QString::fromStdString(text)}),
              0);
}

// karvola-cli gives the vault a new password.
void CliRekeys(const std::string& path)
{
    ASSERT_EQ(RunProgram(QStringLiteral(KARVOLA_CLI_PATH),
                         {QStringLiteral("passwd"), QStringLiteral("--weak-password-ok"), QString::fromStdString(path)},
                         kPassword + "\n" + kNewPassword + "\n" + kNewPassword + "\n"),
              0);
}

class OtherWritersTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_frame = NewStartedFrame();
        WriteSettingDword(Setting::DefaultPassNeverExpires, 1);
        m_path = MakeVault("vault.kvf", SampleVault());
        OpenWith(kPassword);
    }

    void TearDown() override { m_frame.reset(); }

    void OpenWith(const std::string& password)
    {
        UiScript script;
        script.OnDialog(CLoadDatabaseDlg::IDD, OpenHandler(password));
        ASSERT_TRUE(m_frame->OpenDatabase());
        ExpectNoProblems(script);
    }

    UiScript::DialogHandler OpenHandler(const std::string& password) const
    {
        return [path = m_path, password](CDialog& d) {
            d.SetDlgItemText(CLoadDatabaseDlg::IDC_PATH, QString::fromStdString(path));
            d.SetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD, QString::fromStdString(password));
            d.PressButton(IDOK);
        };
    }

    std::string FileText(const std::string& password = kPassword) const { return LoadDatabase(m_path, password); }
    QStringList Tree() const { return TreeTexts(*m_frame->GetTreeView()); }
    std::string SelectedDescription() const
    {
        const int selected = m_frame->GetTreeView()->GetSelectedIndex();
        return selected < 0 ? std::string()
                            : GetTagValue(m_frame->m_records.at(static_cast<std::size_t>(selected)), Tag::Description);
    }

    std::unique_ptr<CMainFrame> m_frame;
    std::string m_path;
};

// One editing command as the user runs it: what is selected, how its dialogs are answered,
// and what it leaves in the vault text it was applied to.
struct EditCommand {
    const char* name;
    std::string header, description;  // the selection
    void (CMainFrame::*run)();
    std::function<void(UiScript&, const std::string& backupPath)> answer;
    std::function<void(const std::string& text)> expectApplied;
};

std::vector<EditCommand> EditCommands()
{
    const auto logon = [](const char* description, const char* password) {
        return [=](CDialog& d) {
            d.SetDlgItemText(CCreateNewEntryDlg::IDC_DESCRIPTION, QString::fromLatin1(description));
            d.SetDlgItemText(CCreateNewEntryDlg::IDC_PASSWORD, QString::fromLatin1(password));
            d.SetDlgItemText(CCreateNewEntryDlg::IDC_VERIFY, QString::fromLatin1(password));
            d.PressButton(IDOK);
        };
    };
    const auto has = [](const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    };
    return {
        {"add", "Bank", "Chase", &CMainFrame::OnCreateNewEntry,
         [logon](UiScript& s, const std::string&) {
             s.OnDialog(CChooseNewEntryTypeDlg::IDD, [](CDialog& d) { d.PressButton(IDOK); });
             s.OnDialog(CCreateNewEntryDlg::IDD, logon("Added here", "x"));
         },
         [has](const std::string& text) { EXPECT_TRUE(has(text, "<Description>Added here</Description>")); }},
        {"edit", "Bank", "Chase", &CMainFrame::OnEditEntry,
         [logon](UiScript& s, const std::string&) { s.OnDialog(CCreateNewEntryDlg::IDD, logon("Chase", "p9")); },
         [has](const std::string& text) {
             EXPECT_TRUE(has(text, "<Password>p9</Password>"));
             EXPECT_FALSE(has(text, "<Password>p1</Password>"));
         }},
        {"rename", "Mail", "", &CMainFrame::OnEditCategory,
         [](UiScript& s, const std::string&) {
             s.OnDialog(CNewCategoryDlg::IDD, [](CDialog& d) {
                 d.SetDlgItemText(CNewCategoryDlg::IDC_NAME, QStringLiteral("Letters"));
                 d.PressButton(IDOK);
             });
         },
         [has](const std::string& text) {
             EXPECT_TRUE(has(text, "<Header>Letters</Header>"));
             EXPECT_FALSE(has(text, "<Header>Mail</Header>"));
         }},
        {"delete entry", "Bank", "Chase", &CMainFrame::OnDeleteItem,
         [](UiScript& s, const std::string&) {
             s.ExpectMessage(QStringLiteral("Delete the entry 'Chase' in 'Bank'?"), IDYES);
         },
         [has](const std::string& text) {
             EXPECT_FALSE(has(text, "Chase"));
             EXPECT_TRUE(has(text, "Amex"));
         }},
        {"delete category", "Mail", "", &CMainFrame::OnDeleteItem,
         [](UiScript& s, const std::string&) {
             s.ExpectMessage(QStringLiteral("Delete the category 'Mail' and all the entries it holds?"), IDYES);
         },
         [has](const std::string& text) {
             EXPECT_FALSE(has(text, "Mail"));
             EXPECT_TRUE(has(text, "Chase"));
         }},
        {"backup", "", "", &CMainFrame::OnBackupDatabase,
         [](UiScript& s, const std::string& backupPath) {
             s.OnDialog(CBackupDlg::IDD, [backupPath](CDialog& d) {
                 d.SetDlgItemText(CBackupDlg::IDC_BACKUP_PATH, QString::fromStdString(backupPath));
                 d.PressButton(IDOK);
             });
         },
         nullptr},
    };
}

const std::string kSyncedEntry = "<Entry>" + Entry("Synced", "From laptop") + "</Entry>";

// A sync tool brought one more entry: every command works on the file with it, keeps it, and
// says the vault was updated from the file.
TEST_F(OtherWritersTest, CommandsKeepAnEntryASyncToolAdded)
{
    for (const EditCommand& command : EditCommands()) {
        SCOPED_TRACE(command.name);
        ASSERT_TRUE(SaveDatabase(m_path, kPassword, SampleVault()));
        OpenWith(kPassword);
        m_frame->GetTreeView()->SelectItemByName(command.header, command.description);
        SyncToolWrites(m_path, SampleVault() + kSyncedEntry);

        const std::string backupPath = Path("backup.kvf");
        UiScript script;
        command.answer(script, backupPath);
        if (!command.expectApplied)
            script.ExpectMessage(QStringLiteral("Backup completed OK... "));
        (m_frame.get()->*command.run)();
        ExpectNoProblems(script);

        const std::string written = command.expectApplied ? FileText() : LoadDatabase(backupPath, kPassword);
        EXPECT_NE(written.find(kSyncedEntry), std::string::npos) << written;
        if (command.expectApplied)
            command.expectApplied(written);
        EXPECT_TRUE(Tree().contains(QStringLiteral("  From laptop"))) << Tree().join('|').toStdString();
        EXPECT_EQ(m_frame->GetMessageText(), CMainFrame::UpdatedFromFileMessage(m_path));
    }
}

// karvola-cli re-keyed the vault: no command writes anything; each says why and asks for the
// vault again, which then opens with the new password.
TEST_F(OtherWritersTest, CommandsWriteNothingOverAVaultRekeyedElsewhere)
{
    for (const EditCommand& command : EditCommands()) {
        SCOPED_TRACE(command.name);
        ASSERT_TRUE(SaveDatabase(m_path, kPassword, SampleVault()));
        OpenWith(kPassword);
        m_frame->GetTreeView()->SelectItemByName(command.header, command.description);
        CliRekeys(m_path);
        const std::string rekeyed = ReadBytes(m_path);
        const ino_t inode = InodeOf(m_path);

        const std::string backupPath = Path("backup-rekeyed.kvf");
        UiScript script;
        command.answer(script, backupPath);
        script.ExpectMessage(VaultNoLongerOpensMessage());
        script.OnDialog(CLoadDatabaseDlg::IDD, OpenHandler(kNewPassword));
        (m_frame.get()->*command.run)();
        ExpectNoProblems(script);

        EXPECT_EQ(ReadBytes(m_path), rekeyed);
        EXPECT_EQ(InodeOf(m_path), inode);
        EXPECT_FALSE(FileExists(backupPath));
        EXPECT_EQ(FileText(kNewPassword), SampleVault());
        EXPECT_EQ(m_frame->m_strVaultPassword, kNewPassword);
        EXPECT_TRUE(Tree().contains(QStringLiteral("  Chase")));
    }
}

// The entry to delete was removed elsewhere: there is nothing to delete, the user is told,
// and the tree shows the file as it is.
TEST_F(OtherWritersTest, DeletingWhatAnotherProgramRemovedDeletesNothing)
{
    m_frame->GetTreeView()->SelectItemByName("Bank", "Chase");
    const std::string withoutChase =
        VaultText({"<Header>Empty one</Header>", Entry("Mail", "Work"), Entry("Bank", "Amex"), Entry("Mail", "Home")});
    SyncToolWrites(m_path, withoutChase);
    const std::string synced = ReadBytes(m_path);

    UiScript script;
    script.ExpectMessage(QStringLiteral("Delete the entry 'Chase' in 'Bank'?"), IDYES);
    script.ExpectMessage(
        QStringLiteral("The selected entry is no longer in the database file; another program "
                       "changed or removed it. Nothing was deleted."));
    m_frame->OnDeleteItem();
    ExpectNoProblems(script);

    EXPECT_EQ(ReadBytes(m_path), synced);
    EXPECT_FALSE(Tree().contains(QStringLiteral("  Chase")));
    EXPECT_TRUE(Tree().contains(QStringLiteral("  Amex")));
    // The status line names the entry the other program's change took away.
    EXPECT_TRUE(m_frame->GetMessageText().contains(QStringLiteral("Chase"))) << m_frame->GetMessageText().toStdString();
}

// The window and a second writer that takes the same lock save the same vault 500 times each:
// every addition of either is in the final file.
TEST_F(OtherWritersTest, TwoWritersSavingAtOnceLoseNoAddition)
{
    constexpr int kSaves = 500;
    QProcess other;
    other.start(QStringLiteral(KARVOLA_SYNC_TOOL_PATH),
                {QStringLiteral("add-locked"), QString::fromStdString(m_path), QString::fromStdString(kPassword),
                 QStringLiteral("Tool"), QString::number(kSaves)});
    ASSERT_TRUE(other.waitForStarted());

    for (int i = 0; i < kSaves; ++i) {
        UiScript script;
        script.OnDialog(CNewCategoryDlg::IDD, [i](CDialog& d) {
            d.SetDlgItemText(CNewCategoryDlg::IDC_NAME, QStringLiteral("Window %1").arg(i));
            d.PressButton(IDOK);
        });
        m_frame->OnCreateNewCategory();
        ASSERT_TRUE(script.Problems().isEmpty()) << i << ": " << script.Problems().join('\n').toStdString();
    }
    ASSERT_TRUE(other.waitForFinished(300000));
    ASSERT_EQ(other.exitCode(), 0);

    const std::string text = FileText();
    ASSERT_TRUE(IsVaultText(text));
    for (int i = 0; i < kSaves; ++i) {
        const std::string index = std::to_string(i);
        ASSERT_NE(text.find("<Header>Window " + index + "</Header>"), std::string::npos) << "window " << i;
        ASSERT_NE(text.find("<Description>Tool " + index + "</Description>"), std::string::npos) << "tool " << i;
    }
}

// The file is replaced while the window is open and idle: the tree follows by itself, keeping
// the selection, and again after a second replacement. Re-keyed, it is asked for again.
TEST_F(OtherWritersTest, WatcherFollowsReplacementsOfTheFile)
{
    m_frame->show();
    m_frame->GetTreeView()->SelectItemByName("Bank", "Chase");
    constexpr int kGenerous = 10000;

    SyncToolWrites(m_path, SampleVault() + kSyncedEntry);
    QTRY_VERIFY_WITH_TIMEOUT(Tree().contains(QStringLiteral("  From laptop")), kGenerous);
    EXPECT_EQ(SelectedDescription(), "Chase");
    EXPECT_EQ(m_frame->GetMessageText(), CMainFrame::UpdatedFromFileMessage(m_path));

    SyncToolWrites(m_path, SampleVault() + kSyncedEntry + "<Entry>" + Entry("Synced", "Second") + "</Entry>");
    QTRY_VERIFY_WITH_TIMEOUT(Tree().contains(QStringLiteral("  Second")), kGenerous);
    EXPECT_EQ(SelectedDescription(), "Chase");

    const std::string beforeRekey = FileText();
    UiScript script;
    script.ExpectMessage(VaultNoLongerOpensMessage());
    script.OnDialog(CLoadDatabaseDlg::IDD, [](CDialog& d) { d.PressButton(IDCANCEL); });
    CliRekeys(m_path);
    QTRY_VERIFY_WITH_TIMEOUT(!m_frame->HasVaultPassword(), kGenerous);
    ExpectNoProblems(script);
    EXPECT_TRUE(Tree().isEmpty());
    EXPECT_EQ(FileText(kNewPassword), beforeRekey);
}

}  // namespace

namespace {

// karvola-cli adds an entry and rotates a password while the window is open and idle: the tree
// follows by itself, and the window's next edit keeps both changes.
TEST_F(OtherWritersTest, KarvolaCliChangesShowInTheWindowAndItsNextEditKeepsThem)
{
    m_frame->show();
    constexpr int kGenerous = 10000;
    const QString path = QString::fromStdString(m_path);
    ASSERT_EQ(RunProgram(QStringLiteral(KARVOLA_CLI_PATH),
                         {QStringLiteral("add"), path, QStringLiteral("--category"), QStringLiteral("mail"),
                          QStringLiteral("--description"), QStringLiteral("From script")},
                         kPassword + "\nscript-pw\n"),
              0);
    QTRY_VERIFY_WITH_TIMEOUT(Tree().contains(QStringLiteral("  From script")), kGenerous);

    ASSERT_EQ(RunProgram(QStringLiteral(KARVOLA_CLI_PATH),
                         {QStringLiteral("edit"), path, QStringLiteral("bank/chase"), QStringLiteral("--password")},
                         kPassword + "\nrotated\n"),
              0);
    const auto chasePassword = [this] {
        for (const std::string& record : m_frame->m_records) {
            if (GetTagValue(record, Tag::Description) == "Chase")
                return GetTagValue(record, Tag::Password);
        }
        return std::string();
    };
    QTRY_COMPARE_WITH_TIMEOUT(chasePassword(), std::string("rotated"), kGenerous);

    UiScript script;
    script.OnDialog(CNewCategoryDlg::IDD, [](CDialog& d) {
        d.SetDlgItemText(CNewCategoryDlg::IDC_NAME, QStringLiteral("From window"));
        d.PressButton(IDOK);
    });
    m_frame->OnCreateNewCategory();
    ExpectNoProblems(script);

    const std::string text = FileText();
    EXPECT_NE(text.find("<Header>Mail</Header><Description>From script</Description>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Password>script-pw</Password>"), std::string::npos);
    EXPECT_NE(text.find("<Password>rotated</Password>"), std::string::npos);
    EXPECT_NE(text.find("<PasswordOld>p1</PasswordOld>"), std::string::npos);
    EXPECT_NE(text.find("<Header>From window</Header>"), std::string::npos);
    EXPECT_TRUE(Tree().contains(QStringLiteral("From window")));
}

}  // namespace
