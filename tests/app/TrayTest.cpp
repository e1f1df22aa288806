// The notification-area icon: its menu of commands and web sites, the mouse on the icon, opening
// a listed entry's site, and hiding into the notification area while there is one.

#include "AppTestSupport.h"
#include "FrameTestSupport.h"

#include "app/AppMessages.h"
#include "app/KarvolaDoc.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "app/Resources.h"
#include "app/TrayIcon.h"
#include "core/SettingsTable.h"
#include "core/VaultText.h"
#include "ui/Dialog.h"
#include "ui/UiScript.h"

#include <QAction>
#include <QMenu>

using namespace apptest;

namespace {

// The dialog id that UiScript matches to answer the prompt that opening a vault shows.
constexpr int kLoadDialog = 130;
// The exact text the refused-password test expects once the prompt is cancelled.
const QString kNeedPassword = QStringLiteral("Error you need to enter the database password.");

std::string Site(const std::string& header, const std::string& description, const std::string& url)
{
    // A listed web-site entry: the URL tag rides in Entry's extra text, so one record carries
    // header, description and URL together.
    return Entry(header, description, "<URL>" + url + "</URL>");
}

// A popup of the icon's menu as the user opens it: its items are made when it is about to show.
QMenu* Opened(QMenu* popup)
{
    // Emitting the signal directly runs the popup's lazy fill without putting it on screen, and
    // the popup is returned so calls can be chained.
    emit popup->aboutToShow();
    return popup;
}

// What a menu shows, one line per item: its text, the command id it carries in brackets, and
// "(disabled)" when it is; "-" for a separator. The items of a popup follow it, indented.
QStringList MenuLines(const QMenu* menu, const QString& indent = {})
{
    QStringList lines;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            lines << indent + QLatin1Char('-');
            continue;
        }
        QString line = indent + action->text();
        // CommandOf gives 0 for an item without a command, which the if skips, so popups and
        // category titles such as "Load web site:" or "Bank" show no bracket.
        if (const int id = CTrayIcon::CommandOf(action))
            line += QStringLiteral(" [%1]").arg(id);
        if (!action->isEnabled())
            line += QStringLiteral(" (disabled)");
        lines << line;
        // The popup is opened before its items are read, because they are only made on
        // aboutToShow; without this a lazily filled popup would list nothing.
        if (action->menu())
            lines << MenuLines(Opened(action->menu()), indent + QStringLiteral("  "));
    }
    return lines;
}

std::string Joined(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}

// The item of a menu (or of its popups) that carries this command.
QAction* FindCommand(const QMenu* menu, int id)
{
    // Searches depth first in menu order, opening each popup on the way so its items exist, and
    // returns the first item that carries the id.
    for (QAction* action : menu->actions()) {
        if (CTrayIcon::CommandOf(action) == id)
            return action;
        if (action->menu()) {
            if (QAction* found = FindCommand(Opened(action->menu()), id))
                return found;
        }
    }
    return nullptr;
}

class TrayTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_frame = NewStartedFrame();
        // The probe is replaced so the tests do not depend on whether the machine running them has
        // a notification area.
        SetTray(true);
        WriteSettingDword(Setting::AskCloseOrHide, 0);
        // Opening a site is replaced by recording the entry's description, so tests read from
        // m_opened which entries were opened and in what order; the index is into m_records, and
        // at() throws on an index past its end.
        m_frame->SetRecordSiteLoader([this](std::size_t index) {
            m_opened.push_back(GetTagValue(m_frame->m_records.at(index), Tag::Description));
        });
        m_frame->show();
    }

    void TearDown() override { m_frame.reset(); }

    void SetTray(bool available)
    {
        m_frame->SetTrayAvailableProbe([available] { return available; });
    }

    static void AnswerLoad(UiScript& script, const std::string& path)
    {
        // The two fields receive the vault path and the password, then OK is pressed, as a user
        // answering the prompt would.
        script.OnDialog(kLoadDialog, [path](CDialog& d) {
            d.SetDlgItemText(1000, QString::fromStdString(path));
            d.SetDlgItemText(1004, QStringLiteral("secret"));
            d.PressButton(IDOK);
        });
    }

    void Open(const std::string& path)
    {
        UiScript script;
        AnswerLoad(script, path);
        // OpenDatabase shows the prompt, which the script answers; ExpectNoProblems then checks
        // that nothing unexpected came up.
        ASSERT_TRUE(m_frame->OpenDatabase());
        ExpectNoProblems(script);
    }

    // The password is forgotten while the records stay.
    void ForgetPasswordKeepingRecords()
    {
        m_frame->ForgetVaultPassword();
        ASSERT_TRUE(m_frame->m_strVaultPassword.empty());
        ASSERT_FALSE(m_frame->m_records.empty());
    }

    QMenu* Menu() const { return m_frame->TrayIcon().Menu(); }

    std::unique_ptr<CMainFrame> m_frame;
    std::vector<std::string> m_opened;  // descriptions of the entries whose sites were opened
};

