// The main frame's window: menu, toolbar, keys, command states, status bar, placement and
// the tree's context menu.

#include "AppTestSupport.h"
#include "FrameTestSupport.h"
#include "app/dialogs/LoadDatabaseDlg.h"

#include "app/AppMessages.h"
#include "app/CategoryTreeModel.h"
#include "app/KarvolaDoc.h"
#include "app/KarvolaView.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "app/MyEdit.h"
#include "app/Resources.h"
#include "app/SearchBox.h"
#include "core/SettingsTable.h"
#include "core/VaultText.h"
#include "ui/Dialog.h"
#include "ui/UiScript.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QTextCursor>
#include <QToolBar>

#include <map>
#include <set>

using namespace apptest;

namespace {

// Tests the main frame's window as the user meets it. Each FrameTest gets a fresh frame from
// NewStartedFrame, while PlacementTest builds its own frames after writing a stored rectangle to
// the settings. The menu bar, toolbar and key bindings are compared with tables of texts and
// command ids read through CommandRouter. Key handling and the tree's context menu replace command
// handlers with counters, after loading a vault through a scripted load dialog.
// Router().UpdateEnabled must run after handlers change, because that is what enables or disables
// each action.
class FrameTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_frame = NewStartedFrame();
    }

    // The frame is destroyed here, between tests, rather than when the fixture object goes away.
    void TearDown() override { m_frame.reset(); }

    std::unique_ptr<CMainFrame> m_frame;
};

// What a menu item shows: its text, and after a tab the key shown for it.
QString ShownText(const QAction* action)
{
    // A separator yields an empty string, which the tables write as "".
    if (action->isSeparator())
        return {};
    QString text = action->text();
    // Text that already holds a tab is kept as it is. Otherwise the shortcut is appended in
    // portable form, so "&Open Database" with Ctrl+O becomes "&Open Database\tCtrl+O".
    if (!text.contains(QLatin1Char('\t')) && !action->shortcut().isEmpty())
        text += QLatin1Char('\t') + action->shortcut().toString(QKeySequence::PortableText);
    return text;
}

TEST_F(FrameTest, MenuIsLaidOutAsDesigned)
{
    const std::vector<std::pair<QString, QStringList>> expected = {
        {"&File",
         {"&Open Database\tCtrl+O", "Create New &Database\tCtrl+D", "Change Database Password", "Backup Database",
          "Restore Database", "Import...", "Merge Database...", "", "Create &New Category\tCtrl+N",
          "Create New &Entry\tCtrl+E", "", "&Print...", "Print Pre&view", "P&rint Setup...", "", "E&xit"}},
        {"&Edit",
         {"&Copy Username to Clipboard\tCtrl+C", "Copy &Password to Clipboard\tCtrl+P", "Empty Password from Clipboard",
          "", "Edit Selected Category", "Edit Selected Entry", "Delete Selected Item", "", "&Find Entry\tCtrl+F"}},
        {"&View", {"E&xpand All", "&Collapse All"}},
        {"&Tools",
         {"Lock Down Web Browser", "Restore Browser To Default", "Load Selected Web Site",
          "Show &Popup Password Window\tCtrl+I", "", "Strengthen Vault Encryption...", "Password Report...", "",
          "Options"}},
        {"&Help", {"&About Karvola...", "Online Help Page"}},
    };
    // Runs parallel to the table above, menu by menu and item by item, with 0 wherever the text is
    // a separator.
    const std::vector<std::vector<int>> ids = {
        {57601, 57600, 32802, 32787, 32786, 33300, 33200, 0, 32774, 32772, 0, 32803, 57609, 57606, 0, 57665},
        {57634, 32785, 32798, 0, 32789, 32790, 32791, 0, 33220},
        {33221, 33222},
        {32820, 32821, 1033, 32822, 0, 32827, 33240, 0, 32826},
        {57664, 32793},
    };

    const QList<QAction*> menus = m_frame->menuBar()->actions();
    // The menu count is asserted first, because the loop indexes the expected tables by menu
    // position.
    ASSERT_EQ(menus.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t m = 0; m < expected.size(); ++m) {
        const QAction* menuAction = menus[static_cast<qsizetype>(m)];
        EXPECT_EQ(menuAction->text(), expected[m].first);
        QStringList texts;
        std::vector<int> itemIds;
        for (const QAction* item : menuAction->menu()->actions()) {
            texts << ShownText(item);
            // The name assistive technology reads is the text alone; the key is the shortcut.
            EXPECT_FALSE(item->text().contains(QLatin1Char('\t'))) << item->text().toStdString();
            // Separators have no command, so they are recorded as 0 to keep the positions aligned
            // with the texts.
            itemIds.push_back(item->isSeparator() ? 0 : CommandRouter::CommandId(item));
        }
        EXPECT_EQ(texts, expected[m].second) << expected[m].first.toStdString();
        EXPECT_EQ(itemIds, ids[m]) << expected[m].first.toStdString();
    }
}

