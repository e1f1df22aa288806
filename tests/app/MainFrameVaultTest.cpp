// Opening, creating and re-keying vaults through the main frame, and the tree it shows.

#include "AppTestSupport.h"
#include "FrameTestSupport.h"
#include "app/dialogs/LoadDatabaseDlg.h"
#include "app/dialogs/NewDatabaseDlg.h"
#include "app/dialogs/NewPasswordDlg.h"

#include "app/AppMessages.h"
#include "app/CategoryTreeModel.h"
#include "app/KarvolaDoc.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "app/Resources.h"
#include "core/Clock.h"
#include "core/RecordList.h"
#include "core/SettingsTable.h"
#include "core/VaultFile.h"
#include "core/VaultText.h"
#include "core/VaultTextEncoding.h"
#include "ui/Dialog.h"
#include "ui/UiScript.h"

#include <QApplication>
#include <QDir>

#include <functional>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

using namespace apptest;

namespace {

// The exact text of the wrong-password question; ExpectMessage compares against it, so a change of
// wording in the app must be made here too.
const QString kWrongPassword = QStringLiteral("Error, incorrect password. Would you like to try again?");
// Shown once a new vault has been written; the create tests expect it after the weak-password
// question has been answered Yes.
const QString kCreatedMessage = QStringLiteral(
    "Database created OK. It is VERY important you write down the password you just used and keep it "
    "somewhere safe. You can also print it out from the 'File/Print' menu.");

// Each test starts with a frame that NewStartedFrame has already brought up, with no vault open,
// and drives it through UiScript, which answers dialogs and message boxes with the handlers queued
// before the command runs.
class FrameVaultTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_frame = NewStartedFrame();
    }

    void TearDown() override
    {
        // Frees the frame and unpins the clock; the pin is set only by the expiry test and is
        // cleared so a fixed time cannot leak into the next test.
        m_frame.reset();
        Clock::Pin(std::nullopt);
    }

    // Queues one answer for a load dialog: it fills the path and password and presses OK. The
    // strings are captured by value because the handler runs later, inside OpenDatabase.
    static void AnswerLoad(UiScript& script, const std::string& path, const QString& password)
    {
        script.OnDialog(CLoadDatabaseDlg::IDD, [path, password](CDialog& d) {
            d.SetDlgItemText(CLoadDatabaseDlg::IDC_PATH, QString::fromStdString(path));
            d.SetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD, password);
            d.PressButton(IDOK);
        });
    }

    // Opens a vault with one scripted load dialog and returns what OpenDatabase returned; any
    // problem UiScript recorded fails the test here, with the problems as the message.
    bool Open(const std::string& path, const QString& password = QStringLiteral("secret"))
    {
        UiScript script;
        AnswerLoad(script, path, password);
        const bool opened = m_frame->OpenDatabase();
        EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
        return opened;
    }

    CCategoryTreeModel& Model() const { return *m_frame->GetTreeView()->Model(); }

    QStringList TreeTexts() const { return apptest::TreeTexts(*m_frame->GetTreeView()); }

    // GetSelectedIndex gives an index into m_records, negative when nothing is selected, which
    // yields an empty string; at() throws rather than reading past the end should the index not
    // match the records.
    std::string SelectedRecord() const
    {
        const int selected = m_frame->GetTreeView()->GetSelectedIndex();
        return selected < 0 ? std::string() : m_frame->m_records.at(static_cast<std::size_t>(selected));
    }

    std::unique_ptr<CMainFrame> m_frame;
};

// The records are out of order and Bank appears twice, so the open tests can check sorting and
// grouping; "Empty one" is a category record with no entries, and only Bank/Chase carries a user
// id and password.
std::string SampleVault()
{
    return VaultText({"<Header>Empty one</Header>",
                      Entry("Bank", "Chase", "<UserID>me</UserID><Password>p1</Password>"), Entry("Mail", "Work"),
                      Entry("Bank", "Amex"), Entry("Mail", "Home")});
}