// --- The menu. ---

TEST_F(TrayTest, IconAndMenuBeforeAnyVault)
{
    const CTrayIcon& tray = m_frame->TrayIcon();
    ASSERT_NE(tray.Icon(), nullptr);
    EXPECT_EQ(tray.Icon()->toolTip(), QStringLiteral("Karvola"));
    EXPECT_FALSE(tray.Icon()->icon().isNull());
    EXPECT_EQ(tray.IconId(), 1);
    EXPECT_EQ(tray.Owner(), m_frame.get());
    ASSERT_NE(Menu(), nullptr);
    // With no vault the second place holds the disabled placeholder command; the full list fixes
    // both the order and the ids of the items, and separators show as "-".
    EXPECT_EQ(Joined(MenuLines(Menu())),
              Joined({"Show Karvola [32805]", "Load Web Site [32813] (disabled)", "Open Database [57601]",
                      "Change Database Password [32802]", "-", "Copy Username To Clipboard [57634]",
                      "Copy Password To Clipboard [32785]", "Empty Password from Clipboard [32798]", "-",
                      "Options [32826]", "-", "Exit [32804]"}));
}

struct MenuCase {
    const char* name;
    std::vector<std::string> records;
    QStringList webSiteLines;  // what stands at the second place of the menu
};

void PrintTo(const MenuCase& c, std::ostream* out)
{
    *out << c.name;
}

class BuildMenuTest : public TrayTest, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(BuildMenuTest, ListsEntriesWithAWebSite)
{
    CTrayIcon& tray = m_frame->TrayIcon();
    // BuildMenu is called directly with raw records, without opening a vault, so the listing rules
    // are tested apart from the tree.
    tray.BuildMenu(IDR_TRAY_MENU, GetParam().records);

    QStringList lines = MenuLines(Menu());
    ASSERT_GE(lines.size(), 2);
    // The other items stay as they are.
    EXPECT_EQ(lines.front(), QStringLiteral("Show Karvola [32805]"));
    EXPECT_EQ(lines.back(), QStringLiteral("Exit [32804]"));
    // Besides the second place, the menu has 11 top-level lines. The lines from index 1, size
    // minus 11 of them, are therefore the second place with its nested popup lines. Twelve lines
    // in the placeholder case give one line; 20 lines in the grouped case give the popup's 9.
    const qsizetype others = 11;
    EXPECT_EQ(Joined(lines.mid(1, lines.size() - others)), Joined(GetParam().webSiteLines));
    // However many entries are listed, they hang in one popup, so the top level keeps 12 items.
    EXPECT_EQ(Menu()->actions().size(), 12);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildMenuTest,
    ::testing::Values(
        MenuCase{"NothingListedKeepsThePlaceholder",
                 {"<Header>Mail</Header>", Entry("Mail", "Home"), "<Header>Bank</Header><URL>http://a</URL>"},
                 {"Load Web Site [32813] (disabled)"}},
        MenuCase{"EmptyList", {}, {"Load Web Site [32813] (disabled)"}},
        MenuCase{"GroupedInListOrder",
                 {Site("", "Loose", "http://l"), "<Header>Bank</Header>", Site("Bank", "Chase", "http://c"),
                  Site("bank", "Lower", "http://lower"), Entry("Bank", "No site"),
                  Site("Mail", "AT&T mail", "http://m"), Site("Bank", "Citi", "http://ci")},
                 {"Load web site:", "  Loose [32900]", "  Bank", "    Chase [32901]", "    Citi [32904]", "  bank",
                  "    Lower [32902]", "  Mail", "    AT&&T mail [32903]"}}),
    [](const ::testing::TestParamInfo<MenuCase>& testInfo) { return std::string(testInfo.param.name); });

