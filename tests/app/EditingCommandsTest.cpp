// The commands that change the open vault, driven through the main frame as a user would:
// what each writes to the vault file, what the tree shows afterwards, every message, and
// that a command which stops writes nothing.

#include "AppTestSupport.h"
#include "FrameTestSupport.h"
#include "tests/support/OpenSslVault.h"

#include "app/AppMessages.h"
#include "app/CategoryTreeModel.h"
#include "app/KarvolaDoc.h"
#include "app/KarvolaView.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "app/MyButton.h"
#include "app/MyIconEdit.h"
#include "app/Resources.h"
#include "app/VaultFileMessages.h"
#include "app/dialogs/BackupDlg.h"
#include "app/dialogs/ChooseNewEntryTypeDlg.h"
#include "app/dialogs/CreateNewEntryDlg.h"
#include "app/dialogs/EditorSupport.h"
#include "app/dialogs/LoadDatabaseDlg.h"
#include "app/dialogs/NewCategoryDlg.h"
#include "app/dialogs/NewCreditCardEntryDlg.h"
#include "app/dialogs/RestoreDlg.h"
#include "core/Clock.h"
#include "core/RecordList.h"
#include "core/SettingsTable.h"
#include "core/VaultEdits.h"
#include "core/VaultText.h"
#include "ui/Dialog.h"
#include "ui/UiScript.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <ctime>
#include <functional>

using namespace apptest;

namespace {

// Each test gets a started main frame, opens a vault through the frame's own load dialog, and
// checks the vault file on disk, the record list and the tree.
class EditingCommandsTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_frame = NewStartedFrame();
        // New logon entries store no expiry date unless a test says otherwise.
        WriteSettingDword(Setting::DefaultPassNeverExpires, 1);
    }

    void TearDown() override
    {
        // The frame is destroyed first, and then any time pinned through Clock is cleared, so the
        // pinned time cannot reach the next test.
        m_frame.reset();
        Clock::Pin(std::nullopt);
    }

    // Opens the vault at path as the user does through the load dialog.
    void Open(const std::string& path)
    {
        // The handler has to be registered before OpenDatabase, because the load dialog opens and
        // is answered inside that call. The password "secret" is the same one that FileText
        // decrypts with.
        UiScript script;
        script.OnDialog(CLoadDatabaseDlg::IDD, [path](CDialog& d) {
            d.SetDlgItemText(CLoadDatabaseDlg::IDC_PATH, QString::fromStdString(path));
            d.SetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD, QStringLiteral("secret"));
            d.PressButton(IDOK);
        });
        // A fatal assertion here returns from Open only. The calling test keeps running, but the
        // failure is still recorded.
        ASSERT_TRUE(m_frame->OpenDatabase());
        // Any mismatch the script recorded while it ran is joined into the failure message.
        ASSERT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    }

    std::string OpenSample(const std::string& text)
    {
        // Every call writes vault.kvf again, so test loops call this once per case to start from
        // the given text. m_path keeps the path so that FileText reads the same file.
        m_path = MakeVault("vault.kvf", text);
        Open(m_path);
        return m_path;
    }

    // Decrypting the file on disk means tests compare what was actually written, not what the
    // frame holds in memory.
    std::string FileText() const { return LoadDatabase(m_path, "secret"); }

public:
    // Select and SelectNothing are public so that the case lambdas, which receive an
    // EditingCommandsTest&, can call them. An empty description selects the category's own item.
    void Select(const std::string& header, const std::string& description = {})
    {
        m_frame->GetTreeView()->SelectItemByName(header, description);
    }
    void SelectNothing() { m_frame->GetTreeView()->selectionModel()->clear(); }

protected:
    QStringList TreeTexts() const { return apptest::TreeTexts(*m_frame->GetTreeView()); }

    // GetSelectedIndex indexes m_records, and a negative value means nothing is selected; that
    // case gives an empty string. at() throws on an index past the end instead of reading beyond
    // the list.
    std::string SelectedRecord() const
    {
        const int selected = m_frame->GetTreeView()->GetSelectedIndex();
        return selected < 0 ? std::string() : m_frame->m_records.at(static_cast<std::size_t>(selected));
    }

    std::unique_ptr<CMainFrame> m_frame;
    std::string m_path;
};

// The bare header record becomes a category with no entries. Chase carries the user ID and the
// password p1 that the tamper cases replace.
std::string SampleVault()
{
    return VaultText({"<Header>Empty one</Header>",
                      Entry("Bank", "Chase", "<UserID>me</UserID><Password>p1</Password>"), Entry("Mail", "Work"),
                      Entry("Bank", "Amex"), Entry("Mail", "Home")});
}

// A logon record as the editor writes it for a new entry that never expires.
std::string NewLogon(const std::string& header, const std::string& description, const std::string& password)
{
    // The file is compared byte for byte, so every field here must match what the editor writes
    // for a new entry, including lockDownBrowser "TRUE". An edited entry writes "FALSE", as a
    // later test shows.
    LogonFields fields;
    fields.header = header;
    fields.description = description;
    fields.password = password;
    fields.lockDownBrowser = "TRUE";
    return MakeLogonRecord(fields);
}

// Fills the logon editor with a description and a password and saves.
UiScript::DialogHandler SaveLogon(const char* description, const char* password, QString* shownCategory = nullptr)
{
    // The handler captures by value. shownCategory is a pointer to the caller's local variable,
    // which must stay alive until the command that runs the editor returns.
    return [=](CDialog& d) {
        if (shownCategory)
            *shownCategory = d.GetDlgItemText(CCreateNewEntryDlg::IDC_CATEGORY);
        d.SetDlgItemText(CCreateNewEntryDlg::IDC_DESCRIPTION, QString::fromLatin1(description));
        d.SetDlgItemText(CCreateNewEntryDlg::IDC_PASSWORD, QString::fromLatin1(password));
        // The verify box gets the same password, so the two entries agree when Save is pressed.
        d.SetDlgItemText(CCreateNewEntryDlg::IDC_VERIFY, QString::fromLatin1(password));
        d.PressButton(IDOK);
    };
}