TEST_F(FrameTest, ToolBarHoldsTheButtonsInOrderWithPrompts)
{
    const QToolBar* toolBar = m_frame->findChild<QToolBar*>();
    ASSERT_NE(toolBar, nullptr);
    std::vector<int> ids;
    for (const QAction* action : toolBar->actions()) {
        ids.push_back(action->isSeparator() ? 0 : CommandRouter::CommandId(action));
        if (!action->isSeparator()) {
            // Each button other than a separator must carry an icon; the command id is printed
            // when one is missing.
            EXPECT_FALSE(action->icon().isNull()) << CommandRouter::CommandId(action);
        }
    }
    EXPECT_EQ(ids,
              (std::vector<int>{57601, 32774, 32772, 32790, 32791, 0, 57634, 32785, 32798, 0, 32803, 1033, 32822}));

    // A null tip means only the status prompt is checked for that command; some of the listed
    // commands are not on the toolbar at all.
    struct Prompt {
        int id;
        const char* prompt;
        const char* tip;
    };
    const Prompt prompts[] = {
        {57601, "Open an existing database", "Open an existing database"},
        {57600, "Create a new database entry", "Create a new database entry"},
        {32772, "Create a new password entry in the selected heading",
         "Create a new password entry in the selected heading"},
        {57609, "Display full pages", "Print Preview"},
        {57665, "Quit the application; prompts to save documents", "Exit"},
        {57664, "Display program information, version number and copyright", "About"},
        {32822, "Show popup password window", "Show popup password window"},
        {57607, "Print the active document", "Print"},
        {32786, "Restores a database from a backed up source", nullptr},
        {32793, "Load online help page", nullptr},
    };
    for (const Prompt& p : prompts) {
        // Looks up the router's action for the id, which also covers menu-only commands.
        const QAction* action = m_frame->Router().Action(p.id);
        EXPECT_EQ(action->statusTip(), QString::fromLatin1(p.prompt)) << p.id;
        if (p.tip) {
            EXPECT_EQ(action->toolTip(), QString::fromLatin1(p.tip)) << p.id;
        }
    }
}

TEST_F(FrameTest, OnlyTheAcceleratorTableBindsKeys)
{
    // Maps each key's portable text to its command. A later action with the same key overwrites
    // the earlier one.
    std::map<QString, int> bound;
    for (const QAction* action : m_frame->findChildren<QAction*>()) {
        // The keys shown beside the copy items are widget shortcuts of menu and toolbar
        // actions, which never match.
        if (action->shortcutContext() == Qt::WidgetShortcut)
            continue;
        for (const QKeySequence& key : action->shortcuts())
            bound[key.toString(QKeySequence::PortableText)] = CommandRouter::CommandId(action);
    }
    // Both Ctrl+F and "/" bind the same command, and every other key binds exactly one.
    const std::map<QString, int> expected = {{"Ctrl+D", 57600}, {"Ctrl+O", 57601}, {"Ctrl+C", 57634},
                                             {"Ctrl+P", 32785}, {"Ctrl+E", 32772}, {"Ctrl+N", 32774},
                                             {"Ctrl+F", 33220}, {"/", 33220},      {"Ctrl+I", 32822}};
    EXPECT_EQ(bound, expected);
}