TEST_F(TrayTest, EntriesBeyondTheCommandRangeAreDisabled)
{
    std::vector<std::string> records;
    // There are 202 entries, one more than the command range holds. E1 to E201 take 32900 to
    // 33100, and E202 still gets the next id, 33101, but its item is disabled.
    for (int i = 1; i <= 202; ++i)
        records.push_back(Site("", "E" + std::to_string(i), "http://e"));
    m_frame->TrayIcon().BuildMenu(IDR_TRAY_MENU, records);

    const QStringList lines = MenuLines(Menu());
    EXPECT_TRUE(lines.contains(QStringLiteral("  E1 [32900]")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  E201 [33100]")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  E202 [33101] (disabled)")));
}

TEST_F(TrayTest, RebuildingTheTreeRebuildsTheMenuAndClearingPasswordsEmptiesIt)
{
    // Opening a vault rebuilds the tree, and the icon's menu is rebuilt from it; Chase and Work
    // take the first two ids.
    Open(MakeVault("a.kvf", VaultText({Site("Bank", "Chase", "http://c"), Site("Mail", "Work", "http://w")})));
    EXPECT_EQ(Joined(MenuLines(Menu()).mid(1, 5)),
              Joined({"Load web site:", "  Bank", "    Chase [32900]", "  Mail", "    Work [32901]"}));

    // Clearing passwords puts the placeholder back and drops the web-site popup with its category
    // popups, so no name or index into the cleared records stays reachable from the menu.
    m_frame->ClearPasswords();
    // The entries' names and the indexes into the forgotten records go with them.
    EXPECT_EQ(MenuLines(Menu()).at(1), QStringLiteral("Load Web Site [32813] (disabled)"));
    EXPECT_EQ(m_frame->TrayIcon().WebSiteMenu(), nullptr);
    EXPECT_EQ(m_frame->TrayIcon().CategoryMenuCount(), 0u);
}

TEST_F(TrayTest, ARebuildMakesNoItemsUntilAPopupIsAboutToShow)
{
    // 10,000 listed entries over ten categories (category 0 first once sorted).
    std::string text = "<Version>1.1</Version>";
    for (int i = 0; i < 10000; ++i)
        text += "<Entry>" + Site("Category " + std::to_string(i % 10), "Site " + std::to_string(i), "http://s") +
                "</Entry>";
    Open(MakeVault("big.kvf", text));

    // Only the empty popup stands in the menu: no category, no entry has an item yet.
    const CTrayIcon& tray = m_frame->TrayIcon();
    QMenu* webSites = tray.WebSiteMenu();
    ASSERT_NE(webSites, nullptr);
    // With 10,000 listed entries there are still 12 top items: the only addition is the web-site
    // popup at index 1, with no actions inside.
    ASSERT_EQ(Menu()->actions().size(), 12);
    EXPECT_EQ(Menu()->actions().at(1), webSites->menuAction());
    EXPECT_TRUE(webSites->actions().isEmpty());
    EXPECT_EQ(tray.CategoryMenuCount(), 0u);

    // Opening "Load web site:" makes the ten category popups, still empty.
    Opened(webSites);
    // The popup's own aboutToShow makes one empty popup per category, ten here, and the icon
    // counts them.
    ASSERT_EQ(webSites->actions().size(), 10);
    EXPECT_EQ(tray.CategoryMenuCount(), 10u);
    for (const QAction* category : webSites->actions()) {
        ASSERT_NE(category->menu(), nullptr);
        EXPECT_TRUE(category->menu()->actions().isEmpty()) << category->text().toStdString();
    }

    // Opening one category makes its items alone, once, with the ids of the whole list.
    QMenu* first = webSites->actions().at(0)->menu();
    EXPECT_EQ(first->title(), QStringLiteral("Category 0"));
    Opened(first);
    // After two openings there are still 1000 items, so a popup that is already filled is not
    // filled again.
    Opened(first);
    ASSERT_EQ(first->actions().size(), 1000);
    EXPECT_EQ(CTrayIcon::CommandOf(first->actions().at(0)), ID_TRAY_ENTRY_FIRST);
    EXPECT_EQ(first->actions().at(0)->text(), QStringLiteral("Site 0"));
    // Index 200 has id 32900 + 200 = 33100, the last in the range, and is enabled; index 201 gets
    // 33101 and is disabled, as E202 is above.
    EXPECT_TRUE(first->actions().at(200)->isEnabled());
    EXPECT_FALSE(first->actions().at(201)->isEnabled());
    // The second category was never opened, so it stays empty.
    EXPECT_TRUE(webSites->actions().at(1)->menu()->actions().isEmpty());
}

