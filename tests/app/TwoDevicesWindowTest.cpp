// One vault on two devices, as the window sees it: conflict copies that sync tools leave beside
// the open vault are merged (or kept and named), File > Merge Database... merges a file the user
// chooses, a reload that takes away the selected entry names it, and text of every language
// goes from the editor into the vault and back.

#include "AppTestSupport.h"
#include "FrameTestSupport.h"
#include "app/ConflictCopyNotices.h"
#include "app/EntryReloadNotice.h"
#include "app/MainFrame.h"
#include "app/Resources.h"
#include "app/dialogs/ChooseNewEntryTypeDlg.h"
#include "app/dialogs/CreateNewEntryDlg.h"
#include "app/dialogs/LoadDatabaseDlg.h"
#include "app/dialogs/MergeDlg.h"
#include "core/ConflictCopies.h"
#include "core/VaultFile.h"
#include "core/VaultFormat2.h"
#include "core/VaultMerge.h"
#include "core/VaultRevision.h"
#include "core/VaultText.h"
#include "ui/Dialog.h"
#include "ui/UiScript.h"
#include "ui/UiText.h"

#include <QFile>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace apptest;

namespace {

// Cost figures for every key this file derives: a first figure of 1 and the memory at
// kMinKdfMemoryKiB, so writing each vault stays cheap.
constexpr KdfFigures kSmall{1, kMinKdfMemoryKiB};

// Builds the text of one entry from its header, description and password, with the other tags
// fixed: user id "me", no URL, notes or expiry. The arguments go in unescaped, so they must hold
// no markup of their own.
std::string Entry(const std::string& header, const std::string& description, const std::string& password)
{
    return "<Entry><Header>" + header + "</Header><Description>" + description +
           "</Description><CreditCard>FALSE</CreditCard><UserID>me</UserID><Password>" + password +
           "</Password><URL></URL><Notes></Notes><Expires></Expires><LockDownBrowser>FALSE</LockDownBrowser>"
           "<PasswordOld></PasswordOld></Entry>";
}

// Each test starts with a fresh frame from NewStartedFrame after the base set-up, and no vault is
// open until the test calls Open.
class TwoDevicesWindowTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_frame = NewStartedFrame();
    }
    // Destroys the frame at the end of each test, so no window outlives its test.
    void TearDown() override { m_frame.reset(); }

    // Writes text as a Format2 vault under password, with a key derived at kSmall cost. A failed
    // write counts as a test failure, but the path is still returned so a caller can write and
    // name a file in one step.
    std::string WriteStrongVault(const std::string& path, const std::string& text,
                                 const std::string& password = "secret")
    {
        std::unique_ptr<VaultKey> key = NewVaultKey(password, kSmall);
        EXPECT_TRUE(WriteVaultFile(path, password, text, VaultFormat::Format2, key).IsOk());
        return path;
    }

    // Opens path through the load dialog with the password fixed at "secret", so only vaults
    // written under WriteStrongVault's default password open here. A failed OpenDatabase ends only
    // this helper, not the test that called it.
    void Open(const std::string& path)
    {
        UiScript script;
        script.OnDialog(CLoadDatabaseDlg::IDD, [path](CDialog& d) {
            d.SetDlgItemText(CLoadDatabaseDlg::IDC_PATH, QString::fromStdString(path));
            d.SetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD, QStringLiteral("secret"));
            d.PressButton(IDOK);
        });
        ASSERT_TRUE(m_frame->OpenDatabase());
        ExpectNoProblems(script);
    }

    // Looks only at the records the frame holds in memory, not at the file. An entry counts only
    // when both its description and its password match.
    bool HoldsEntry(const std::string& description, const std::string& password) const
    {
        for (const std::string& record : m_frame->m_records) {
            if (GetTagValue(record, Tag::Description) == description && GetTagValue(record, Tag::Password) == password)
                return true;
        }
        return false;
    }

    std::unique_ptr<CMainFrame> m_frame;
};