TEST_F(FrameTest, KeysRunTheirCommandsWhereverTheFocusIsInTheWindow)
{
    // One entry has a user name, a password and notes, so the detail pane fills its text boxes
    // once that entry is selected.
    const std::string path = MakeVault(
        "v.kvf",
        VaultText({Entry("Bank", "Chase", "<UserID>me</UserID><Password>pw</Password><Notes>some notes</Notes>"),
                   Entry("Mail", "Home")}));
    UiScript script;
    script.OnDialog(CLoadDatabaseDlg::IDD, [&](CDialog& d) {
        d.SetDlgItemText(CLoadDatabaseDlg::IDC_PATH, QString::fromStdString(path));
        d.SetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD, QStringLiteral("secret"));
        d.PressButton(IDOK);
    });
    ASSERT_TRUE(m_frame->OpenDatabase());
    // Selecting the entry fills the detail pane, whose text boxes must be visible for the focus
    // cases below.
    m_frame->GetTreeView()->SelectItemByName("Bank", "Chase");

    // Every command a key could reach counts its runs instead of doing its work.
    std::map<int, int> runs;
    for (const int id : {57600, 57601, 57607, 32772, 32774, 32785, 57634, 32803, 32822}) {
        // Each command a key could reach is replaced by a counter, so a key press is seen without
        // the command doing its work.
        m_frame->Handlers().Set(id, [&runs, id] { ++runs[id]; });
    }
    // The print commands go to the active pane first.
    for (const int id : {57607, 32803}) {
        m_frame->GetTreeView()->Handlers().Set(id, [&runs, id] { ++runs[id]; });
        m_frame->GetDetailView()->Handlers().Set(id, [&runs, id] { ++runs[id]; });
    }
    // Without this update the actions keep the enabled state they had before the counters were
    // set.
    m_frame->Router().UpdateEnabled();
    m_frame->show();
    m_frame->activateWindow();
    // Shortcuts only fire while the window is active, so the test waits for activation before
    // pressing keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));

    // The places the focus can be: the tree, and the detail pane's text boxes.
    QWidget* tree = m_frame->GetTreeView();
    QLineEdit* field = m_frame->GetDetailView()->DescriptionField();
    QPlainTextEdit* notes = m_frame->GetDetailView()->NotesField();
    ASSERT_TRUE(field->isVisible());
    ASSERT_TRUE(notes->isVisible());

    struct Case {
        const char* name;
        QWidget* focus;
        Qt::Key key;
        // The id is the command the key must run, or 0 when the key should stay with the text box.
        int id;  // the command run; 0: the key stays the text box's own
    };
    const Case cases[] = {
        {"tree Ctrl+D", tree, Qt::Key_D, 57600},
        {"tree Ctrl+O", tree, Qt::Key_O, 57601},
        {"tree Ctrl+E", tree, Qt::Key_E, 32772},
        {"tree Ctrl+N", tree, Qt::Key_N, 32774},
        {"tree Ctrl+I", tree, Qt::Key_I, 32822},
        {"tree Ctrl+C", tree, Qt::Key_C, 57634},
        {"tree Ctrl+P", tree, Qt::Key_P, 32785},
        {"field Ctrl+C", field, Qt::Key_C, 57634},
        {"field Ctrl+P", field, Qt::Key_P, 32785},
        {"notes Ctrl+C", notes, Qt::Key_C, 57634},
        {"notes Ctrl+P", notes, Qt::Key_P, 32785},
        {"selected field Ctrl+C", field, Qt::Key_C, 0},
        {"selected field Ctrl+P", field, Qt::Key_P, 32785},
        {"selected notes Ctrl+C", notes, Qt::Key_C, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A name starting with "selected" selects all the text in both boxes before the key is
        // pressed.
        const bool select = QByteArray(c.name).startsWith("selected");
        // Clears any selection left by the previous case, because a leftover selection would
        // change which way Ctrl+C goes.
        field->deselect();
        QTextCursor cursor = notes->textCursor();
        cursor.clearSelection();
        notes->setTextCursor(cursor);
        if (select) {
            field->selectAll();
            notes->selectAll();
        }
        c.focus->setFocus();
        // Seeding the clipboard makes a text box's own copy show up as a change.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        runs.clear();
        QTest::keyClick(c.focus, c.key, Qt::ControlModifier);
        // When a command runs, it runs once and the clipboard is untouched, because the counter
        // does no copying. Otherwise the text box copied its selection. Ctrl+P still runs its
        // command over a selection.
        if (c.id != 0) {
            EXPECT_EQ(runs, (std::map<int, int>{{c.id, 1}}));
            EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
        } else {
            EXPECT_TRUE(runs.empty());
            EXPECT_NE(QApplication::clipboard()->text(), QStringLiteral("before"));
        }
    }
}