// --- The mouse on the icon. ---

struct NotifyCase {
    const char* name;
    int message;
    bool hiddenBefore;
    bool hiddenAfter;
    const char* menuFirstItem;  // null: no menu shows
};

void PrintTo(const NotifyCase& c, std::ostream* out)
{
    *out << c.name;
}

class TrayNotifyTest : public TrayTest, public ::testing::WithParamInterface<NotifyCase> {};

TEST_P(TrayNotifyTest, EachMouseMessage)
{
    const NotifyCase& c = GetParam();
    // The vault stays open however the window moves: nothing is asked for.
    WriteSettingDword(Setting::ClearPassOnMinimize, 0);
    m_frame->m_strVaultPassword = "secret";
    if (c.hiddenBefore)
        m_frame->hide();

    UiScript script;
    // The message is posted, not sent, so nothing happens until Pump runs the event loop.
    PostAppMessage(m_frame.get(), WM_TRAY_NOTIFY, 0, c.message);
    Pump();

    EXPECT_EQ(m_frame->IsHiddenFromUser(), c.hiddenAfter);
    // The menu shows only for the right button; its first item names what it would do, Hide
    // Karvola while the window shows and Show Karvola while it is hidden.
    EXPECT_EQ(Menu()->isVisible(), c.menuFirstItem != nullptr);
    if (c.menuFirstItem) {
        EXPECT_EQ(Menu()->actions().constFirst()->text(), QString::fromLatin1(c.menuFirstItem));
    }
    EXPECT_TRUE(script.Problems().isEmpty() && script.DialogsRun().empty());
    // Closes the popup that the right-button cases open.
    Menu()->hide();
}

INSTANTIATE_TEST_SUITE_P(
    Messages, TrayNotifyTest,
    ::testing::Values(NotifyCase{"DoubleClickHides", WM_LBUTTONDBLCLK, false, true, nullptr},
                      NotifyCase{"DoubleClickShows", WM_LBUTTONDBLCLK, true, false, nullptr},
                      NotifyCase{"RightButtonWhileShown", WM_RBUTTONDOWN, false, false, "Hide Karvola"},
                      NotifyCase{"RightButtonWhileHidden", WM_RBUTTONDOWN, true, true, "Show Karvola"},
                      NotifyCase{"LeftClickDoesNothing", WM_LBUTTONDOWN, false, false, nullptr},
                      NotifyCase{"LeftButtonUpDoesNothing", 0x0202, true, true, nullptr},
                      NotifyCase{"MiddleButtonDoesNothing", WM_MBUTTONDOWN, false, false, nullptr}),
    [](const ::testing::TestParamInfo<NotifyCase>& testInfo) { return std::string(testInfo.param.name); });

struct ActivationCase {
    const char* name;
    TrayProtocol protocol;
    std::vector<QSystemTrayIcon::ActivationReason> reasons;
    std::vector<int> messages;
    bool hiddenAfter;  // the window was shown before
};

void PrintTo(const ActivationCase& c, std::ostream* out)
{
    *out << c.name;
}

class ActivationTest : public TrayTest, public ::testing::WithParamInterface<ActivationCase> {};

TEST_P(ActivationTest, ReportsTheMouseMessageAndTogglesOnce)
{
    const ActivationCase& c = GetParam();
    WriteSettingDword(Setting::ClearPassOnMinimize, 0);
    m_frame->m_strVaultPassword = "secret";
    CTrayIcon& tray = m_frame->TrayIcon();
    tray.SetProtocol(c.protocol);
    // A D-Bus host shows the menu itself; on X11 the frame shows it.
    EXPECT_EQ(tray.Icon()->contextMenu(), c.protocol == TrayProtocol::DBus ? Menu() : nullptr);

    // Activations as a user's clicks bring them.
    for (const auto reason : c.reasons)
        tray.OnActivated(reason);
    // Pump runs the event loop before the window's state is read.
    Pump();
    EXPECT_EQ(m_frame->IsHiddenFromUser(), c.hiddenAfter);

    // A fresh icon reports the mapping from activation to mouse message on its own; one object is
    // fed the whole sequence because, in the D-Bus double case, the message depends on the
    // activation before it.
    CTrayIcon standalone;
    standalone.SetProtocol(c.protocol);
    std::vector<int> messages;
    for (const auto reason : c.reasons)
        messages.push_back(standalone.MouseMessageFor(reason));
    EXPECT_EQ(messages, c.messages);
    Menu()->hide();
}