TEST_F(FrameVaultTest, OpenShowsCategoriesAndEntriesSorted)
{
    const std::string path = MakeVault("sample.kvf", SampleVault());
    // The inode taken before opening lets the test tell whether the file was replaced on disk,
    // which comparing identical bytes alone would not show.
    const ino_t inode = InodeOf(path);
    ASSERT_TRUE(Open(path));

    // Children follow their category, indented by two spaces, and both levels are sorted: Amex
    // comes before Chase although Chase comes first in the file.
    EXPECT_EQ(TreeTexts(), QStringList({"Bank", "  Amex", "  Chase", "Empty one", "Mail", "  Home", "  Work"}));
    // Four entries, the empty category's record, and the two categories added in memory.
    EXPECT_EQ(m_frame->m_records.size(), 7u);
    EXPECT_EQ(m_frame->m_strVaultPath, path);
    EXPECT_EQ(m_frame->m_strVaultPassword, "secret");
    EXPECT_EQ(m_frame->GetMessageText(), QStringLiteral("  Loaded database file 'sample.kvf'..."));
    // Opening never writes the vault when nothing needs it.
    EXPECT_EQ(InodeOf(path), inode);
}

// Wrong password answered Yes: the load dialog is shown a second time, so two answers are queued
// and used in order, the wrong one first.
TEST_F(FrameVaultTest, WrongPasswordThenYesAsksAgainAndOpens)
{
    const std::string path = MakeVault("v.kvf", SampleVault());
    UiScript script;
    AnswerLoad(script, path, QStringLiteral("wrong"));
    script.ExpectMessage(kWrongPassword, IDYES);
    AnswerLoad(script, path, QStringLiteral("secret"));

    EXPECT_TRUE(m_frame->OpenDatabase());
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    // Only the one question was raised, and it offered Yes and No.
    EXPECT_EQ(script.Messages().size(), 1u);
    EXPECT_EQ(script.Messages()[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(m_frame->m_strVaultPassword, "secret");
    // Three top-level rows: Bank, Empty one and Mail.
    EXPECT_EQ(Model().rowCount(), 3);
}

// A failed attempt on another file must leave the open vault exactly as it was: path, password,
// tree, selection, the last-path setting and the status text.
TEST_F(FrameVaultTest, WrongPasswordThenNoKeepsTheVaultThatWasOpen)
{
    const std::string path = MakeVault("v.kvf", SampleVault());
    const std::string other = MakeVault("other.kvf", VaultText({Entry("Other", "Entry")}));
    ASSERT_TRUE(Open(path));
    // A selection made before the failed open, so the test can check that it survives.
    m_frame->GetTreeView()->SelectItemByName("Bank", "Chase");
    const QStringList shown = TreeTexts();
    ASSERT_EQ(ReadSettingString(Setting::LastDataPath), path);

    UiScript script;
    AnswerLoad(script, other, QStringLiteral("wrong"));
    script.ExpectMessage(kWrongPassword, IDNO);
    EXPECT_FALSE(m_frame->OpenDatabase());
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    EXPECT_EQ(m_frame->m_strVaultPath, path);
    EXPECT_EQ(m_frame->m_strVaultPassword, "secret");
    EXPECT_EQ(TreeTexts(), shown);
    EXPECT_EQ(GetTagValue(SelectedRecord(), Tag::Description), "Chase");
    EXPECT_EQ(ReadSettingString(Setting::LastDataPath), path);
    EXPECT_EQ(m_frame->GetMessageText(), QStringLiteral("  Loaded database file 'v.kvf'..."));
}

TEST_F(FrameVaultTest, WrongPasswordThenNoWithNoVaultOpenLeavesNoneAndAStatusThatSaysSo)
{
    const std::string path = MakeVault("v.kvf", SampleVault());
    ASSERT_TRUE(Open(path));
    // ClearPasswords drops the held password while the tree is still filled, so this checks what a
    // failed open does when no vault password is held.
    m_frame->ClearPasswords();
    ASSERT_FALSE(m_frame->HasVaultPassword());

    UiScript script;
    AnswerLoad(script, path, QStringLiteral("wrong"));
    script.ExpectMessage(kWrongPassword, IDNO);
    EXPECT_FALSE(m_frame->OpenDatabase());
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    EXPECT_TRUE(m_frame->m_strVaultPassword.empty());
    EXPECT_EQ(Model().rowCount(), 0);
    EXPECT_TRUE(m_frame->GetDocument()->m_strRecord.empty());
    // The records (passwords among them) went with the tree.
    EXPECT_TRUE(m_frame->m_records.empty());
    // The status goes back to the idle text instead of naming the vault that was shown.
    EXPECT_EQ(m_frame->GetMessageText(), QStringLiteral("Ready"));
}

// Cancel on the load dialog returns false and touches neither password, path, tree nor records.
TEST_F(FrameVaultTest, CancelKeepsTheOpenVault)
{
    const std::string path = MakeVault("v.kvf", SampleVault());
    ASSERT_TRUE(Open(path));
    const QStringList shown = TreeTexts();
    const std::vector<std::string> records = m_frame->m_records;

    UiScript script;
    script.OnDialog(CLoadDatabaseDlg::IDD, [](CDialog& d) { d.PressButton(IDCANCEL); });
    EXPECT_FALSE(m_frame->OpenDatabase());
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    EXPECT_EQ(m_frame->m_strVaultPassword, "secret");
    EXPECT_EQ(TreeTexts(), shown);
    EXPECT_EQ(m_frame->m_records, records);
    EXPECT_EQ(m_frame->m_strVaultPath, path);
}

// A readable file whose content is no vault: the user is told so, and the load dialog is shown
// again with the open vault's path filled in.
TEST_F(FrameVaultTest, OpeningAFileThatIsNoVaultKeepsTheOpenVaultAndSaysSo)
{
    const std::string path = MakeVault("v.kvf", SampleVault());
    const std::string text = Path("notes.txt");
    ASSERT_TRUE(WriteBytes(QString::fromStdString(text), "shopping list: milk, bread\n"));
    ASSERT_TRUE(Open(path));
    const QStringList shown = TreeTexts();

    UiScript script;
    AnswerLoad(script, text, QStringLiteral("secret"));
    script.ExpectMessage(QStringLiteral("Error, the file %1 is not a Karvola database. Nothing was opened.")
                             .arg(QString::fromStdString(text)));
    // The load dialog comes back, offering the vault that is open.
    script.OnDialog(CLoadDatabaseDlg::IDD, [&](CDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(CLoadDatabaseDlg::IDC_PATH), QString::fromStdString(path));
        d.PressButton(IDCANCEL);
    });
    EXPECT_FALSE(m_frame->OpenDatabase());
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    // Exactly two load dialogs ran: the first answered, the second cancelled.
    EXPECT_EQ(script.DialogsRun(), (std::vector<int>{CLoadDatabaseDlg::IDD, CLoadDatabaseDlg::IDD}));
    EXPECT_EQ(m_frame->m_strVaultPath, path);
    EXPECT_EQ(m_frame->m_strVaultPassword, "secret");
    EXPECT_EQ(TreeTexts(), shown);
    EXPECT_EQ(ReadSettingString(Setting::LastDataPath), path);
}

// Input that is no vault: the open command says the password is wrong, or that the file is no
// vault at all where its length shows it, and when the user gives up nothing on disk has changed.
struct BadInput {
    // Used as the test name and in failure output, so it must be unique and a valid identifier.
    const char* name;
    // Makes the thing at path; returns false when this case cannot be set up here.
    std::function<bool(const std::string& path)> make;
    const char* password;
    // True where the file's length alone shows it is no vault; the test then expects the
    // not-a-vault message and cancels the load dialog that follows, instead of answering the
    // wrong-password question with No.
    bool plainlyNoVault = false;
};

// Lets GoogleTest print a case by its name rather than as raw bytes.
void PrintTo(const BadInput& c, std::ostream* out)
{
    *out << c.name;
}

class BadInputTest : public FrameVaultTest, public ::testing::WithParamInterface<BadInput> {};

// Builds real vault bytes by saving SampleVault under the password "secret" in a temporary folder,
// which is removed when dir goes out of scope; only the returned bytes outlive it.
std::string ValidVaultBytes()
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("v.kvf")).toStdString();
    SaveDatabase(path, "secret", SampleVault());
    return ReadBytes(QString::fromStdString(path));
}

