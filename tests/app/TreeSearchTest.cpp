// The search box above the tree, and what the tree shows beside it: Expand All and Collapse
// All, the title, tooltips of names cut off.

#include "AppTestSupport.h"
#include "FrameTestSupport.h"
#include "app/dialogs/LoadDatabaseDlg.h"

#include "app/ElidedToolTips.h"
#include "app/KarvolaDoc.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "app/Resources.h"
#include "app/SearchBox.h"
#include "app/TreeSearch.h"
#include "core/SettingsTable.h"
#include "core/VaultText.h"
#include "ui/UiScript.h"

#include <QAction>
#include <QMenu>
#include <QTest>

using namespace apptest;

namespace {

class TreeSearchTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_frame = NewStartedFrame();
        // "Zürich" in Windows-1252, as today's vaults hold it.
        m_path = MakeVault(
            "search.kvf",
            VaultText({Entry("Bank", "Chase", "<UserID>me</UserID><Password>p1x9</Password>"), Entry("Bank", "Amex"),
                       Entry("Mail", "Work", "<Notes>Z\xFCrich office</Notes>"), Entry("Mail", "Home"),
                       Entry("Travel", "Norwegian Air Shuttle", "<URL>https://norwegian.com</URL>")}));
    }

    void TearDown() override { m_frame.reset(); }

    void Open()
    {
        UiScript script;
        script.OnDialog(CLoadDatabaseDlg::IDD, [this](CDialog& d) {
            d.SetDlgItemText(CLoadDatabaseDlg::IDC_PATH, QString::fromStdString(m_path));
            d.SetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD, QStringLiteral("secret"));
            d.PressButton(IDOK);
        });
        ASSERT_TRUE(m_frame->OpenDatabase());
        ExpectNoProblems(script);
    }

    CLeftView* Tree() const { return m_frame->GetTreeView(); }
    CSearchBox* Box() const { return m_frame->GetSearchBox(); }
    QStringList Shown() const { return TreeTexts(*Tree()); }

    void Type(const char* text) { QTest::keyClicks(Box(), QString::fromUtf8(text)); }

    // The description of the selected item (a category: its name), or empty.
    std::string Selected() const
    {
        const int selected = Tree()->GetSelectedIndex();
        if (selected < 0)
            return {};
        const std::string& record = m_frame->m_records.at(static_cast<std::size_t>(selected));
        return IsEntryRecord(record) ? GetTagValue(record, Tag::Description) : GetTagValue(record, Tag::Header);
    }

    std::pair<std::string, std::string> SavedSelection() const
    {
        return {ReadSettingString(Setting::LastHeader), ReadSettingString(Setting::LastDescription)};
    }

    void ShowActive()
    {
        m_frame->show();
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    }

    std::unique_ptr<CMainFrame> m_frame;
    std::string m_path;
};

const QStringList kWholeTree = {"Bank",   "  Amex", "  Chase", "Mail",
                                "  Home", "  Work", "Travel",  "  Norwegian Air Shuttle"};