TEST_F(EditingCommandsTest, NewEntryPreselectsTheSelectedCategoryAndIsAppendedToTheFile)
{
    struct Case {
        const char* name;
        std::function<void(EditingCommandsTest&)> select;
        QString expectedCategory;
    };
    // The three selections are an entry inside Bank, the category Mail, and nothing at all. With
    // nothing selected, the editor shows an empty category and the record is written with an empty
    // header.
    const Case cases[] = {
        {"an entry of Bank", [](EditingCommandsTest& t) { t.Select("Bank", "Chase"); }, QStringLiteral("Bank")},
        {"the category Mail", [](EditingCommandsTest& t) { t.Select("Mail"); }, QStringLiteral("Mail")},
        {"nothing", [](EditingCommandsTest& t) { t.SelectNothing(); }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = SampleVault();
        OpenSample(before);
        c.select(*this);

        // The "unread" sentinel makes the case with no selection fail if the editor's handler
        // never ran, instead of matching the expected empty QString by chance.
        QString shownCategory = QStringLiteral("unread");
        UiScript script;
        // Pressing OK without choosing the card option leads to the logon editor.
        script.OnDialog(CChooseNewEntryTypeDlg::IDD, [](CDialog& d) { d.PressButton(IDOK); });
        script.OnDialog(CCreateNewEntryDlg::IDD, SaveLogon("Zed", "pw", &shownCategory));
        m_frame->OnCreateNewEntry();
        ExpectNoProblems(script);

        EXPECT_EQ(shownCategory, c.expectedCategory);
        const std::string header = c.expectedCategory.toStdString();
        // The new record is appended after the unchanged file text. For example, selecting Chase
        // gives before + NewLogon("Bank", "Zed", "pw").
        EXPECT_EQ(FileText(), before + NewLogon(header, "Zed", "pw"));
        const QStringList tree = TreeTexts();
        EXPECT_TRUE(tree.contains(QStringLiteral("  Zed"))) << tree.join('|').toStdString();
    }
}

// The editors list the categories from the tree's records: the same names, spellings and order
// as reading every record gives.
TEST_F(EditingCommandsTest, EditorsListEveryCategoryOnceAsTheRecordsNameThem)
{
    // The headers mix letter cases, include one empty header, and add the bare header records Mail
    // and Shops, so the editors' lists must merge the spellings exactly as FillCategoryCombo does.
    OpenSample(VaultText({Entry("mail", "Home"), "<Header>Mail</Header>", Entry("Mail", "Work"), Entry("", "Loose"),
                          "<Header>Shops</Header>", Entry("bank", "Chase"), Entry("Bank", "Amex")}));
    // The reference combo is filled from the frame's own record list. Whatever that yields is the
    // expected list for both editors, whether or not its order is alphabetical.
    QComboBox everyRecord;
    FillCategoryCombo(everyRecord, &m_frame->m_records);
    QStringList expected;
    for (int i = 0; i < everyRecord.count(); ++i)
        expected << everyRecord.itemText(i);
    ASSERT_EQ(expected.size(), 4);  // bank, "", mail, Shops

    for (const bool card : {false, true}) {
        SCOPED_TRACE(card ? "card editor" : "logon editor");
        QStringList listed;
        UiScript script;
        script.OnDialog(CChooseNewEntryTypeDlg::IDD, [card](CDialog& d) {
            if (card)
                d.PressButton(CChooseNewEntryTypeDlg::IDC_CARD_ENTRY);
            d.PressButton(IDOK);
        });
        const auto readCategories = [&listed, card](CDialog& d) {
            // An ASSERT inside the handler returns from the handler only. The empty listed list
            // then fails the comparison below.
            const auto* combo = d.GetDlgItemAs<QComboBox>(card ? CNewCreditCardEntryDlg::IDC_CATEGORY
                                                               : CCreateNewEntryDlg::IDC_CATEGORY);
            ASSERT_NE(combo, nullptr);
            for (int i = 0; i < combo->count(); ++i)
                listed << combo->itemText(i);
            // Cancelling means neither run of the command writes anything.
            d.PressButton(IDCANCEL);
        };
        // Only the chosen editor's ID gets a handler, so the script reports the other editor if it
        // opens.
        script.OnDialog(card ? CNewCreditCardEntryDlg::IDD : CCreateNewEntryDlg::IDD, readCategories);
        m_frame->OnCreateNewEntry();
        ExpectNoProblems(script);
        EXPECT_EQ(listed, expected);
    }
}

TEST_F(EditingCommandsTest, CardEntryIsChosenInTheTypeDialogAndWrittenByteForByte)
{
    const std::string before = SampleVault();
    OpenSample(before);
    Select("Bank", "Amex");

    UiScript script;
    script.OnDialog(CChooseNewEntryTypeDlg::IDD, [](CDialog& d) {
        // Pressing the card option before OK leads to the card editor instead of the logon editor.
        d.PressButton(CChooseNewEntryTypeDlg::IDC_CARD_ENTRY);
        d.PressButton(IDOK);
    });
    script.OnDialog(CNewCreditCardEntryDlg::IDD, [](CDialog& d) {
        d.SetDlgItemText(CNewCreditCardEntryDlg::IDC_DESCRIPTION, QStringLiteral("Gold card"));
        d.SetDlgItemText(CNewCreditCardEntryDlg::IDC_CARD_NUMBER, QStringLiteral("4111 1111 1111 1111"));
        d.PressButton(IDOK);
    });
    m_frame->OnCreateNewEntry();
    ExpectNoProblems(script);

    // Only the description and the number were typed. The header comes from the selected Amex
    // entry, and MasterCard is the card type the editor keeps when the user leaves that field
    // alone.
    CreditCardFields card;
    card.header = "Bank";
    card.description = "Gold card";
    card.cardType = "MasterCard";
    card.cardNumber = "4111 1111 1111 1111";
    EXPECT_EQ(FileText(), before + MakeCreditCardRecord(card));
    EXPECT_TRUE(TreeTexts().contains(QStringLiteral("  Gold card")));
}

TEST_F(EditingCommandsTest, NewCategoryInAnotherLetterCaseShowsAsTheSameCategory)
{
    const std::string before = SampleVault();
    OpenSample(before);

    UiScript script;
    // Two handlers are registered for the same dialog ID, and they serve its two openings in
    // order: first "bank", then "Travel".
    script.OnDialog(CNewCategoryDlg::IDD, [](CDialog& d) {
        d.SetDlgItemText(CNewCategoryDlg::IDC_NAME, QStringLiteral("bank"));
        d.PressButton(IDOK);
    });
    script.OnDialog(CNewCategoryDlg::IDD, [](CDialog& d) {
        d.SetDlgItemText(CNewCategoryDlg::IDC_NAME, QStringLiteral("Travel"));
        d.PressButton(IDOK);
    });
    m_frame->OnCreateNewCategory();
    m_frame->OnCreateNewCategory();
    ExpectNoProblems(script);

    // Both category records are appended as typed. "bank" is written even though the category Bank
    // already exists.
    EXPECT_EQ(FileText(), before + "<Entry><Header>bank</Header></Entry><Entry><Header>Travel</Header></Entry>");
    // One root item; the category record sorts before the entries, so its spelling shows.
    EXPECT_EQ(TreeTexts(),
              QStringList({"bank", "  Amex", "  Chase", "Empty one", "Mail", "  Home", "  Work", "Travel"}));
}

// Renaming onto the name of another category (in any letter case) joins the two: the user is
// asked first, and No changes nothing.
TEST_F(EditingCommandsTest, RenamingOntoAnotherCategorysNameAsksBeforeMerging)
{
    struct Case {
        const char* typed;
        int answer;  // 0: no question
        bool renamed;
    };
    // "Mail" and "mail" clash with Mail, so the user is asked; No keeps the file and Yes renames.
    // "BANK" only recases the selected category's own name, so no question is asked, and "Travel"
    // is new.
    const Case cases[] = {
        {"Mail", IDNO, false}, {"mail", IDNO, false}, {"Mail", IDYES, true}, {"BANK", 0, true}, {"Travel", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.answer == IDNO ? " no" : " yes"));
        OpenSample(SampleVault());
        Select("Bank", "Chase");

        QString shownName;
        UiScript script;
        script.OnDialog(CNewCategoryDlg::IDD, [&shownName, &c](CDialog& d) {
            // Reading the box before typing checks that the dialog opens showing the selected
            // category's name.
            shownName = d.GetDlgItemText(CNewCategoryDlg::IDC_NAME);
            d.SetDlgItemText(CNewCategoryDlg::IDC_NAME, QString::fromLatin1(c.typed));
            d.PressButton(IDOK);
        });
        if (c.answer != 0)
            script.ExpectMessage(
                QStringLiteral("A category named 'Mail' already exists. Rename 'Bank' to '%1' and put its entries "
                               "into 'Mail'?")
                    .arg(QString::fromLatin1(c.typed)),
                c.answer);
        m_frame->OnEditCategory();
        ExpectNoProblems(script);
        EXPECT_EQ(script.Messages().size(), c.answer != 0 ? 1u : 0u);
        EXPECT_EQ(shownName, QStringLiteral("Bank"));
        // ReplaceAll renames every Bank header, which in the sample covers both the Chase and the
        // Amex entries.
        const std::string renamed =
            ReplaceAll(SampleVault(), "<Header>Bank</Header>", "<Header>" + std::string(c.typed) + "</Header>");
        EXPECT_EQ(FileText(), c.renamed ? renamed : SampleVault());
    }
    // The tree is checked once, after the final case, "Travel", which holds both former Bank
    // entries.
    EXPECT_EQ(TreeTexts(), QStringList({"Empty one", "Mail", "  Home", "  Work", "Travel", "  Amex", "  Chase"}));
}