// The vault as both devices had it, then each side's version after its own change.
const std::string kBase = "<Version>1.2</Version>" + Entry("Web sites", "Mail", "base");
// The other side adds exactly one entry to kBase, so a merge shows up as "Added elsewhere" beside
// the unchanged "Mail".
const std::string kTheirs = kBase + Entry("Web sites", "Added elsewhere", "theirs");

TEST_F(TwoDevicesWindowTest, AConflictCopyThatOpensIsMergedNamedAndRemoved)
{
    const std::string vault = WriteStrongVault(Path("Passwords.kvf"), kBase);
    Open(vault);
    // Written after Open and under the same default password, so the frame can open it. The frame
    // finds it only when MergeConflictCopies looks, and its name follows a sync tool's conflict
    // pattern.
    const std::string copy = WriteStrongVault(Path("Passwords.sync-conflict-20261218-101500-ABCDEFG.kvf"), kTheirs);

    // Made before the call, so it gathers every message that MergeConflictCopies shows.
    UiScript script;
    m_frame->MergeConflictCopies();
    ASSERT_EQ(script.MessageTexts().size(), 1);
    const QString message = script.MessageTexts().front();
    EXPECT_TRUE(message.contains(QStringLiteral("Passwords.sync-conflict-20261218-101500-ABCDEFG.kvf")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Added elsewhere"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("theirs")));  // never a password
    // A merged copy is deleted once its entries are in the open vault.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(copy)));
    EXPECT_TRUE(HoldsEntry("Added elsewhere", "theirs"));
    EXPECT_TRUE(HoldsEntry("Mail", "base"));
    // The file holds the merge too.
    std::string text;
    std::unique_ptr<VaultKey> key;
    // Reading the file back with the vault's own password shows that the merge was saved, not only
    // held in memory.
    ASSERT_TRUE(ReadVaultFile(vault, "secret", text, key).IsRead());
    EXPECT_NE(text.find("Added elsewhere"), std::string::npos);

    // Looked at again: nothing left, nothing said.
    m_frame->MergeConflictCopies();
    EXPECT_EQ(script.MessageTexts().size(), 1);
}

TEST_F(TwoDevicesWindowTest, AConflictCopyUnderAnotherPasswordIsKeptAndNamedOnce)
{
    const std::string vault = WriteStrongVault(Path("Passwords.kvf"), kBase);
    Open(vault);
    // Holds the same entries as the mergeable copy, but under a password the frame does not know,
    // so it cannot be opened.
    const std::string copy =
        WriteStrongVault(Path("Passwords (conflicted copy 2026-12-18 101500).kvf"), kTheirs, "other password");

    UiScript script;
    // The one expected message is built by ConflictCopyKeptMessage from the copy's full path, its
    // file name, the tool its name points to and the NotOpened outcome.
    script.ExpectMessage(ConflictCopyKeptMessage(
        {copy, "Passwords (conflicted copy 2026-12-18 101500).kvf", ConflictCopyTool::Nextcloud},
        ConflictMergeOutcome::NotOpened));
    m_frame->MergeConflictCopies();
    m_frame->MergeConflictCopies();  // told once
    ExpectNoProblems(script);
    // The copy stays on disk and none of its entries reach the open vault.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(copy)));
    EXPECT_FALSE(HoldsEntry("Added elsewhere", "theirs"));
    // The kept-copy message points to the menu command that merges a chosen file by hand.
    EXPECT_TRUE(script.MessageTexts().front().contains(QStringLiteral("File > Merge Database...")));
}

TEST_F(TwoDevicesWindowTest, MergeDatabaseAsksTheOtherPasswordListsTheChangesAndWritesOnConfirm)
{
    const std::string vault = WriteStrongVault(Path("Passwords.kvf"), kBase);
    Open(vault);
    const std::string other = WriteStrongVault(Path("Laptop copy.kvf"), kTheirs, "other password");

    // Runs the cancelled pass first. Since that pass must leave the vault without the entry, only
    // the confirmed pass can add it.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        UiScript script;
        script.ChooseNext(QString::fromStdString(other));
        // The first OK submits the other file's password and fills the changes list while the
        // dialog stays open. Only the second button press decides whether the merge is written.
        script.OnDialogAs<CMergeDlg>(CMergeDlg::IDD, [confirm](CMergeDlg& d) {
            d.SetDlgItemText(CMergeDlg::IDC_PASSWORD, QStringLiteral("other password"));
            d.PressButton(IDOK);
            const QString changes = d.GetDlgItemText(CMergeDlg::IDC_CHANGES);
            EXPECT_TRUE(changes.contains(QStringLiteral("Added elsewhere"))) << changes.toStdString();
            EXPECT_FALSE(d.HasEnded());
            d.PressButton(confirm ? IDOK : IDCANCEL);
        });
        // Sends the merge command's id through the frame's command router.
        EXPECT_TRUE(m_frame->Router().Execute(ID_MERGE_DATABASE));
        ExpectNoProblems(script);
        // The entry is in the vault after a pass exactly when that pass was confirmed.
        EXPECT_EQ(HoldsEntry("Added elsewhere", "theirs"), confirm);
    }
    // The open vault's password stays (the other's password was never changed).
    std::string text;
    std::unique_ptr<VaultKey> key;
    EXPECT_TRUE(ReadVaultFile(vault, "secret", text, key).IsRead());
}

TEST_F(TwoDevicesWindowTest, AReloadNamesTheSelectedEntryWhenItWasChangedOrRemoved)
{
    // The selected entry as shown before a reload, with an id and a change time.
    const std::string shown =
        "<Id>0123456789abcdef0123456789abcdef</Id><Changed>2026-12-18T10:00:00.000Z</Changed>"
        "<Header>Web sites</Header><Description>Mail</Description><Password>a</Password>";
    // Has the same id, a later change time, and a new header and description.
    const std::string moved =
        "<Id>0123456789abcdef0123456789abcdef</Id><Changed>2026-12-18T11:00:00.000Z</Changed>"
        "<Header>Email</Header><Description>Post</Description><Password>a</Password>";
    // Has no id, but matches shown in header, description and password.
    const std::string unnamed = "<Header>Web sites</Header><Description>Mail</Description><Password>a</Password>";
    const struct {
        std::string shown;
        std::vector<std::string> records;
        EntryFate fate;
    } cases[] = {
        {shown, {shown}, EntryFate::Kept},
        {shown, {moved}, EntryFate::Changed},  // the same id renamed and moved
        {shown, {unnamed}, EntryFate::Removed},
        {unnamed, {unnamed}, EntryFate::Kept},
        {unnamed,
         {"<Header>Web sites</Header><Description>Mail</Description><Password>b</Password>"},
         EntryFate::Changed},
        {unnamed, {}, EntryFate::Removed},
    };
    // From the cases, for an entry with an id: the same id renamed and moved counts as Changed,
    // while a record equal in text but without the id counts as Removed. Without an id, an equal
    // record is Kept, one whose password differs is Changed, and no records at all give Removed.
    for (const auto& c : cases) {
        EXPECT_EQ(FateOfEntry(c.shown, c.records), c.fate);
        // The message is built from the entry as shown before the reload, so even a moved entry is
        // named by its old description "Mail", in quotes. It must not hold the word Password, and
        // it is empty only for Kept.
        const QString text = EntryFateMessage(c.fate, c.shown);
        EXPECT_EQ(text.isEmpty(), c.fate == EntryFate::Kept);
        if (!text.isEmpty()) {
            EXPECT_TRUE(text.contains(QStringLiteral("\"Mail\""))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("Password")));
        }
    }
    // With no selected entry, or one the reload kept, the status text is the generic text passed
    // in.
    EXPECT_EQ(ReloadStatusText(std::string(), {}, QStringLiteral("generic")), QStringLiteral("generic"));
    EXPECT_EQ(ReloadStatusText(shown, {shown}, QStringLiteral("generic")), QStringLiteral("generic"));
}