TEST_F(TreeSearchTest, TypingShowsOnlyTheMatchesOpenWithTheFirstSelected)
{
    Open();
    ASSERT_EQ(Shown(), kWholeTree);

    Type("zurich");
    EXPECT_EQ(Shown(), QStringList({"Mail", "  Work"}));
    EXPECT_TRUE(Tree()->isExpanded(Tree()->Model()->index(0, 0)));
    EXPECT_EQ(Selected(), "Work");
    EXPECT_EQ(m_frame->GetDocument()->m_strRecord, m_frame->m_records.at(Tree()->GetSelectedIndex()));

    // Letter by letter the tree follows; a category's name matches its entries.
    Box()->clear();
    Type("m");
    EXPECT_EQ(Shown(), kWholeTree);  // Amex, Chase's user "me", Mail, norwegian.com
    EXPECT_EQ(Selected(), "Amex");
    Type("a");
    EXPECT_EQ(Shown(), QStringList({"Mail", "  Home", "  Work"}));
    EXPECT_EQ(Selected(), "Home");
    Type("il -work");
    EXPECT_EQ(Shown(), QStringList({"Mail", "  Home"}));

    // Nothing matches: an empty tree, nothing selected, the detail pane empty.
    Type(" shuttle");
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(Tree()->GetSelectedIndex(), -1);
    EXPECT_TRUE(m_frame->GetDocument()->m_strRecord.empty());

    // Web sites are searched; so are passwords, once the box's menu says so.
    Box()->clear();
    Type("norwegian.com");
    EXPECT_EQ(Shown(), QStringList({"Travel", "  Norwegian Air Shuttle"}));
    Box()->clear();
    Type("p1x9");
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_FALSE(Box()->SecretsAction()->isChecked());
    Box()->SecretsAction()->trigger();
    EXPECT_EQ(Shown(), QStringList({"Bank", "  Chase"}));
    Box()->SecretsAction()->trigger();
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(TreeSearchTest, EnterTakesTheMatchArrowsMoveEscapeRestores)
{
    Open();
    Tree()->SelectItemByName("Bank", "Chase");
    ShowActive();
    QTest::keyClick(Tree(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(Box()->hasFocus());

    Type("a");  // Amex, Chase, Mail's Home? no: Bank (all), Mail (category), Travel (Air, Shuttle)
    ASSERT_EQ(Shown(), kWholeTree);
    EXPECT_EQ(Selected(), "Amex");
    QTest::keyClick(Box(), Qt::Key_Down);
    EXPECT_EQ(Selected(), "Chase");
    QTest::keyClick(Box(), Qt::Key_Down);  // across to the next category
    EXPECT_EQ(Selected(), "Home");
    QTest::keyClick(Box(), Qt::Key_Up);
    QTest::keyClick(Box(), Qt::Key_Up);
    QTest::keyClick(Box(), Qt::Key_Up);  // stays on the first
    EXPECT_EQ(Selected(), "Amex");
    EXPECT_TRUE(Box()->hasFocus());

    Box()->clear();
    Type("home");
    QTest::keyClick(Box(), Qt::Key_Return);
    EXPECT_TRUE(Tree()->hasFocus());
    EXPECT_EQ(Selected(), "Home");

    // "/" from the tree finds again; Escape returns to the whole tree and the item selected
    // before the search, with the tree in the focus.
    QTest::keyClick(Tree(), Qt::Key_Slash);
    ASSERT_TRUE(Box()->hasFocus());
    EXPECT_EQ(Box()->selectedText(), QStringLiteral("home"));
    QTest::keyClick(Box(), Qt::Key_Escape);
    EXPECT_TRUE(Box()->text().isEmpty());
    EXPECT_EQ(Shown(), kWholeTree);
    EXPECT_EQ(Selected(), "Chase");
    EXPECT_TRUE(Tree()->hasFocus());

    // Escape in the tree ends a search too.
    Type("work");
    QTest::keyClick(Box(), Qt::Key_Enter);
    QTest::keyClick(Tree(), Qt::Key_Escape);
    EXPECT_EQ(Shown(), kWholeTree);
    EXPECT_EQ(Selected(), "Chase");

    // In the box "/" is typed, not a command.
    QTest::keyClick(Tree(), Qt::Key_Slash);
    Type("url:https://nor");
    EXPECT_EQ(Box()->text(), QStringLiteral("url:https://nor"));
    EXPECT_EQ(Shown(), QStringList({"Travel", "  Norwegian Air Shuttle"}));
}

TEST_F(TreeSearchTest, TheSavedSelectionTheVaultAndTheTrayMenuStayAsTheyWere)
{
    Open();
    Tree()->SelectItemByName("Bank", "Chase");
    m_frame->SaveLastSelection();
    const std::string vault = ReadBytes(m_path);
    const int trayItems =
        m_frame->TrayIcon().Menu() ? static_cast<int>(m_frame->TrayIcon().Menu()->actions().size()) : -1;

    Type("home");
    ASSERT_EQ(Selected(), "Home");
    // Whatever saves the selection while matches show saves the one before the search.
    m_frame->SaveLastSelection();
    EXPECT_EQ(SavedSelection(), std::make_pair(std::string("Bank"), std::string("Chase")));
    // Searching writes nothing.
    EXPECT_EQ(ReadBytes(m_path), vault);

    // A rebuild (here a save) keeps the search going and its match selected.
    Box()->clear();
    Type("mail");
    QTest::keyClick(Box(), Qt::Key_Down);
    ASSERT_EQ(Selected(), "Work");
    ASSERT_TRUE(m_frame->SaveRecords(true));
    EXPECT_EQ(Shown(), QStringList({"Mail", "  Home", "  Work"}));
    EXPECT_EQ(Selected(), "Work");
    EXPECT_EQ(SavedSelection(), std::make_pair(std::string("Bank"), std::string("Chase")));

    // Hiding the window ends the search.
    m_frame->SetTrayAvailableProbe([] { return true; });
    m_frame->show();
    m_frame->Router().Execute(ID_SHOW_HIDE);
    EXPECT_FALSE(m_frame->isVisible());
    EXPECT_TRUE(Box()->text().isEmpty());
    EXPECT_EQ(Shown(), kWholeTree);
    EXPECT_EQ(Selected(), "Chase");
    EXPECT_EQ(SavedSelection(), std::make_pair(std::string("Bank"), std::string("Chase")));

    // Nor did it touch the icon's menu.
    const int trayNow =
        m_frame->TrayIcon().Menu() ? static_cast<int>(m_frame->TrayIcon().Menu()->actions().size()) : -1;
    EXPECT_EQ(trayNow, trayItems);
}

TEST_F(TreeSearchTest, ForgettingTheVaultEmptiesTheBox)
{
    Open();
    Type("chase");
    ASSERT_EQ(Shown(), QStringList({"Bank", "  Chase"}));
    m_frame->ClearPasswords();
    EXPECT_TRUE(Box()->text().isEmpty());
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_FALSE(m_frame->GetTreeSearch()->IsShowingMatches());
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Karvola"));

    Open();
    EXPECT_EQ(Shown(), kWholeTree);
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Karvola - search.kvf"));
}

TEST_F(TreeSearchTest, ExpandAllAndCollapseAllLastAcrossRebuilds)
{
    Open();
    const auto openCount = [this] {
        int open = 0;
        for (int row = 0; row < Tree()->Model()->rowCount(); ++row)
            open += Tree()->isExpanded(Tree()->Model()->index(row, 0)) ? 1 : 0;
        return open;
    };
    ASSERT_TRUE(m_frame->Router().Execute(ID_EXPAND_ALL));
    EXPECT_EQ(openCount(), 3);
    ASSERT_TRUE(m_frame->SaveRecords(true));
    EXPECT_EQ(openCount(), 3);

    // A search opens its categories without changing which ones the user keeps open.
    ASSERT_TRUE(m_frame->Router().Execute(ID_COLLAPSE_ALL));
    Type("home");
    Box()->clear();
    EXPECT_EQ(openCount(), 0);
    ASSERT_TRUE(m_frame->SaveRecords(true));
    EXPECT_EQ(openCount(), 0);
}

TEST_F(TreeSearchTest, NamesCutOffShowWholeInTheirTooltip)
{
    Open();
    m_frame->resize(600, 400);
    m_frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    Tree()->ExpandAllCategories();
    const auto* tips = Tree()->findChild<CElidedItemToolTips*>();
    ASSERT_NE(tips, nullptr);
    const QModelIndex travel = Tree()->Model()->index(2, 0);
    const QModelIndex shuttle = Tree()->Model()->index(0, 0, travel);
    const QModelIndex amex = Tree()->Model()->index(0, 0, Tree()->Model()->index(0, 0));

    Tree()->setFixedWidth(Tree()->visualRect(shuttle).left() + 90);
    QCoreApplication::processEvents();
    EXPECT_EQ(tips->ToolTipAt(Tree()->visualRect(shuttle).center()), QStringLiteral("Norwegian Air Shuttle"));
    EXPECT_TRUE(tips->ToolTipAt(Tree()->visualRect(amex).center()).isEmpty());

    Tree()->setFixedWidth(500);
    QCoreApplication::processEvents();
    EXPECT_TRUE(tips->ToolTipAt(Tree()->visualRect(shuttle).center()).isEmpty());
}

TEST_F(TreeSearchTest, TheBoxMenuOffersTheSecretsSwitchOffByDefault)
{
    const QList<QAction*> items = Box()->OptionsMenu()->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first()->text(), QStringLiteral("Search passwords and card numbers"));
    EXPECT_TRUE(items.first()->isCheckable());
    EXPECT_FALSE(items.first()->isChecked());
}

}  // namespace