TEST_F(EditingCommandsTest, EditingChangesEveryCopyOfTheEntryAndSelectsIt)
{
    // The identical record appears twice, so the edit must rewrite both copies.
    const std::string twice = Entry("Bank", "Chase", "<Password>old</Password>");
    const std::string before = VaultText({twice, Entry("Mail", "Home"), twice});
    OpenSample(before);
    Select("Bank", "Chase");

    QString shownPassword;
    UiScript script;
    script.OnDialog(CCreateNewEntryDlg::IDD, [&shownPassword](CDialog& d) {
        shownPassword = d.GetDlgItemText(CCreateNewEntryDlg::IDC_PASSWORD);
        d.SetDlgItemText(CCreateNewEntryDlg::IDC_PASSWORD, QStringLiteral("new"));
        d.SetDlgItemText(CCreateNewEntryDlg::IDC_VERIFY, QStringLiteral("new"));
        d.PressButton(IDOK);
    });
    m_frame->OnEditEntry();
    ExpectNoProblems(script);
    EXPECT_EQ(shownPassword, QStringLiteral("old"));

    // The edited record keeps the previous password in passwordOld and writes lockDownBrowser
    // "FALSE", unlike a new entry.
    LogonFields fields;
    fields.header = "Bank";
    fields.description = "Chase";
    fields.password = "new";
    fields.passwordOld = "old";
    fields.lockDownBrowser = "FALSE";
    const std::string edited = MakeLogonRecord(fields);
    // Entry() gives the inner tags without the <Entry> wrapper that VaultText adds, so the
    // untouched Mail entry is wrapped by hand here.
    EXPECT_EQ(FileText(), "<Version>1.1</Version>" + edited + "<Entry>" + Entry("Mail", "Home") + "</Entry>" + edited);
    // The edited entry's category and description are also stored as the last header and last
    // description settings.
    EXPECT_EQ(ReadSettingString(Setting::LastHeader), "Bank");
    EXPECT_EQ(ReadSettingString(Setting::LastDescription), "Chase");
    // After the rebuild, the selection points at the rewritten record.
    EXPECT_EQ(GetTagValue(SelectedRecord(), Tag::Password), "new");
}

TEST_F(EditingCommandsTest, CardEntriesOpenTheCardEditor)
{
    CreditCardFields card;
    card.header = "Cards";
    card.description = "Visa";
    card.cardType = "Visa";
    card.cardNumber = "1234";
    const std::string before = "<Version>1.1</Version>" + MakeCreditCardRecord(card);
    OpenSample(before);
    Select("Cards", "Visa");

    UiScript script;
    script.OnDialog(CNewCreditCardEntryDlg::IDD, [](CDialog& d) {
        // The card editor must open showing the stored number, which proves the card record went
        // to the card editor and not to the logon editor.
        EXPECT_EQ(d.GetDlgItemText(CNewCreditCardEntryDlg::IDC_CARD_NUMBER), QStringLiteral("1234"));
        d.SetDlgItemText(CNewCreditCardEntryDlg::IDC_CARD_NUMBER, QStringLiteral("5678"));
        d.PressButton(IDOK);
    });
    m_frame->OnEditEntry();
    ExpectNoProblems(script);

    card.cardNumber = "5678";
    EXPECT_EQ(FileText(), "<Version>1.1</Version>" + MakeCreditCardRecord(card));
}

TEST_F(EditingCommandsTest, DeletingTheLastEntryKeepsItsCategory)
{
    OpenSample(VaultText({Entry("Solo", "Only"), Entry("Mail", "Home")}));
    Select("Solo", "Only");

    UiScript script;
    // For an entry, the question names both the entry and its category.
    script.ExpectMessage(QStringLiteral("Delete the entry 'Only' in 'Solo'?"), IDYES);
    m_frame->OnDeleteItem();
    ExpectNoProblems(script);
    ASSERT_EQ(script.Messages().size(), 1u);
    EXPECT_EQ(script.Messages()[0].buttons, MessageButtons::YesNo);

    // Written in saved form from the record list: the sorted entries, then the category
    // records the tree added for categories without one of their own.
    EXPECT_EQ(FileText(), "<Version>1.1</Version><Entry>" + Entry("Mail", "Home") +
                              "</Entry><Entry><Header>Mail</Header></Entry><Entry><Header>Solo</Header></Entry>");
    // Solo remains as a category with no entries, because its category record was written.
    EXPECT_EQ(TreeTexts(), QStringList({"Mail", "  Home", "Solo"}));
}