TEST_F(FrameTest, CommandsWithoutHandlerAreDisabled)
{
    CommandRouter& router = m_frame->Router();
    router.UpdateEnabled();
    // The commands that have a handler in a started frame, with no vault open.
    const std::set<int> handled = {57601, 57600, 32802, 57665, 57634, 32785, 32798, 32787, 32786, 32774, 32772, 32789,
                                   32790, 32791, 32820, 32821, 1033,  32793, 32822, 32803, 57609, 57606, 57607, 32826};
    // Checks every listed command, including ones outside the handled set, which must come out
    // disabled.
    for (const int id : {57601, 57600, 32802, 32787, 32786, 32774, 32772, 32803, 57609, 57606, 57665, 57634, 32785,
                         32798, 32789, 32790, 32791, 32820, 32821, 1033,  32826, 57664, 32793, 32822, 57607}) {
        EXPECT_EQ(router.Action(id)->isEnabled(), handled.count(id) == 1) << id;
    }
}

TEST_F(FrameTest, ExitClosesTheFrame)
{
    m_frame->show();
    bool closed = false;
    // Closed is the frame's own signal; it must be emitted when the exit command runs.
    QObject::connect(m_frame.get(), &CMainFrame::Closed, [&] { closed = true; });
    EXPECT_TRUE(m_frame->Router().Execute(ID_APP_EXIT));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(m_frame->isVisible());
}

TEST_F(FrameTest, SplitterHoldsTreeLeftAndDetailRight)
{
    const auto* splitter = qobject_cast<QSplitter*>(m_frame->centralWidget());
    ASSERT_NE(splitter, nullptr);
    ASSERT_EQ(splitter->count(), 2);
    // The left pane: the search box above the tree.
    ASSERT_NE(splitter->widget(0), nullptr);
    EXPECT_TRUE(splitter->widget(0)->isAncestorOf(m_frame->GetTreeView()));
    EXPECT_TRUE(splitter->widget(0)->isAncestorOf(m_frame->GetSearchBox()));
    EXPECT_EQ(splitter->widget(1), m_frame->GetDetailView());
    m_frame->resize(800, 500);
    m_frame->show();
    // At a width of 800 the left pane starts at 200 pixels.
    EXPECT_EQ(splitter->sizes().at(0), 200);
}

TEST_F(FrameTest, StatusBarShowsReadyAndCapsLock)
{
    // An empty message shows "Ready".
    EXPECT_EQ(m_frame->GetMessageText(), QStringLiteral("Ready"));
    m_frame->SetMessageText(QStringLiteral("  Loaded database file 'x.kvf'..."));
    EXPECT_EQ(m_frame->GetMessageText(), QStringLiteral("  Loaded database file 'x.kvf'..."));
    m_frame->SetMessageText(QString());
    EXPECT_EQ(m_frame->GetMessageText(), QStringLiteral("Ready"));

    // A message set while the frame is hidden (the passwords forgotten in the notification
    // area) is not drawn over "Ready" once the frame shows again.
    QLabel* ready = nullptr;
    // Finds the label that currently shows "Ready", so its visibility can be followed while other
    // messages cover it.
    for (QLabel* label : m_frame->statusBar()->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("Ready"))
            ready = label;
    }
    ASSERT_NE(ready, nullptr);
    // Runs once with the frame shown and once with it hidden when the message is set. Both must
    // hide "Ready" after showing, and bring it back when the message is cleared.
    for (const bool shownWhenSet : {true, false}) {
        SCOPED_TRACE(shownWhenSet);
        m_frame->setVisible(shownWhenSet);
        m_frame->SetMessageText(QStringLiteral("  Please re-enter the database password..."));
        m_frame->show();
        EXPECT_FALSE(ready->isVisible());
        m_frame->SetMessageText(QString());
        EXPECT_TRUE(ready->isVisible());
    }
    m_frame->hide();

    bool capsOn = true;
    // Installing a probe updates the indicator at once; the next check reads "CAP" without an
    // explicit update.
    m_frame->SetCapsLockProbe([&]() -> std::optional<bool> { return capsOn; });
    EXPECT_EQ(m_frame->CapsLockIndicator()->text(), QStringLiteral("CAP"));
    capsOn = false;
    // A probe whose value changes later needs this explicit update before the indicator follows
    // it.
    m_frame->UpdateCapsLockIndicator();
    EXPECT_EQ(m_frame->CapsLockIndicator()->text(), QString());
    // An unknown state shows nothing.
    m_frame->SetCapsLockProbe([]() -> std::optional<bool> { return std::nullopt; });
    EXPECT_EQ(m_frame->CapsLockIndicator()->text(), QString());
}