// Maps each entry name to its content, or to "<other>" for anything that is not a readable regular
// file, so folders, fifos and unreadable files are compared by name only.
std::map<QString, std::string> FolderSnapshot(const QString& folder)
{
    std::map<QString, std::string> snapshot;
    // System is included so that special files such as a fifo are listed as well.
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        snapshot[info.fileName()] =
            info.isFile() && info.isReadable() ? ReadBytes(info.filePath()) : std::string("<other>");
    }
    return snapshot;
}

TEST_P(BadInputTest, SaysThePasswordIsWrongAndChangesNothing)
{
    const BadInput& c = GetParam();
    // The input always has a vault-like name, so only its content decides what the open command
    // says.
    const std::string path = Path("input.kvf");
    // make returns false when it cannot build the case, such as an unreadable file when running as
    // root, and the case is skipped rather than failed.
    if (!c.make(path))
        GTEST_SKIP() << "cannot set up this case here (running as root?)";
    // Taken after the input exists, so the final comparison shows that the failed open wrote,
    // removed or renamed nothing in the folder.
    const auto before = FolderSnapshot(Dir());

    UiScript script;
    AnswerLoad(script, path, QString::fromLatin1(c.password));
    if (c.plainlyNoVault) {
        script.ExpectMessage(QStringLiteral("Error, the file %1 is not a Karvola database. Nothing was opened.")
                                 .arg(QString::fromStdString(path)));
        script.OnDialog(CLoadDatabaseDlg::IDD, [](CDialog& d) { d.PressButton(IDCANCEL); });
    } else {
        script.ExpectMessage(kWrongPassword, IDNO);
    }
    EXPECT_FALSE(m_frame->OpenDatabase());
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    // No vault was open before the attempt, and none is held or shown after it.
    EXPECT_TRUE(m_frame->m_strVaultPassword.empty());
    EXPECT_EQ(Model().rowCount(), 0);
    ::chmod(path.c_str(), 0600);
    EXPECT_EQ(FolderSnapshot(Dir()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputTest,
    ::testing::Values(
        BadInput{"Folder", [](const std::string& path) { return QDir().mkpath(QString::fromStdString(path)); },
                 "secret"},
        BadInput{"UnreadableFile",
                 [](const std::string& path) {
                     // The access check makes the case skip where chmod 0 does not stop reading,
                     // as it does not for root.
                     return WriteBytes(QString::fromStdString(path), ValidVaultBytes()) &&
                            ::chmod(path.c_str(), 0) == 0 && ::access(path.c_str(), R_OK) != 0;
                 },
                 "secret"},
        BadInput{"RandomBytes",
                 [](const std::string& path) {
                     // A fixed seed makes the 256 bytes the same on every run; each byte takes the
                     // low eight bits of one generator output.
                     std::mt19937 random(7);
                     std::string bytes(256, '\0');
                     for (char& byte : bytes)
                         byte = static_cast<char>(random() & 0xFF);
                     return WriteBytes(QString::fromStdString(path), bytes);
                 },
                 "secret"},
        BadInput{"TruncatedVault",
                 [](const std::string& path) {
                     const std::string bytes = ValidVaultBytes();
                     // Dropping the last seven bytes of a real vault leaves a length that already
                     // shows the file is no vault.
                     return WriteBytes(QString::fromStdString(path), bytes.substr(0, bytes.size() - 7));
                 },
                 "secret", true},
        BadInput{"EmptyFile", [](const std::string& path) { return WriteBytes(QString::fromStdString(path), {}); },
                 "secret", true},
        BadInput{"PlainText",
                 [](const std::string& path) { return WriteBytes(QString::fromStdString(path), "Dear Ann,\n"); },
                 "secret", true},
        BadInput{"Fifo", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }, "secret"},
        BadInput{"WrongPassword",
                 [](const std::string& path) { return WriteBytes(QString::fromStdString(path), ValidVaultBytes()); },
                 "Secret"}),
    [](const ::testing::TestParamInfo<BadInput>& testInfo) { return std::string(testInfo.param.name); });

// The parameter says whether the default-categories box is ticked when the vault is created.
class CreateTest : public FrameVaultTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CreateTest, CreatesTheVaultAndOpensIt)
{
    const bool withCategories = GetParam();
    const std::string path = Path("new.kvf");
    UiScript script;
    // Both password fields match; "pw" raises the weak-password question, which is answered Yes
    // below so creation goes on.
    script.OnDialog(CNewDatabaseDlg::IDD, [&](CDialog& d) {
        d.SetDlgItemText(CNewDatabaseDlg::IDC_PATH, QString::fromStdString(path));
        d.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD, QStringLiteral("pw"));
        d.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD_AGAIN, QStringLiteral("pw"));
        d.CheckDlgButton(CNewDatabaseDlg::IDC_DEFAULT_CATEGORIES, withCategories);
        d.PressButton(IDOK);
    });
    script.ExpectMessage(apptest::WeakVaultPasswordQuestion("pw", path), IDYES);
    script.ExpectMessage(kCreatedMessage);
    m_frame->CreateNewDatabase();

    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    // A new vault is strong: its text is the revision with record ids, the same records.
    EXPECT_EQ(BuildRecordList(LoadDatabase(path, "pw")).records.size(),
              BuildRecordList(MakeNewVaultText(withCategories)).records.size());
    // The new vault's text is stored as UTF-8.
    EXPECT_EQ(VaultTextEncodingOf(LoadDatabase(path, "pw")), VaultTextEncoding::Utf8);
    EXPECT_EQ(m_frame->m_strVaultPath, path);
    EXPECT_EQ(m_frame->m_strVaultPassword, "pw");
    EXPECT_EQ(ReadSettingString(Setting::LastDataPath), path);
    // With the box ticked the tree shows three categories and no entries; unticked, an empty tree.
    EXPECT_EQ(TreeTexts(),
              withCategories ? QStringList({"Credit Cards", "Email accounts", "Web sites"}) : QStringList());
    EXPECT_EQ(m_frame->GetMessageText(), QStringLiteral("  Loaded database file 'new.kvf'..."));
}