// Deleting from a file the list was built from uses that list; each delete must leave the file
// exactly as deleting from the file's text does, also across the write-backs that drop a category
// record a delete put before its entries.
TEST_F(EditingCommandsTest, EachDeleteWritesWhatDeletingFromTheFileTextGives)
{
    const std::string chase = Entry("Bank", "Chase");
    // Bare header records sit before Bank and after a Games entry, Chase appears twice, and Mail
    // is spelled in two cases, so the deletes exercise every way of writing the file back.
    OpenSample(VaultText({"<Header>Bank</Header>", chase, Entry("mail", "Home"), Entry("Mail", "Work"), chase,
                          Entry("Games", "Chess"), "<Header>Games</Header>", Entry("Games", "Go")}));
    // Chase is deleted twice, once for each copy. "mail" is the spelling under which the tree
    // finds the merged Mail category.
    const std::pair<std::string, std::string> deletes[] = {
        {"Bank", "Chase"}, {"Games", "Chess"}, {"Bank", "Chase"}, {"mail", "Work"}, {"Games", "Go"}};
    for (const auto& [category, description] : deletes) {
        SCOPED_TRACE(category + "/" + description);
        // before is read again on every step, so each expectation builds on what the previous
        // delete wrote.
        const std::string before = FileText();
        Select(category, description);
        const std::string record = SelectedRecord();
        // The check makes sure the selected record is the one named, so the expectation removes
        // the same entry the frame deletes.
        ASSERT_EQ(GetTagValue(record, Tag::Description), description);

        UiScript script;
        // AnswerNextMessage answers Yes whatever the question says, which suits entries and
        // categories alike.
        script.AnswerNextMessage(IDYES);
        m_frame->OnDeleteItem();
        ExpectNoProblems(script);

        // The list of the file less the entry, saved, then written back without what reading it drops.
        std::vector<std::string> records = BuildRecordList(before).records;
        // std::find takes the first record equal to the selected one.
        const auto found = std::find(records.begin(), records.end(), record);
        ASSERT_NE(found, records.end());
        RemoveEntry(records, static_cast<std::size_t>(found - records.begin()));
        const std::string saved = MakeSavedDocument(records);
        const RecordList reread = BuildRecordList(saved);
        // When reading the saved text reports that a re-save is needed, the frame is expected to
        // have written resaveDocument instead.
        const std::string expected = reread.resaveNeeded ? reread.resaveDocument : saved;
        EXPECT_EQ(FileText(), expected);
        // The in-memory list must match what reading the expected file gives, so later deletes
        // index the right records.
        EXPECT_EQ(m_frame->m_records, BuildRecordList(expected).records);
    }
}

TEST_F(EditingCommandsTest, DeletedEntryLeavesTheDetailPane)
{
    OpenSample(VaultText({Entry("", "Loose entry", "<UserID>loose-user</UserID>"), Entry("Mail", "Home")}));
    CLeftView* tree = m_frame->GetTreeView();
    CKarvolaView* detail = m_frame->GetDetailView();
    // An entry without a category hangs under a root item with empty text.
    const QModelIndex loose = tree->Model()->FindChild(tree->Model()->FindRoot(""), "Loose entry");
    ASSERT_TRUE(loose.isValid());
    // Setting the current index as a user would drives the detail pane, which must then show the
    // entry's user ID.
    tree->selectionModel()->setCurrentIndex(loose, QItemSelectionModel::ClearAndSelect);
    std::string shown;
    ASSERT_TRUE(detail->GetUserID(shown));
    ASSERT_EQ(shown, "loose-user");

    UiScript script;
    // An entry with no category is asked about without an "in ..." part.
    script.ExpectMessage(QStringLiteral("Delete the entry 'Loose entry'?"), IDYES);
    m_frame->OnDeleteItem();
    ExpectNoProblems(script);
    // The test stops here if the entry survived, since the pane checks below would then mean
    // nothing.
    ASSERT_EQ(FileText().find("Loose entry"), std::string::npos);

    // The pane shows what the rebuilt tree selects: nothing.
    EXPECT_EQ(m_frame->GetTreeView()->GetSelectedIndex(), -1);
    // Both the document's record and the user ID field are cleared, and the field is hidden as
    // well.
    EXPECT_EQ(m_frame->GetDocument()->m_strRecord, "");
    EXPECT_FALSE(detail->GetUserID(shown));
    EXPECT_TRUE(detail->UserIdField()->isHidden());
}

TEST_F(EditingCommandsTest, RebuildsKeepOpenCategoriesOpenAndSelectTheNewEntry)
{
    OpenSample(SampleVault());
    CLeftView* tree = m_frame->GetTreeView();
    // The root is looked up by name each time because every rebuild replaces the model's items.
    const auto isOpen = [tree](const char* name) { return tree->isExpanded(tree->Model()->FindRoot(name)); };
    tree->expand(tree->Model()->FindRoot("Bank"));

    // A category record in another letter case merges with the open category, which stays open.
    UiScript script;
    script.OnDialog(CNewCategoryDlg::IDD, [](CDialog& d) {
        d.SetDlgItemText(CNewCategoryDlg::IDC_NAME, QStringLiteral("bank"));
        d.PressButton(IDOK);
    });
    m_frame->OnCreateNewCategory();
    ASSERT_EQ(TreeTexts().first(), QStringLiteral("bank"));
    // The open state survives the rebuild even though the root's text has changed to "bank".
    EXPECT_TRUE(isOpen("bank"));
    EXPECT_FALSE(isOpen("Mail"));

    // A new entry is selected and shown, its category opened to show it.
    Select("Mail");
    // The same script is reused, and the new handlers serve the dialogs of the next command.
    script.OnDialog(CChooseNewEntryTypeDlg::IDD, [](CDialog& d) { d.PressButton(IDOK); });
    script.OnDialog(CCreateNewEntryDlg::IDD, SaveLogon("Zeta", "pw"));
    m_frame->OnCreateNewEntry();
    ExpectNoProblems(script);
    EXPECT_EQ(GetTagValue(SelectedRecord(), Tag::Description), "Zeta");
    EXPECT_EQ(GetTagValue(SelectedRecord(), Tag::Header), "Mail");
    // The document's record equals the selection, so the detail pane shows the new entry.
    EXPECT_EQ(m_frame->GetDocument()->m_strRecord, SelectedRecord());
    EXPECT_TRUE(isOpen("bank"));
    EXPECT_TRUE(isOpen("Mail"));
    EXPECT_FALSE(isOpen("Empty one"));

    // Closed by the user, it stays closed.
    tree->collapse(tree->Model()->FindRoot("bank"));
    // SaveRecords(true) rebuilds the tree without running any command. A category the user closed
    // must stay closed through that rebuild.
    ASSERT_TRUE(m_frame->SaveRecords(true));
    EXPECT_FALSE(isOpen("bank"));
    EXPECT_TRUE(isOpen("Mail"));
}