TEST_F(FrameTest, LoadedMessageNamesTheFile)
{
    // Only the part after the last path separator is shown, with its spaces kept.
    EXPECT_EQ(CMainFrame::LoadedMessage("/home/me/vaults/My passwords.kvf"),
              QStringLiteral("  Loaded database file 'My passwords.kvf'..."));
    EXPECT_EQ(CMainFrame::LoadedMessage("plain.kvf"), QStringLiteral("  Loaded database file 'plain.kvf'..."));
}

// Placement: a stored rectangle is used when it fits the desktop and has no negative corner.
struct PlacementCase {
    const char* name;
    // Stored left, top, right, bottom relative to the desktop's size; null: nothing stored.
    std::function<QRect(const QRect& desktop)> stored;
    // Whether the frame must take the stored edges, or else keep its default size.
    bool used;
};

void PrintTo(const PlacementCase& c, std::ostream* out)
{
    *out << c.name;
}

class PlacementTest : public AppTest, public ::testing::WithParamInterface<PlacementCase> {};

// Negative edges are cast to 32-bit unsigned values here, and the tests read them back as signed.
void StoreFrame(int left, int top, int right, int bottom)
{
    WriteSettingDword(Setting::MainWndX1, static_cast<std::uint32_t>(left));
    WriteSettingDword(Setting::MainWndY1, static_cast<std::uint32_t>(top));
    WriteSettingDword(Setting::MainWndX2, static_cast<std::uint32_t>(right));
    WriteSettingDword(Setting::MainWndY2, static_cast<std::uint32_t>(bottom));
}

TEST_P(PlacementTest, RestoresOnlyWhatFits)
{
    const PlacementCase& c = GetParam();
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    // The default size comes from a frame built before this case writes its edges.
    const QSize defaultSize = CMainFrame().frameGeometry().size();

    const QRect edges = c.stored(desktop);  // left, top, right, bottom
    // The stored width and height slots are the right and bottom edges, not sizes.
    StoreFrame(edges.x(), edges.y(), edges.width(), edges.height());
    CMainFrame frame;
    const QRect placed = frame.frameGeometry();
    if (c.used) {
        EXPECT_EQ(placed.left(), edges.x());
        EXPECT_EQ(placed.top(), edges.y());
        // The right edge is left plus width; for example, 20 and 420 give a 400-pixel frame.
        EXPECT_EQ(placed.left() + placed.width(), edges.width());
        EXPECT_EQ(placed.top() + placed.height(), edges.height());
    } else {
        // Only the size is compared, because the default position is not fixed.
        EXPECT_EQ(placed.size(), defaultSize);
    }
    // Restoring never rewrites what is stored.
    EXPECT_EQ(static_cast<int>(ReadSettingDword(Setting::MainWndX1)), edges.x());
}

// SticksOutRight is used even though its right edge lies past the desktop: its width is (w + 200)
// − (w − 100) = 300, which fits, and its corner is not negative. Minimized and the negative cases
// fail on the corner; the last two are wider or taller than the desktop by one pixel.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTest,
    ::testing::Values(
        PlacementCase{"NothingStored", [](const QRect&) { return QRect(0, 0, 0, 0); }, false},
        PlacementCase{"Fits", [](const QRect&) { return QRect(20, 30, 420, 330); }, true},
        PlacementCase{"WholeDesktop", [](const QRect& d) { return QRect(0, 0, d.width(), d.height()); }, true},
        PlacementCase{"SticksOutRight", [](const QRect& d) { return QRect(d.width() - 100, 10, d.width() + 200, 310); },
                      true},
        PlacementCase{"Minimized", [](const QRect&) { return QRect(-32000, -32000, -31840, -31973); }, false},
        PlacementCase{"NegativeLeft", [](const QRect&) { return QRect(-5, 10, 400, 300); }, false},
        PlacementCase{"NegativeTop", [](const QRect&) { return QRect(5, -10, 400, 300); }, false},
        PlacementCase{"WiderThanDesktop", [](const QRect& d) { return QRect(0, 0, d.width() + 1, 300); }, false},
        PlacementCase{"HigherThanDesktop", [](const QRect& d) { return QRect(0, 0, 300, d.height() + 1); }, false}),
    [](const ::testing::TestParamInfo<PlacementCase>& testInfo) { return std::string(testInfo.param.name); });