INSTANTIATE_TEST_SUITE_P(DefaultCategories, CreateTest, ::testing::Bool());

// Cancelling the create dialog leaves the open vault, its password and the tree untouched.
TEST_F(FrameVaultTest, CancelledCreateChangesNothing)
{
    const std::string path = MakeVault("v.kvf", SampleVault());
    ASSERT_TRUE(Open(path));
    const QStringList shown = TreeTexts();

    UiScript script;
    script.OnDialog(CNewDatabaseDlg::IDD, [](CDialog& d) { d.PressButton(IDCANCEL); });
    m_frame->CreateNewDatabase();
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    EXPECT_EQ(m_frame->m_strVaultPassword, "secret");
    EXPECT_EQ(m_frame->m_strVaultPath, path);
    EXPECT_EQ(TreeTexts(), shown);
}

TEST_F(FrameVaultTest, ChangePasswordRekeysTheFileAndTheHeldPassword)
{
    const std::string path = MakeVault("v.kvf", SampleVault());
    ASSERT_TRUE(Open(path));

    UiScript script;
    script.OnDialog(CNewPasswordDlg::IDD, [](CDialog& d) {
        d.SetDlgItemText(CNewPasswordDlg::IDC_OLD_PASSWORD, QStringLiteral("secret"));
        d.SetDlgItemText(CNewPasswordDlg::IDC_NEW_PASSWORD, QStringLiteral("fresh"));
        d.SetDlgItemText(CNewPasswordDlg::IDC_NEW_PASSWORD_AGAIN, QStringLiteral("fresh"));
        d.PressButton(IDOK);
    });
    script.ExpectMessage(apptest::WeakVaultPasswordQuestion("fresh", path), IDYES);
    script.ExpectMessage(QStringLiteral("New password saved OK"));
    // Runs the command through the router, as a menu would; Execute returns true when the command
    // was handled.
    EXPECT_TRUE(m_frame->Router().Execute(ID_CHANGE_VAULT_PASSWORD));
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    EXPECT_EQ(m_frame->m_strVaultPassword, "fresh");
    // After re-keying the decrypted text is unchanged, and the old password no longer yields vault
    // text.
    EXPECT_EQ(LoadDatabase(path, "fresh"), SampleVault());
    EXPECT_FALSE(IsVaultText(LoadDatabase(path, "secret")));
}