using R = QSystemTrayIcon::ActivationReason;

INSTANTIATE_TEST_SUITE_P(
    Protocols, ActivationTest,
    ::testing::Values(ActivationCase{"X11DoubleClick",
                                     TrayProtocol::X11,
                                     {R::Trigger, R::DoubleClick},
                                     {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK},
                                     true},
                      ActivationCase{"X11SingleClick", TrayProtocol::X11, {R::Trigger}, {WM_LBUTTONDOWN}, false},
                      ActivationCase{"X11RightAndMiddle",
                                     TrayProtocol::X11,
                                     {R::Context, R::MiddleClick},
                                     {WM_RBUTTONDOWN, WM_MBUTTONDOWN},
                                     false},
                      ActivationCase{"DBusActivation", TrayProtocol::DBus, {R::Trigger}, {WM_LBUTTONDBLCLK}, true},
                      ActivationCase{"DBusDoubleActivationTogglesOnce",
                                     TrayProtocol::DBus,
                                     {R::Trigger, R::Trigger},
                                     {WM_LBUTTONDBLCLK, 0},
                                     true},
                      ActivationCase{"DBusMenuRequest", TrayProtocol::DBus, {R::Context}, {0}, false}),
    [](const ::testing::TestParamInfo<ActivationCase>& testInfo) { return std::string(testInfo.param.name); });

// --- Opening a listed entry's web site. ---

class TrayEntryTest : public TrayTest {
protected:
    void SetUp() override
    {
        TrayTest::SetUp();
        // Listed after sorting: Chase, then Work; "No site" is not listed.
        m_first = MakeVault("a.kvf", VaultText({Site("Mail", "Work", "http://w"), Entry("Mail", "No site"),
                                                Site("Bank", "Chase", "http://c")}));
        // The second vault lists Daily, then Store, so the same command id names a different entry
        // there.
        m_second =
            MakeVault("b.kvf", VaultText({Site("Shop", "Store", "http://s"), Site("News", "Daily", "http://d")}));
        Open(m_first);
    }

    std::string m_first;
    std::string m_second;
};

TEST_F(TrayEntryTest, SelectsAndShowsTheEntryThenOpensItsSite)
{
    UiScript script;
    // ID_TRAY_ENTRY_FIRST + 1 is Work; executing it selects Work in the tree, makes it the
    // document's record and opens its site.
    ASSERT_TRUE(m_frame->Router().Execute(ID_TRAY_ENTRY_FIRST + 1));
    EXPECT_EQ(m_opened, (std::vector<std::string>{"Work"}));
    const int selected = m_frame->GetTreeView()->GetSelectedIndex();
    ASSERT_GE(selected, 0);
    EXPECT_EQ(GetTagValue(m_frame->m_records.at(static_cast<std::size_t>(selected)), Tag::Description), "Work");
    EXPECT_EQ(GetTagValue(m_frame->GetDocument()->m_strRecord, Tag::Description), "Work");
    ExpectNoProblems(script);
}

TEST_F(TrayEntryTest, ChosenFromTheMenuOnceItHasClosed)
{
    QAction* item = FindCommand(Menu(), ID_TRAY_ENTRY_FIRST);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Chase"));
    // Triggering the item opens nothing at once; the site opens only after Pump runs the event
    // loop, once the menu has closed.
    item->trigger();
    EXPECT_TRUE(m_opened.empty());
    Pump();
    EXPECT_EQ(m_opened, (std::vector<std::string>{"Chase"}));
}