// Text of every language typed into the editor is stored in the vault in NFC, read back by a new
// window and shown again as typed.
TEST_F(TwoDevicesWindowTest, EveryScriptRoundTripsFromTheEditorThroughTheVault)
{
    // The texts are Cyrillic, Greek, Chinese and Japanese, Arabic, Hebrew, emoji joined by
    // zero-width joiners, an e followed by a combining acute accent (so not in NFC), and an emoji
    // outside the Basic Multilingual Plane.
    const QString texts[] = {
        QStringLiteral(u"Почта"),      QStringLiteral(u"Κωδικός"), QStringLiteral(u"密码 パスワード"),
        QStringLiteral(u"كلمة السر"),  QStringLiteral(u"סיסמה"),   QStringLiteral(u"👩‍💻 👨‍👩‍👧"),
        QStringLiteral(u"Cafe\u0301"), QStringLiteral(u"key 🔑"),
    };
    // The vault starts with no entries, so every record read back comes from the editor.
    const std::string vault = WriteStrongVault(Path("World.kvf"), "<Version>1.2</Version>");
    Open(vault);
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        UiScript script;
        // The entry-type dialog is accepted as it opens. The entry dialog then gets the text in
        // every field, with the description marked by " entry" and the notes given a second line.
        script.OnDialog(CChooseNewEntryTypeDlg::IDD, [](CDialog& d) { d.PressButton(IDOK); });
        script.OnDialog(CCreateNewEntryDlg::IDD, [&text](CDialog& d) {
            d.SetDlgItemText(CCreateNewEntryDlg::IDC_CATEGORY, text);
            d.SetDlgItemText(CCreateNewEntryDlg::IDC_DESCRIPTION, text + QStringLiteral(" entry"));
            d.SetDlgItemText(CCreateNewEntryDlg::IDC_USER_ID, text);
            d.SetDlgItemText(CCreateNewEntryDlg::IDC_PASSWORD, text);
            // Verify repeats the password, so the entry dialog accepts it.
            d.SetDlgItemText(CCreateNewEntryDlg::IDC_VERIFY, text);
            d.SetDlgItemText(CCreateNewEntryDlg::IDC_URL, text);
            d.SetDlgItemText(CCreateNewEntryDlg::IDC_NOTES, text + QStringLiteral("\nline two"));
            d.PressButton(IDOK);
        });
        m_frame->OnCreateNewEntry();
        ExpectNoProblems(script);
    }

    // A second window reads the file and shows every text as typed, in NFC.
    m_frame.reset();
    m_frame = NewStartedFrame();
    Open(vault);
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // The text in the vault's UTF-8 form. If ToVault gives nothing, the empty string makes the
        // lookup below match no record, and found stays false.
        const std::string stored = ToVault(text, VaultTextEncoding::Utf8).value_or("");
        bool found = false;
        for (const std::string& record : m_frame->m_records) {
            // Records are picked by description, which each text makes unique with its " entry"
            // suffix.
            if (GetTagValue(record, Tag::Description) != stored + " entry")
                continue;
            found = true;
            // The header is compared, after FromVault, with the NFC form of the typed text, so the
            // decomposed accented word must come back composed.
            EXPECT_EQ(FromVault(GetTagValue(record, Tag::Header)), text.normalized(QString::NormalizationForm_C));
            // The other fields are compared as stored bytes with ToVault's form of the text, so
            // saving from the editor must give the same bytes that ToVault does.
            EXPECT_EQ(GetTagValue(record, Tag::Password), stored);
            EXPECT_EQ(GetTagValue(record, Tag::UserID), stored);
            EXPECT_EQ(GetTagValue(record, Tag::URL), stored);
        }
        EXPECT_TRUE(found);
    }
}

}  // namespace