// With no password held, the old password typed into the dialog is still accepted and the file is
// re-keyed, but the frame goes on holding none.
TEST_F(FrameVaultTest, ChangePasswordWithNoVaultOpenKeepsNoPassword)
{
    const std::string path = MakeVault("v.kvf", SampleVault());
    ASSERT_TRUE(Open(path));
    m_frame->ClearPasswords();
    ASSERT_TRUE(m_frame->m_strVaultPassword.empty());

    UiScript script;
    script.OnDialog(CNewPasswordDlg::IDD, [](CDialog& d) {
        d.SetDlgItemText(CNewPasswordDlg::IDC_OLD_PASSWORD, QStringLiteral("secret"));
        d.SetDlgItemText(CNewPasswordDlg::IDC_NEW_PASSWORD, QStringLiteral("fresh"));
        d.SetDlgItemText(CNewPasswordDlg::IDC_NEW_PASSWORD_AGAIN, QStringLiteral("fresh"));
        d.PressButton(IDOK);
    });
    script.ExpectMessage(apptest::WeakVaultPasswordQuestion("fresh", path), IDYES);
    script.ExpectMessage(QStringLiteral("New password saved OK"));
    m_frame->OnChangeVaultPassword();
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    EXPECT_TRUE(m_frame->m_strVaultPassword.empty());
    EXPECT_TRUE(IsVaultText(LoadDatabase(path, "fresh")));
}