TEST_F(TrayEntryTest, AfterThePasswordWasForgottenTheVaultOpenedThenDecides)
{
    ForgetPasswordKeepingRecords();
    UiScript script;
    AnswerLoad(script, m_second);
    // With the password forgotten, the command first asks for a vault. The answer opens the second
    // one, and the id is resolved against that vault's listing, not the records the menu was built
    // from.
    ASSERT_TRUE(m_frame->Router().Execute(ID_TRAY_ENTRY_FIRST + 1));
    ExpectNoProblems(script);
    EXPECT_EQ(m_frame->m_strVaultPath, m_second);
    // The second entry listed in the vault just opened: Daily, then Store.
    EXPECT_EQ(m_opened, (std::vector<std::string>{"Store"}));
}

TEST_F(TrayEntryTest, RefusedVaultAndMissingEntryOpenNothing)
{
    ForgetPasswordKeepingRecords();
    {
        UiScript script;
        // Cancelling the prompt shows the need-password message and opens nothing.
        script.OnDialog(kLoadDialog, [](CDialog& d) { d.PressButton(IDCANCEL); });
        script.ExpectMessage(kNeedPassword);
        m_frame->OnLoadTrayEntry(ID_TRAY_ENTRY_FIRST);
        ExpectNoProblems(script);
    }
    Open(m_first);
    {
        // Only two entries are listed: the third place is silently nothing.
        UiScript script;
        // ID_TRAY_ENTRY_FIRST + 2 is one past the two listed entries.
        m_frame->OnLoadTrayEntry(ID_TRAY_ENTRY_FIRST + 2);
        ExpectNoProblems(script);
        EXPECT_TRUE(script.Messages().empty());
    }
    EXPECT_TRUE(m_opened.empty());
}

// --- Hiding into the notification area, or minimising where there is none. ---

class TrayHideTest : public TrayTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        TrayTest::SetUp();
        SetTray(GetParam());
        WriteSettingDword(Setting::ClearPassOnMinimize, 0);
        m_frame->m_strVaultPassword = "secret";
    }

    void ExpectOutOfTheWay() const
    {
        EXPECT_TRUE(m_frame->IsHiddenFromUser());
        // With a notification area the window is hidden outright; without one it stays visible but
        // minimised. Either way it counts as hidden from the user.
        EXPECT_EQ(m_frame->isVisible(), !GetParam());
        EXPECT_EQ(m_frame->isMinimized(), !GetParam());
    }
};

TEST_P(TrayHideTest, HideFromTheIconsMenuAndShowByDoubleClick)
{
    QAction* hide = FindCommand(Menu(), ID_SHOW_HIDE);
    ASSERT_NE(hide, nullptr);
    // Triggering the show/hide item and pumping hides the window in whichever of the two ways the
    // parameter decides.
    hide->trigger();
    Pump();
    ExpectOutOfTheWay();

    // A double click brings the window back from either state, visible and not minimised.
    m_frame->OnTrayNotify(WM_LBUTTONDBLCLK);
    Pump();
    EXPECT_FALSE(m_frame->IsHiddenFromUser());
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_FALSE(m_frame->isMinimized());
}

TEST_P(TrayHideTest, StartingHidden)
{
    // A separate frame, not shown beforehand, tests hiding at start: it ends up visible only when
    // there is no notification area.
    CMainFrame frame;
    const bool available = GetParam();
    frame.SetTrayAvailableProbe([available] { return available; });
    frame.StartHidden();
    EXPECT_TRUE(frame.IsHiddenFromUser());
    EXPECT_EQ(frame.isVisible(), !GetParam());
}

INSTANTIATE_TEST_SUITE_P(Tray, TrayHideTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& testInfo) {
                             return std::string(testInfo.param ? "NotificationArea" : "NoNotificationArea");
                         });

TEST_F(TrayTest, NotificationAreaGoingAwayMinimisesAHiddenWindow)
{
    WriteSettingDword(Setting::ClearPassOnMinimize, 0);
    // The first check records that the notification area is there, so OnShowHide hides the window
    // outright.
    m_frame->CheckTrayAvailable();
    m_frame->OnShowHide();
    ASSERT_FALSE(m_frame->isVisible());

    SetTray(false);
    // When the area goes away, the hidden window is made visible and minimised, and it still
    // counts as hidden from the user.
    m_frame->CheckTrayAvailable();
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_TRUE(m_frame->isMinimized());
    EXPECT_TRUE(m_frame->IsHiddenFromUser());

    // When it comes back a visible window is left where it is.
    SetTray(true);
    m_frame->CheckTrayAvailable();
    EXPECT_TRUE(m_frame->isMinimized());
}

}  // namespace