TEST_F(FrameTest, ClosingStoresTheFrameRectangle)
{
    m_frame->move(40, 50);
    m_frame->resize(500, 350);
    m_frame->show();
    const QRect frame = m_frame->frameGeometry();
    m_frame->close();

    // The right and bottom edges are stored as position plus size of the outer frame.
    EXPECT_EQ(static_cast<int>(ReadSettingDword(Setting::MainWndX1)), frame.left());
    EXPECT_EQ(static_cast<int>(ReadSettingDword(Setting::MainWndY1)), frame.top());
    EXPECT_EQ(static_cast<int>(ReadSettingDword(Setting::MainWndX2)), frame.left() + frame.width());
    EXPECT_EQ(static_cast<int>(ReadSettingDword(Setting::MainWndY2)), frame.top() + frame.height());

    // The next frame comes back where this one was.
    CMainFrame next;
    // A new frame reads the stored edges back and lands exactly where this one was.
    EXPECT_EQ(next.frameGeometry(), frame);
}

TEST_F(FrameTest, NegativeCornerIsStoredAndThenIgnored)
{
    m_frame->move(-20, 15);
    // Saved directly, without closing, so the negative corner is written as it stands.
    m_frame->SaveWindowPlacement();
    // Read back as a signed value, the stored number gives -20 again.
    EXPECT_EQ(static_cast<std::int32_t>(ReadSettingDword(Setting::MainWndX1)), -20);
    CMainFrame next;
    EXPECT_NE(next.frameGeometry().left(), -20);
}

// The tree's context menu: plain command items, acting on the item right-clicked.
TEST_F(FrameTest, RightClickSelectsTheItemUnderThePointerAndShowsTheMenu)
{
    const std::string path = MakeVault("v.kvf", VaultText({Entry("Bank", "Chase"), Entry("Mail", "Home")}));
    UiScript script;
    script.OnDialog(CLoadDatabaseDlg::IDD, [&](CDialog& d) {
        d.SetDlgItemText(CLoadDatabaseDlg::IDC_PATH, QString::fromStdString(path));
        d.SetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD, QStringLiteral("secret"));
        d.PressButton(IDOK);
    });
    ASSERT_TRUE(m_frame->OpenDatabase());
    m_frame->resize(700, 500);
    m_frame->show();

    CLeftView* tree = m_frame->GetTreeView();
    tree->SelectItemByName("Bank", "Chase");
    const int selected = tree->GetSelectedIndex();
    ASSERT_GE(selected, 0);

    // -2 cannot be a selected index or -1, so a handler that never ran shows up.
    int edited = -2;
    m_frame->Handlers().Set(ID_EDIT_ENTRY, [&] { edited = tree->GetSelectedIndex(); });

    // Mail is the second top-level row; its first child is the Home entry.
    const QModelIndex mail = tree->Model()->index(1, 0);
    tree->expand(mail);
    const QModelIndex home = tree->Model()->index(0, 0, mail);
    ASSERT_TRUE(home.isValid());
    // A right-click at the centre of Home's row has to move the selection there, away from the
    // entry selected before.
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, tree->visualRect(home).center());
    const int pointedAt = tree->GetSelectedIndex();
    EXPECT_NE(pointedAt, selected);
    EXPECT_EQ(GetTagValue(m_frame->m_records.at(static_cast<std::size_t>(pointedAt)), Tag::Description), "Home");
    // The document's current record follows the selection made by the right-click.
    EXPECT_EQ(GetTagValue(m_frame->GetDocument()->m_strRecord, Tag::Description), "Home");

    // The context menu is still open after the click, as the active popup.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    std::vector<int> ids;
    for (const QAction* action : menu->actions()) {
        texts << (action->isSeparator() ? QString() : action->text());
        // These items carry their command id in their data.
        ids.push_back(action->isSeparator() ? 0 : action->data().toInt());
        if (!action->isSeparator()) {
            // The frame carries every command of this menu.
            EXPECT_TRUE(action->isEnabled()) << action->data().toInt();
        }
    }
    EXPECT_EQ(texts, QStringList({"Copy Username to Clipboard", "Copy Password to Clipboard",
                                  "Empty Password from Clipboard", "", "Create New Category", "Create New Entry", "",
                                  "Edit Selected Category", "Edit Selected Entry", "Delete Selected Item"}));
    EXPECT_EQ(ids, (std::vector<int>{57634, 32785, 32798, 0, 32774, 32772, 0, 32789, 32790, 32791}));

    // The chosen command goes to the frame and acts on the item right-clicked.
    for (QAction* action : menu->actions()) {
        if (action->data().toInt() == ID_EDIT_ENTRY)
            action->trigger();
    }
    EXPECT_EQ(edited, pointedAt);
    // The menu is closed and events pumped so the popup does not outlive the test.
    menu->close();
    Pump();
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
}

}  // namespace