// However a vault dialog ends, the main window is active afterwards and the tree has the
// keyboard focus, so arrow keys and shortcuts work without a click.
TEST_F(FrameVaultTest, TreeHasTheFocusAfterEveryVaultDialog)
{
    const std::string path = MakeVault("v.kvf", SampleVault());
    const std::string created = Path("new.kvf");
    // Raw pointer for the command lambdas; m_frame outlives the whole loop, so the pointer stays
    // valid.
    CMainFrame* frame = m_frame.get();
    // Makes an answer that cancels whichever dialog carries the given id.
    const auto cancel = [](int dialog) {
        return [dialog](UiScript& s) { s.OnDialog(dialog, [](CDialog& d) { d.PressButton(IDCANCEL); }); };
    };
    struct Case {
        const char* name;
        std::function<void(UiScript&)> answer;
        std::function<void()> command;
    };
    // Each case runs once, in this order, so "create" writes new.kvf only once and "open" finds
    // the sample vault.
    const Case cases[] = {
        {"open", [&](UiScript& s) { AnswerLoad(s, path, QStringLiteral("secret")); },
         [frame] { frame->OpenDatabase(); }},
        {"change password, cancelled", cancel(197), [frame] { frame->OnChangeVaultPassword(); }},
        {"backup, cancelled", cancel(154), [frame] { frame->OnBackupDatabase(); }},
        {"restore, cancelled", cancel(155), [frame] { frame->OnRestoreDatabase(); }},
        {"open, cancelled", cancel(130), [frame] { frame->OpenDatabase(); }},
        {"create, cancelled", cancel(134), [frame] { frame->CreateNewDatabase(); }},
        {"create",
         [&](UiScript& s) {
             // Fills the create dialog by raw control ids and leaves the default-categories box as
             // it is.
             s.OnDialog(134, [&](CDialog& d) {
                 d.SetDlgItemText(1005, QString::fromStdString(created));
                 d.SetDlgItemText(1008, QStringLiteral("pw"));
                 d.SetDlgItemText(1009, QStringLiteral("pw"));
                 d.PressButton(IDOK);
             });
             s.ExpectMessage(apptest::WeakVaultPasswordQuestion("pw", created), IDYES);
             s.ExpectMessage(kCreatedMessage);
         },
         [frame] { frame->CreateNewDatabase(); }},
    };
    // The frame is shown so it can become the active window at all.
    m_frame->resize(800, 600);
    m_frame->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Where the focus went while the dialog was up.
        QWidget other;
        other.show();
        other.activateWindow();
        // Pump lets the window system deliver the activation before the check reads it.
        Pump();
        ASSERT_EQ(QApplication::activeWindow(), &other);

        UiScript script;
        c.answer(script);
        c.command();
        ExpectNoProblems(script);
        Pump();
        // Both the window and the tree inside it must be back in charge: activation alone would
        // not give the tree the keys.
        EXPECT_EQ(QApplication::activeWindow(), m_frame.get());
        EXPECT_TRUE(m_frame->GetTreeView()->hasFocus());
    }

    // A hidden window stays hidden.
    m_frame->hide();
    // After the frame is hidden, a cancelled open must not show it again.
    UiScript script;
    cancel(130)(script);
    m_frame->OpenDatabase();
    ExpectNoProblems(script);
    Pump();
    EXPECT_FALSE(m_frame->isVisible());
}

TEST_F(FrameVaultTest, CategoryRecordBeforeItsEntryIsSavedAwayOnce)
{
    // The category record comes before its own entry in the file.
    const std::string text = VaultText({"<Header>Web sites</Header>", Entry("Web sites", "Forum")});
    const std::string path = MakeVault("v.kvf", text);
    const std::string before = ReadBytes(QString::fromStdString(path));

    ASSERT_TRUE(Open(path));
    // The bytes changed: opening saved the vault once, and the saved text holds only the entry.
    EXPECT_NE(ReadBytes(QString::fromStdString(path)), before);
    EXPECT_EQ(LoadDatabase(path, "secret"), VaultText({Entry("Web sites", "Forum")}));
    EXPECT_EQ(TreeTexts(), QStringList({"Web sites", "  Forum"}));
    // The category lives on in memory, after the sorted records.
    ASSERT_EQ(m_frame->m_records.size(), 2u);
    EXPECT_EQ(m_frame->m_records[1], "<Header>Web sites</Header>");

    // Opened again, the vault needs no more saving.
    const ino_t saved = InodeOf(path);
    const std::string savedBytes = ReadBytes(QString::fromStdString(path));
    ASSERT_TRUE(Open(path));
    EXPECT_EQ(InodeOf(path), saved);
    EXPECT_EQ(ReadBytes(QString::fromStdString(path)), savedBytes);
}