// Delete, Enter and a double click in the tree run the commands of the item under them.
TEST_F(EditingCommandsTest, TreeKeysDeleteAndEditTheSelectedItem)
{
    OpenSample(SampleVault());
    // The frame is sized and shown so that visualRect gives real positions for the mouse events.
    m_frame->resize(800, 600);
    m_frame->show();
    CLeftView* tree = m_frame->GetTreeView();
    const QString deleteEntry = QStringLiteral("Delete the entry 'Chase' in 'Bank'?");
    const QString deleteCategory = QStringLiteral("Delete the category 'Bank' and all the entries it holds?");

    struct Case {
        const char* name;
        const char* header;
        const char* description;
        std::function<void(CLeftView*, const QModelIndex&)> input;
        std::vector<int> dialogs;
        QString message;  // the question asked (answered No), if any
        bool togglesOpen = false;
    };
    // key turns a key code into an input that sends one key click to the tree.
    const auto key = [](Qt::Key k) { return [k](CLeftView* t, const QModelIndex&) { QTest::keyClick(t, k); }; };
    // The events of a double click: a click, then the second press and its release.
    const auto doubleClick = [](CLeftView* t, const QModelIndex& item) {
        const QPoint at = t->visualRect(item).center();
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(t->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    // Delete asks about an entry or a category, and the answer is No. Return, Enter or a double
    // click on an entry opens the logon editor, which is cancelled. Return on a category does
    // nothing, and a double click on a category only opens or closes it.
    const Case cases[] = {
        {"Delete on an entry", "Bank", "Chase", key(Qt::Key_Delete), {}, deleteEntry},
        {"Delete on a category", "Bank", "", key(Qt::Key_Delete), {}, deleteCategory},
        {"Return on an entry", "Bank", "Chase", key(Qt::Key_Return), {CCreateNewEntryDlg::IDD}, {}},
        {"Enter on an entry", "Mail", "Home", key(Qt::Key_Enter), {CCreateNewEntryDlg::IDD}, {}},
        {"double click on an entry", "Mail", "Work", doubleClick, {CCreateNewEntryDlg::IDD}, {}},
        {"Return on a category", "Mail", "", key(Qt::Key_Return), {}, {}},
        {"double click on a category", "Mail", "", doubleClick, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(c.header, c.description);
        const QModelIndex item = tree->selectionModel()->currentIndex();
        ASSERT_TRUE(item.isValid());
        // The open state is recorded before the input, because only the double click on a category
        // may change it.
        const bool wasOpen = tree->isExpanded(item);

        UiScript script;
        for (const int dialog : c.dialogs)
            script.OnDialog(dialog, [](CDialog& d) { d.PressButton(IDCANCEL); });
        if (!c.message.isEmpty())
            script.ExpectMessage(c.message, IDNO);
        c.input(tree, item);
        ExpectNoProblems(script);
        // DialogsRun must list exactly the expected dialog IDs, so a key that opens no dialog
        // fails if any dialog opens.
        EXPECT_EQ(script.DialogsRun(), c.dialogs);
        EXPECT_EQ(script.Messages().size(), c.message.isEmpty() ? 0u : 1u);
        EXPECT_EQ(tree->isExpanded(item), c.togglesOpen ? !wasOpen : wasOpen);
    }
    // Every question was answered No and every editor was cancelled, so the file must still be the
    // sample after all the cases.
    EXPECT_EQ(FileText(), SampleVault());
}

TEST_F(EditingCommandsTest, DeletingACategoryRemovesOnlyEntriesOfExactlyItsName)
{
    OpenSample(VaultText({Entry("Bank", "Chase"), Entry("bank", "Lower"), Entry("Mail", "Home")}));
    Select("Bank");

    UiScript script;
    script.ExpectMessage(QStringLiteral("Delete the category 'Bank' and all the entries it holds?"), IDYES);
    m_frame->OnDeleteItem();
    ExpectNoProblems(script);

    const std::string text = FileText();
    // Deleting Bank removes only the entries headed exactly "Bank", even though the tree shows
    // Bank and bank under one root.
    EXPECT_EQ(text.find("Chase"), std::string::npos);
    EXPECT_NE(text.find(Entry("bank", "Lower")), std::string::npos);
    EXPECT_EQ(TreeTexts(), QStringList({"bank", "  Lower", "Mail", "  Home"}));
}

TEST_F(EditingCommandsTest, AnsweringNoOrCancellingChangesNothing)
{
    struct Case {
        const char* name;
        std::string header, description;
        std::function<void(UiScript&)> answer;
        void (CMainFrame::*command)();
    };
    // Each case stops its command at a different step: a question answered No, the type dialog
    // cancelled, the editor cancelled, or the name dialog cancelled.
    const Case cases[] = {
        {"delete entry, No", "Bank", "Chase", [](UiScript& s) { s.AnswerNextMessage(IDNO); },
         &CMainFrame::OnDeleteItem},
        {"delete category, No", "Bank", "", [](UiScript& s) { s.AnswerNextMessage(IDNO); }, &CMainFrame::OnDeleteItem},
        {"new entry, type cancelled", "Bank", "",
         [](UiScript& s) { s.OnDialog(CChooseNewEntryTypeDlg::IDD, [](CDialog& d) { d.PressButton(IDCANCEL); }); },
         &CMainFrame::OnCreateNewEntry},
        {"new entry, editor cancelled", "Bank", "",
         [](UiScript& s) {
             s.OnDialog(CChooseNewEntryTypeDlg::IDD, [](CDialog& d) { d.PressButton(IDOK); });
             s.OnDialog(CCreateNewEntryDlg::IDD, [](CDialog& d) { d.PressButton(IDCANCEL); });
         },
         &CMainFrame::OnCreateNewEntry},
        {"new category cancelled", "", "",
         [](UiScript& s) { s.OnDialog(CNewCategoryDlg::IDD, [](CDialog& d) { d.PressButton(IDCANCEL); }); },
         &CMainFrame::OnCreateNewCategory},
        {"rename cancelled", "Bank", "",
         [](UiScript& s) { s.OnDialog(CNewCategoryDlg::IDD, [](CDialog& d) { d.PressButton(IDCANCEL); }); },
         &CMainFrame::OnEditCategory},
        {"edit cancelled", "Bank", "Chase",
         [](UiScript& s) { s.OnDialog(CCreateNewEntryDlg::IDD, [](CDialog& d) { d.PressButton(IDCANCEL); }); },
         &CMainFrame::OnEditEntry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = OpenSample(SampleVault());
        const std::string bytes = ReadBytes(QString::fromStdString(path));
        // An unchanged inode shows the file was not replaced by a new one, in addition to its
        // bytes being unchanged.
        const ino_t inode = InodeOf(path);
        const QStringList tree = TreeTexts();
        Select(c.header, c.description);

        UiScript script;
        c.answer(script);
        (m_frame.get()->*c.command)();
        ExpectNoProblems(script);
        EXPECT_EQ(ReadBytes(QString::fromStdString(path)), bytes);
        EXPECT_EQ(InodeOf(path), inode);
        EXPECT_EQ(TreeTexts(), tree);
    }
}

TEST_F(EditingCommandsTest, CommandsWithoutAValidSelectionSaySo)
{
    struct Case {
        const char* name;
        std::string header;  // what is selected: a category, or nothing when empty
        void (CMainFrame::*command)();
        QString message;
    };
    const Case cases[] = {
        {"rename, nothing selected", "", &CMainFrame::OnEditCategory,
         QStringLiteral("Please select a category on the left window pane to edit.")},
        {"edit, nothing selected", "", &CMainFrame::OnEditEntry,
         QStringLiteral("Please select an entry on the left window pane to edit.")},
        {"edit, a category selected", "Bank", &CMainFrame::OnEditEntry,
         QStringLiteral("Please select an entry on the left window pane to edit.")},
        {"delete, nothing selected", "", &CMainFrame::OnDeleteItem,
         QStringLiteral("Please select a category on the left window pane to delete.")},
    };
    // One vault serves all the cases, since none of them may write. The bytes are compared once,
    // after the last case.
    const std::string path = OpenSample(SampleVault());
    const std::string bytes = ReadBytes(QString::fromStdString(path));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.header.empty())
            SelectNothing();
        else
            Select(c.header);
        UiScript script;
        script.ExpectMessage(c.message);
        (m_frame.get()->*c.command)();
        ExpectNoProblems(script);
        // Exactly one message per case means the command stopped at its notice and asked nothing
        // else.
        EXPECT_EQ(script.Messages().size(), 1u);
    }
    EXPECT_EQ(ReadBytes(QString::fromStdString(path)), bytes);
}

TEST_F(EditingCommandsTest, CommandsWithoutAnOpenVaultAskForOneThenSaySo)
{
    struct Case {
        void (CMainFrame::*command)();
        QString message;
    };
    // With no vault open, each command first offers the load dialog. That dialog is cancelled
    // here, and then the command shows its own error text, which differs from command to command.
    const Case cases[] = {
        {&CMainFrame::OnCreateNewEntry,
         QStringLiteral("Error you must load or create a database and enter the correct password before you can "
                        "add new entries.")},
        {&CMainFrame::OnCreateNewCategory, QStringLiteral("Error you need to enter the database password.")},
        {&CMainFrame::OnEditCategory, QStringLiteral("Error you must first enter the database password.")},
        {&CMainFrame::OnEditEntry, QStringLiteral("Error you must first enter the database password.")},
        {&CMainFrame::OnDeleteItem, QStringLiteral("Error you must first enter the database password.")},
        {&CMainFrame::OnBackupDatabase,
         QStringLiteral("Error you must first enter the database password before backing it up.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        UiScript script;
        script.OnDialog(CLoadDatabaseDlg::IDD, [](CDialog& d) { d.PressButton(IDCANCEL); });
        script.ExpectMessage(c.message);
        (m_frame.get()->*c.command)();
        ExpectNoProblems(script);
        EXPECT_EQ(script.Messages().size(), 1u);
    }
}

// A vault file removed, replaced by something else or changed since it was opened: the
// change has nothing sound to go into, so the command says so and writes nothing. A file that
// no longer opens with the password is asked for again.
TEST_F(EditingCommandsTest, ReReadThatFindsNoVaultOrNoOldTextWritesNothing)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> tamper;
        std::string select;  // "Bank" or "Bank/Chase"
        void (CMainFrame::*command)();
        std::function<void(UiScript&)> answer;
        bool vaultGone;  // the re-read finds no vault (else it finds the vault without the old text)
    };
    // The description stays "Chase" and only the password changes, so the edit targets the
    // existing entry.
    const auto logonEdit = [](UiScript& s) { s.OnDialog(CCreateNewEntryDlg::IDD, SaveLogon("Chase", "x")); };
    const auto newEntry = [](UiScript& s) {
        s.OnDialog(CChooseNewEntryTypeDlg::IDD, [](CDialog& d) { d.PressButton(IDOK); });
        s.OnDialog(CCreateNewEntryDlg::IDD, SaveLogon("New", "x"));
    };
    const auto category = [](UiScript& s) {
        s.OnDialog(CNewCategoryDlg::IDD, [](CDialog& d) {
            d.SetDlgItemText(CNewCategoryDlg::IDC_NAME, QStringLiteral("Renamed"));
            d.PressButton(IDOK);
        });
    };
    const auto garbage = [](const std::string& path) {
        // 64 'x' bytes replace the vault with a file that is not a vault.
        WriteBytes(QString::fromStdString(path), std::string(64, 'x'));
    };
    // A valid vault under another password cannot be opened with "secret", so it counts as the
    // vault being gone.
    const auto otherPassword = [](const std::string& path) { SaveDatabase(path, "other", SampleVault()); };
    // Changing Chase's password from p1 to p2 leaves the vault readable but without the old record
    // text that the edit looks for.
    const auto changedEntry = [](const std::string& path) {
        SaveDatabase(path, "secret", ReplaceAll(SampleVault(), "<Password>p1</Password>", "<Password>p2</Password>"));
    };
    // Renaming Bank to Money removes the category the rename looks for, while the file still
    // opens.
    const auto renamedElsewhere = [](const std::string& path) {
        SaveDatabase(path, "secret", ReplaceAll(SampleVault(), "<Header>Bank</Header>", "<Header>Money</Header>"));
    };
    const Case cases[] = {
        {"new entry, file replaced by junk", garbage, "Bank", &CMainFrame::OnCreateNewEntry, newEntry, true},
        {"new category, file under another password", otherPassword, "Bank", &CMainFrame::OnCreateNewCategory, category,
         true},
        {"rename, file junk", garbage, "Bank", &CMainFrame::OnEditCategory, category, true},
        {"edit, file junk", garbage, "Bank/Chase", &CMainFrame::OnEditEntry, logonEdit, true},
        {"edit, entry changed in the file", changedEntry, "Bank/Chase", &CMainFrame::OnEditEntry, logonEdit, false},
        {"rename, category gone from the file", renamedElsewhere, "Bank", &CMainFrame::OnEditCategory, category, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = OpenSample(SampleVault());
        if (c.select == "Bank/Chase")
            Select("Bank", "Chase");
        else
            Select(c.select);
        // The file is tampered with after opening and selecting, so the frame still holds the old
        // text.
        c.tamper(path);
        // The bytes are taken after tampering: the command must leave the tampered file exactly as
        // it found it.
        const std::string bytes = ReadBytes(QString::fromStdString(path));
        const ino_t inode = InodeOf(path);

        UiScript script;
        c.answer(script);
        script.AnswerNextMessage(IDOK);
        // When the vault no longer opens, the frame asks for it again through the load dialog,
        // which is cancelled here.
        if (c.vaultGone)
            script.OnDialog(CLoadDatabaseDlg::IDD, [](CDialog& d) { d.PressButton(IDCANCEL); });
        (m_frame.get()->*c.command)();
        ExpectNoProblems(script);
        // Checking the count first keeps Messages()[0] from being read when no message was shown.
        ASSERT_EQ(script.Messages().size(), 1u);
        const QString message = script.Messages()[0].text;
        if (c.vaultGone)
            EXPECT_EQ(message, VaultNoLongerOpensMessage());
        else
            EXPECT_TRUE(message.contains(QStringLiteral("no longer in the database file"))) << message.toStdString();
        EXPECT_EQ(ReadBytes(QString::fromStdString(path)), bytes);
        EXPECT_EQ(InodeOf(path), inode);
    }
}

TEST_F(EditingCommandsTest, FailedSavesSayWhichAndKeepTheVault)
{
    struct Case {
        const char* name;
        std::string header, description;
        void (CMainFrame::*command)();
        std::function<void(UiScript&)> answer;
        QString message;
    };
    const Case cases[] = {
        {"new entry", "Bank", "", &CMainFrame::OnCreateNewEntry,
         [](UiScript& s) {
             s.OnDialog(CChooseNewEntryTypeDlg::IDD, [](CDialog& d) { d.PressButton(IDOK); });
             s.OnDialog(CCreateNewEntryDlg::IDD, SaveLogon("New", "x"));
         },
         QStringLiteral("Error saving new entry to database.")},
        {"new category", "Bank", "", &CMainFrame::OnCreateNewCategory,
         [](UiScript& s) {
             s.OnDialog(CNewCategoryDlg::IDD, [](CDialog& d) {
                 d.SetDlgItemText(CNewCategoryDlg::IDC_NAME, QStringLiteral("New"));
                 d.PressButton(IDOK);
             });
         },
         QStringLiteral("Error saving new entry to database.")},
        {"rename", "Bank", "", &CMainFrame::OnEditCategory,
         [](UiScript& s) {
             s.OnDialog(CNewCategoryDlg::IDD, [](CDialog& d) {
                 d.SetDlgItemText(CNewCategoryDlg::IDC_NAME, QStringLiteral("New"));
                 d.PressButton(IDOK);
             });
         },
         QStringLiteral("Error saving new category to database.")},
        {"edit", "Bank", "Chase", &CMainFrame::OnEditEntry,
         [](UiScript& s) { s.OnDialog(CCreateNewEntryDlg::IDD, SaveLogon("Chase", "x")); },
         QStringLiteral("Error saving new entry to database.")},
        {"delete category", "Bank", "", &CMainFrame::OnDeleteItem, [](UiScript& s) { s.AnswerNextMessage(IDYES); },
         QStringLiteral("Error saving deleting category from database.")},
        {"delete entry", "Bank", "Chase", &CMainFrame::OnDeleteItem, [](UiScript& s) { s.AnswerNextMessage(IDYES); },
         QStringLiteral("Error saving deleting entry from database.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = OpenSample(SampleVault());
        const std::string bytes = ReadBytes(QString::fromStdString(path));
        // The record list and the tree are snapshotted so they can be compared after the failed
        // save.
        const std::vector<std::string> records = m_frame->m_records;
        const QStringList tree = TreeTexts();
        Select(c.header, c.description);

        UiScript script;
        c.answer(script);
        script.ExpectMessage(c.message);
        {
            // The object lives only inside the braces, so whatever it imposes with 16 lasts for
            // the command alone and ends before the file is read back.
            FileSizeLimit full(16);
            (m_frame.get()->*c.command)();
        }
        ExpectNoProblems(script);
        // The failure text must be the last message shown. A delete's question comes before it.
        EXPECT_EQ(script.Messages().back().text, c.message);
        EXPECT_EQ(ReadBytes(QString::fromStdString(path)), bytes);
        // The record list still matches the file and the tree: its items index their own records.
        EXPECT_EQ(m_frame->m_records, records);
        EXPECT_EQ(TreeTexts(), tree);
        // The selection survives the failure. For a category, the expected description is empty.
        EXPECT_EQ(GetTagValue(SelectedRecord(), Tag::Description), c.description);
    }
}

TEST_F(EditingCommandsTest, BackupThenRestoreBringsTheVaultBack)
{
    const std::string path = OpenSample(SampleVault());
    const std::string backup = Path("backups/copy.kvf");

    UiScript script;
    script.OnDialog(CBackupDlg::IDD, [&](CDialog& d) {
        d.SetDlgItemText(CBackupDlg::IDC_BACKUP_PATH, QString::fromStdString(backup));
        d.PressButton(IDOK);
    });
    // The expected messages end with a space, which must match exactly.
    script.ExpectMessage(QStringLiteral("Backup completed OK... "));
    m_frame->OnBackupDatabase();
    ExpectNoProblems(script);
    // The backup holds the vault text plus an OriginalPath tag naming where the vault lived.
    EXPECT_EQ(LoadDatabase(backup, "secret"), SampleVault() + "<OriginalPath>" + path + "</OriginalPath>");

    // The vault is lost; the restore puts the backup back where it came from and opens it.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    // Clearing the path and the password leaves the frame with no open vault, so the restore must
    // open the vault itself.
    m_frame->m_strVaultPath.clear();
    m_frame->m_strVaultPassword.clear();
    script.OnDialog(CRestoreDlg::IDD, [&](CDialog& d) {
        d.SetDlgItemText(CRestoreDlg::IDC_PASSWORD, QStringLiteral("secret"));
        d.SetDlgItemText(CRestoreDlg::IDC_BACKUP_PATH, QString::fromStdString(backup));
        // Reading the location fills the restore path from the backup's OriginalPath, as the check
        // on the next line confirms.
        d.PressButton(CRestoreDlg::IDC_READ_LOCATION);
        EXPECT_EQ(d.GetDlgItemText(CRestoreDlg::IDC_RESTORE_PATH), QString::fromStdString(path));
        d.PressButton(IDOK);
    });
    script.ExpectMessage(QStringLiteral("Restored database OK... "));
    m_frame->OnRestoreDatabase();
    ExpectNoProblems(script);

    // The restored file carries an empty OriginalPath tag, and the frame now holds the path and
    // password and remembers the path as the last one used.
    EXPECT_EQ(LoadDatabase(path, "secret"), SampleVault() + "<OriginalPath></OriginalPath>");
    EXPECT_EQ(m_frame->m_strVaultPath, path);
    EXPECT_EQ(m_frame->m_strVaultPassword, "secret");
    EXPECT_EQ(ReadSettingString(Setting::LastDataPath), path);
    EXPECT_EQ(TreeTexts(), QStringList({"Bank", "  Amex", "  Chase", "Empty one", "Mail", "  Home", "  Work"}));
}

// What the program writes is the vault format itself: another implementation of the cipher
// reads it to the exact text, and the command-line tool lists it.
TEST_F(EditingCommandsTest, EditedVaultReadsBackWithOpenSslAndTheCommandLineTool)
{
    const std::string path = OpenSample(SampleVault());
    Select("Bank", "Chase");
    UiScript script;
    script.OnDialog(CChooseNewEntryTypeDlg::IDD, [](CDialog& d) { d.PressButton(IDOK); });
    script.OnDialog(CCreateNewEntryDlg::IDD, SaveLogon("Zed", "pw"));
    // This handler serves OnEditCategory below, which renames Mail to Post.
    script.OnDialog(CNewCategoryDlg::IDD, [](CDialog& d) {
        d.SetDlgItemText(CNewCategoryDlg::IDC_NAME, QStringLiteral("Post"));
        d.PressButton(IDOK);
    });
    // With Bank/Chase selected, the new entry Zed is written under Bank.
    m_frame->OnCreateNewEntry();
    Select("Mail");
    m_frame->OnEditCategory();
    ExpectNoProblems(script);

    // The appended logon's header is Bank, so ReplaceAll changes only Mail's headers.
    const std::string expected =
        ReplaceAll(SampleVault() + NewLogon("Bank", "Zed", "pw"), "<Header>Mail</Header>", "<Header>Post</Header>");
    EXPECT_EQ(testvault::OpenSslCrypt(ReadBytes(QString::fromStdString(path)), "secret", false), expected);

    QProcess cli;
    // The password goes to the tool's standard input, and closeWriteChannel ends that input. The
    // wait for the tool to finish is capped at 30 seconds.
    cli.start(QStringLiteral(KARVOLA_CLI_PATH), {QStringLiteral("ls"), QString::fromStdString(path)});
    ASSERT_TRUE(cli.waitForStarted());
    cli.write("secret\n");
    cli.closeWriteChannel();
    ASSERT_TRUE(cli.waitForFinished(30000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    // The tool's listing must show the same order and indentation as the tree, with Zed under Bank
    // and Post in place of Mail.
    EXPECT_EQ(cli.readAllStandardOutput().toStdString(),
              "Bank\n  Amex\n  Chase\n  Zed\nEmpty one\nPost\n  Home\n  Work\n");
}

// An entry without a category hangs under the root item with empty text. Created or edited,
// it is the item the rebuilt tree selects, also when a category carries the same name.
TEST_F(EditingCommandsTest, NewAndEditedEntriesWithoutACategoryAreSelected)
{
    const std::string before = VaultText({"<Header>Zed</Header>", Entry("", "Loose"), Entry("Mail", "Home")});
    OpenSample(before);
    // With nothing selected, the new entry is written with an empty header.
    SelectNothing();
    const auto expectSelected = [this](const char* description, const char* password) {
        EXPECT_EQ(GetTagValue(SelectedRecord(), Tag::Header), "");
        EXPECT_EQ(GetTagValue(SelectedRecord(), Tag::Description), description);
        EXPECT_EQ(GetTagValue(SelectedRecord(), Tag::Password), password);
        EXPECT_EQ(m_frame->GetDocument()->m_strRecord, SelectedRecord());
        // m_bIsCategory must be false, meaning the document took the entry itself and not its root
        // item.
        EXPECT_FALSE(m_frame->GetDocument()->m_bIsCategory);
    };

    UiScript script;
    script.OnDialog(CChooseNewEntryTypeDlg::IDD, [](CDialog& d) { d.PressButton(IDOK); });
    script.OnDialog(CCreateNewEntryDlg::IDD, SaveLogon("Zed", "pw"));
    m_frame->OnCreateNewEntry();
    ExpectNoProblems(script);
    EXPECT_EQ(FileText(), before + NewLogon("", "Zed", "pw"));
    expectSelected("Zed", "pw");

    // Renamed by an edit, the entry stays selected under its new name.
    script.OnDialog(CCreateNewEntryDlg::IDD, SaveLogon("Zed renamed", "new"));
    m_frame->OnEditEntry();
    ExpectNoProblems(script);
    expectSelected("Zed renamed", "new");
    // The root with empty text comes first and holds both entries. The category Zed stays separate
    // and empty, even though an entry was once named Zed.
    EXPECT_EQ(TreeTexts(), QStringList({"", "  Loose", "  Zed renamed", "Mail", "  Home", "Zed"}))
        << TreeTexts().join('|').toStdString();
}

// A card edited out of the last place in its category leaves the category behind, empty, in
// the tree and in the file.
TEST_F(EditingCommandsTest, EditingTheLastCardIntoAnotherCategoryKeepsTheOldOne)
{
    CreditCardFields card;
    card.header = "Credit Cards";
    card.description = "Visa";
    card.cardType = "Visa";
    card.cardNumber = "4111";
    OpenSample("<Version>1.1</Version>" + MakeCreditCardRecord(card) + "<Entry>" + Entry("Mail", "Home") + "</Entry>");
    Select("Credit Cards", "Visa");

    UiScript script;
    script.OnDialog(CNewCreditCardEntryDlg::IDD, [](CDialog& d) {
        // A name typed into the category box moves the card to a new category.
        d.SetDlgItemText(CNewCreditCardEntryDlg::IDC_CATEGORY, QStringLiteral("Wallet"));
        d.PressButton(IDOK);
    });
    m_frame->OnEditEntry();
    ExpectNoProblems(script);

    EXPECT_EQ(TreeTexts(), QStringList({"Credit Cards", "Mail", "  Home", "Wallet", "  Visa"}))
        << TreeTexts().join('|').toStdString();
    card.header = "Wallet";
    const std::string file = FileText();
    EXPECT_NE(file.find(MakeCreditCardRecord(card)), std::string::npos) << file;
    // The emptied category is kept as a category record of its own in the file.
    EXPECT_NE(file.find(MakeCategoryRecord("Credit Cards")), std::string::npos) << file;
    EXPECT_EQ(GetTagValue(SelectedRecord(), Tag::Header), "Wallet");

    // Opened again, the vault still shows the empty category.
    Open(m_path);
    EXPECT_EQ(TreeTexts(), QStringList({"Credit Cards", "Mail", "  Home", "Wallet", "  Visa"}))
        << TreeTexts().join('|').toStdString();
}

}  // namespace