TEST_F(FrameVaultTest, NewVaultIsNotWrittenWhenOpened)
{
    // A vault holding exactly the text a new vault gets is opened as it is, with no rewrite.
    const std::string path = MakeVault("v.kvf", MakeNewVaultText(true));
    const ino_t inode = InodeOf(path);
    const std::string bytes = ReadBytes(QString::fromStdString(path));

    ASSERT_TRUE(Open(path));
    EXPECT_EQ(TreeTexts(), QStringList({"Credit Cards", "Email accounts", "Web sites"}));
    EXPECT_EQ(m_frame->m_records.size(), 3u);
    EXPECT_EQ(InodeOf(path), inode);
    EXPECT_EQ(ReadBytes(QString::fromStdString(path)), bytes);
}

TEST_F(FrameVaultTest, CategoriesDifferingInCaseShareOneRoot)
{
    // Two category names that differ only in case.
    const std::string path = MakeVault("v.kvf", VaultText({Entry("Email", "Work"), Entry("EMAIL", "Home")}));
    ASSERT_TRUE(Open(path));
    ASSERT_EQ(Model().rowCount(), 1);
    EXPECT_EQ(Model().rowCount(Model().index(0, 0)), 2);
}

TEST_F(FrameVaultTest, ExpiredEntriesMarkThemselvesAndTheirCategory)
{
    // Pins the clock 50 times 365 days after its epoch, so the expiry below is long past and the
    // result does not depend on today's date.
    Clock::Pin(Clock::TimePoint{} + std::chrono::hours(24 * 365 * 50));
    // The expired-passwords notice is not what this test looks at.
    WriteSettingDword(Setting::DontShowExpireDlg, 1);
    // 1 January 1970 in file time: long past.
    const std::string expired = "<Expires>116444736000000000</Expires>";
    const std::string path =
        MakeVault("v.kvf", VaultText({Entry("Bank", "Old", expired), Entry("Bank", "New"), Entry("Mail", "Home")}));
    ASSERT_TRUE(Open(path));

    const CCategoryTreeModel& model = Model();
    const QModelIndex bank = model.index(0, 0);
    const QModelIndex mail = model.index(1, 0);
    // One expired entry is enough to give its category the expired image; entries sort by
    // description, so New is row 0 and Old row 1.
    EXPECT_EQ(model.ImageOf(bank), kImageCategoryExpired);
    EXPECT_EQ(model.ImageOf(model.index(0, 0, bank)), kImageEntry);         // New
    EXPECT_EQ(model.ImageOf(model.index(1, 0, bank)), kImageEntryExpired);  // Old
    EXPECT_EQ(model.ImageOf(mail), kImageCategory);
    EXPECT_EQ(model.ImageOf(model.index(0, 0, mail)), kImageEntry);
}

TEST_F(FrameVaultTest, SelectionFollowsTheRecordAcrossRebuildsAndOpens)
{
    const std::string path = MakeVault("v.kvf", SampleVault());
    ASSERT_TRUE(Open(path));
    m_frame->GetTreeView()->SelectItemByName("Bank", "Chase");
    ASSERT_EQ(GetTagValue(SelectedRecord(), Tag::Description), "Chase");

    // Writes the selected entry's category and description to the settings; opening a vault
    // restores the selection from them.
    m_frame->SaveLastSelection();
    EXPECT_EQ(ReadSettingString(Setting::LastHeader), "Bank");
    EXPECT_EQ(ReadSettingString(Setting::LastDescription), "Chase");

    // A save with rebuild re-sorts the records; the same entry is selected again.
    ASSERT_TRUE(m_frame->SaveRecords(true));
    EXPECT_EQ(GetTagValue(SelectedRecord(), Tag::Description), "Chase");
    // The document holds the selected record and knows it is an entry, not a category.
    EXPECT_EQ(m_frame->GetDocument()->m_strRecord, SelectedRecord());
    EXPECT_FALSE(m_frame->GetDocument()->m_bIsCategory);

    // Reopening finds the entry again by the stored names.
    ASSERT_TRUE(Open(path));
    EXPECT_EQ(GetTagValue(SelectedRecord(), Tag::Description), "Chase");

    // The category name must match exactly; where the last selection is not found, the
    // vault opens with its first entry selected, so the detail pane shows an entry at once.
    WriteSettingString(Setting::LastHeader, "BANK");
    ASSERT_TRUE(Open(path));
    // Amex is the first entry after sorting, so it is chosen when the stored category is not
    // found.
    EXPECT_EQ(GetTagValue(SelectedRecord(), Tag::Description), "Amex");
    EXPECT_EQ(m_frame->GetDocument()->m_strRecord, SelectedRecord());

    // Nothing selected: both settings are emptied.
    m_frame->GetTreeView()->selectionModel()->clear();
    // With the selection cleared, the stored names are overwritten with empty strings rather than
    // left as they were.
    m_frame->SaveLastSelection();
    EXPECT_EQ(ReadSettingString(Setting::LastHeader), "");
    EXPECT_EQ(ReadSettingString(Setting::LastDescription), "");
}

// Selecting updates the document: a category gives its header record with m_bIsCategory set, an
// entry gives its own record with it cleared.
TEST_F(FrameVaultTest, SelectingAnItemShowsItsRecord)
{
    const std::string path = MakeVault("v.kvf", SampleVault());
    ASSERT_TRUE(Open(path));
    CLeftView* tree = m_frame->GetTreeView();
    const CKarvolaDoc* doc = m_frame->GetDocument();

    // An empty description selects the category itself.
    tree->SelectItemByName("Mail", "");
    EXPECT_TRUE(doc->m_bIsCategory);
    EXPECT_EQ(doc->m_strRecord, "<Header>Mail</Header>");

    tree->SelectItemByName("Mail", "Work");
    EXPECT_FALSE(doc->m_bIsCategory);
    EXPECT_EQ(doc->m_strRecord, Entry("Mail", "Work"));
}

// One selection request and the item it is expected to select.
struct SelectCase {
    const char* name;
    const char* header;
    const char* description;
    const char* expected;  // text of the selected item, null: nothing selected
};

void PrintTo(const SelectCase& c, std::ostream* out)
{
    *out << c.name;
}

class SelectByNameTest : public FrameVaultTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(SelectByNameTest, SelectsByExactNames)
{
    const SelectCase& c = GetParam();
    // The vault mixes an entry without a category, a category with no entries and an entry whose
    // description equals a category name, so each search rule has something to find or to miss.
    const std::string path = MakeVault("v.kvf", VaultText({Entry("Bank", "Chase"), Entry("", "Loose"),
                                                           "<Header>Alone</Header>", Entry("Mail", "Bank")}));
    ASSERT_TRUE(Open(path));
    CLeftView* tree = m_frame->GetTreeView();
    tree->selectionModel()->clear();  // the vault opened with its first entry selected
    tree->SelectItemByName(c.header, c.description);
    const QModelIndexList selected = tree->selectionModel()->selectedIndexes();
    if (!c.expected) {
        EXPECT_TRUE(selected.isEmpty());
        return;
    }
    // Exactly one item is selected, and it is compared by its shown text.
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().data().toString(), QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectByNameTest,
                         ::testing::Values(SelectCase{"EntryInCategory", "Bank", "Chase", "Chase"},
                                           SelectCase{"CategoryAlone", "Alone", "", "Alone"},
                                           SelectCase{"UnknownEntryLeavesCategory", "Bank", "Nothing", "Bank"},
                                           SelectCase{"CategoryCaseCounts", "bank", "", nullptr},
                                           SelectCase{"EntryCaseCounts", "Bank", "chase", "Bank"},
                                           // With an empty category name: the entry without a category, else
                                           // the root item of that name.
                                           SelectCase{"EmptyCategorySearchesRoots", "", "Alone", "Alone"},
                                           SelectCase{"EmptyCategoryFindsTheEntryWithoutOne", "", "Loose", "Loose"},
                                           SelectCase{"EmptyCategoryFindsNoOtherEntry", "", "Chase", nullptr},
                                           // An unknown category: the root items are searched for the description.
                                           SelectCase{"UnknownCategorySearchesRoots", "Nope", "Bank", "Bank"}),
                         [](const ::testing::TestParamInfo<SelectCase>& testInfo) {
                             return std::string(testInfo.param.name);
                         });

}  // namespace
