// Opening an entry's web site from the main window: the popup details window, the browser
// lock-down with its automatic restore, the online help page and the frame's teardown.

#include "AppTestSupport.h"
#include "FrameTestSupport.h"

#include "app/AppMessages.h"
#include "app/KarvolaView.h"
#include "app/MainFrame.h"
#include "app/MyButton.h"
#include "app/MyEdit.h"
#include "app/MyLockDown.h"
#include "app/PassPopupDlg.h"
#include "app/Resources.h"
#include "app/dialogs/LoadDatabaseDlg.h"
#include "app/dialogs/WarningDlg.h"
#include "core/SettingsTable.h"
#include "platform/RegistryStore.h"
#include "platform/WebLauncher.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QUrl>

using namespace apptest;

namespace {

// Message texts the frame must show word for word; Run compares the whole list it records against
// these, so any change in wording makes the tests below fail.
const QString kNoEntry = QStringLiteral("Please load and select an entry to load in your web browser.");
const QString kNoWebSite = QStringLiteral("Error there is no web site to load for the selected entry.");
const QString kSelectEntry = QStringLiteral("Please select the entry you want from the left window pane.");
const QString kWarning = QStringLiteral(
    "You will need to close any open copies of your web browser\r\n and launch a new copy to ensure you are "
    "protected.");

const std::string kSite = "https://bank.test/login";
// The logon entry most tests use: its UserID, Password and URL elements are what the popup fields
// and the launcher are checked against, and the password holds a space and an '@' to show they
// reach the popup unchanged.
const std::string kLogon =
    Entry("Bank", "Chase", "<UserID>me@x</UserID><Password>p@ss w0rd</Password><URL>" + kSite + "</URL>");

const QString kCannotLockDown = QStringLiteral(
    "Karvola cannot lock down your web browser: only browsers of the Chromium and Firefox families can be started "
    "without their extensions. Web sites open in your browser with its extensions on.");

std::optional<RegistryValue> BrowserValue()
{
    // An empty optional means the current user has no extensions value at all, which several tests
    // read as proof that nothing touched the browser.
    return RegistryStore().ReadValue(RegistryHive::CurrentUser, kBrowserMainKey, kEnableBrowserExtensions);
}

// The browser that opens sites, pinned in the store (the frame's launcher stands in for it).
void PinBrowser(const std::string& command)
{
    // Writes the unnamed value of the command key; the tests below show the lock-down deciding
    // from this command whether a browser can be locked (452 against 464).
    ASSERT_TRUE(
        RegistryStore().WriteValue(RegistryHive::ClassesRoot, kBrowserCommandKey, "", RegistryValue::String(command)));
}

class WebSiteTest : public AppTest {
protected:
    // The frame's launcher is replaced so no real browser starts; each launch records the address
    // and whether the main window was hidden at that moment, the two lists staying index for
    // index.
    void SetUp() override
    {
        AppTest::SetUp();
        PinBrowser("firefox %u");
        m_frame = NewStartedFrame();
        m_frame->SetTrayAvailableProbe([] { return true; });
        // The lambda reads m_frame when it is called, not when it is set, so it sees the frame
        // assigned on the line above.
        m_frame->SetWebLauncher([this](const std::string& address) {
            m_launched.push_back(address);
            m_hiddenAtLaunch.push_back(m_frame->IsHiddenFromUser());
        });
        m_frame->show();
    }

    // Destroying the frame first runs its own teardown, which restores the browser value and saves
    // the popup placement (see the teardown tests), before the clipboard is emptied so a copied
    // password cannot leak into the next test.
    void TearDown() override
    {
        m_frame.reset();
        QGuiApplication::clipboard()->clear();
    }

    void Show(const std::string& record, bool category = false)
    {
        // A true category marks the record as a header row rather than an entry, which the load
        // and popup commands reject.
        m_frame->GetDetailView()->SetRecord(record, category);
    }

    // Runs a command under a script that expects exactly these messages.
    void Run(int id, const QStringList& messages = {})
    {
        // Messages are expected in the order given; Execute must report the command as handled,
        // and the final comparison fails on any extra or missing message as well as on a changed
        // one.
        UiScript script;
        for (const QString& message : messages)
            script.ExpectMessage(message);
        EXPECT_TRUE(m_frame->Router().Execute(id)) << id;
        ExpectNoProblems(script);
        EXPECT_EQ(script.MessageTexts(), messages);
    }

    // Both the popup and the lock-down object are made only when first needed, so these return
    // nullptr until then; UnlockTimer also returns nullptr while no lock-down object exists.
    CPassPopupDlg* Popup() const { return m_frame->Popup(); }
    QTimer* UnlockTimer() const { return m_frame->LockDown() ? m_frame->LockDown()->AutoUnlockTimer() : nullptr; }

    std::unique_ptr<CMainFrame> m_frame;
    // Addresses handed to the launcher, in launch order.
    std::vector<std::string> m_launched;
    // Parallel to m_launched: true where the main window was already hidden when that address was
    // launched.
    std::vector<bool> m_hiddenAtLaunch;
};

// A blank record and a header give the no-entry message; an entry without a URL, a card entry
// included, gives the no-site message, and none of them launches, makes a popup or makes a
// lock-down object.
TEST_F(WebSiteTest, LoadingNeedsAShownEntryWithAnAddress)
{
    struct Case {
        std::string record;
        bool category;
        QString message;
    };
    const Case cases[] = {
        {"", false, kNoEntry},
        {"<Header>Bank</Header>", true, kNoEntry},
        {Entry("Bank", "No site", "<UserID>me</UserID>"), false, kNoWebSite},
        {Entry("Cards", "Visa", "<CreditCard>TRUE</CreditCard><CardNumber>4111</CardNumber>"), false, kNoWebSite},
    };
    for (const Case& c : cases) {
        Show(c.record, c.category);
        Run(ID_LOAD_WEB_SITE, {c.message});
    }
    EXPECT_TRUE(m_launched.empty());
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_EQ(m_frame->LockDown(), nullptr);
}

TEST_F(WebSiteTest, LoadingShowsThePopupOnTopThenOpensTheSite)
{
    Show(kLogon);
    Run(ID_LOAD_WEB_SITE);
    EXPECT_EQ(m_launched, std::vector<std::string>{kSite});
    EXPECT_EQ(m_hiddenAtLaunch, std::vector<bool>{false});

    CPassPopupDlg* popup = Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    // With no parent the popup is its own top-level window, and the stays-on-top flag keeps it
    // above the browser that opens next.
    EXPECT_EQ(popup->parentWidget(), nullptr);
    EXPECT_TRUE(popup->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(popup->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(popup->isModal());
    EXPECT_EQ(popup->windowTitle(), QStringLiteral("Karvola - Details"));
    EXPECT_EQ(popup->GetDlgItemText(CPassPopupDlg::IDC_DESCRIPTION), QStringLiteral("Chase"));
    EXPECT_EQ(popup->GetDlgItemText(CPassPopupDlg::IDC_USERID), QStringLiteral("me@x"));
    const auto* password = popup->GetDlgItemAs<CMyEdit>(CPassPopupDlg::IDC_PASSWORD);
    EXPECT_EQ(password->text(), QStringLiteral("p@ss w0rd"));
    EXPECT_EQ(password->GetPasswordChar(), QLatin1Char('*'));
    EXPECT_TRUE(password->isReadOnly());
    EXPECT_TRUE(popup->Button(CPassPopupDlg::IDC_LOAD_WEB_SITE)->isVisible());
    // Each button is sampled at mid-width three pixels below its top edge: the face there must
    // carry the fill colour (0, 84, 200) and the button's text colour must be white.
    for (const int id : {IDOK, 1057, 1058, 1059, 1060}) {
        const QImage face = popup->Button(id)->grab().toImage();
        EXPECT_EQ(face.pixelColor(face.width() / 2, 3), QColor(0, 84, 200)) << id;
        EXPECT_EQ(popup->Button(id)->TextColour(), QColor(Qt::white)) << id;
    }
    EXPECT_EQ(password->font().family(), QFont(QStringLiteral("Times New Roman")).family());
    EXPECT_EQ(password->font().pointSize(), 10);

    // Nothing asked the browser to lock down.
    EXPECT_EQ(m_frame->LockDown(), nullptr);
    // Loading an entry that does not ask for lock-down leaves the extensions value absent rather
    // than writing it.
    EXPECT_FALSE(BrowserValue());

    // The web icon of the detail view sends the same request.
    PostAppMessage(m_frame.get(), WM_LOAD_WEB_SITE);
    // The message is posted, so it only runs once the event loop is pumped; the second launch then
    // proves the icon takes the same path as the menu command.
    Pump();
    EXPECT_EQ(m_launched, (std::vector<std::string>{kSite, kSite}));
}

TEST_F(WebSiteTest, ForgettingTheVaultHidesThePopupAndWipesItsLogon)
{
    Show(kLogon);
    Run(ID_LOAD_WEB_SITE);
    CPassPopupDlg* popup = Popup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->isVisible());

    // Clearing the passwords both hides the popup and empties its user name and password, so it
    // keeps nothing from the entry.
    m_frame->ClearPasswords();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(popup->GetDlgItemText(CPassPopupDlg::IDC_USERID).isEmpty());
    EXPECT_TRUE(popup->GetDlgItemAs<CMyEdit>(CPassPopupDlg::IDC_PASSWORD)->text().isEmpty());
    // Its copy button has nothing left to copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    popup->Button(CPassPopupDlg::IDC_COPY_PASSWORD)->click();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST_F(WebSiteTest, SettingsDecideOnThePopupAndOnHidingBeforeTheBrowserStarts)
{
    // Popup off and auto-hide on: the launcher records true, so the main window is hidden before
    // the browser is asked to start, and no popup is made.
    WriteSettingDword(Setting::PopupOnWebMenu, 0);
    WriteSettingDword(Setting::AutoHideAppWhenLoadURL, 1);
    WriteSettingDword(Setting::ClearPassOnMinimize, 0);
    Show(kLogon);
    Run(ID_LOAD_WEB_SITE);
    EXPECT_EQ(m_launched, std::vector<std::string>{kSite});
    EXPECT_EQ(m_hiddenAtLaunch, std::vector<bool>{true});
    EXPECT_EQ(Popup(), nullptr);
}

TEST_F(WebSiteTest, ThePopupShowsLogonEntriesOnlyAndIsReusedForTheNext)
{
    // With nothing shown, or a header shown, the command asks for a selection; a card entry is
    // refused without any message and still makes no popup.
    Run(ID_SHOW_POPUP, {kSelectEntry});
    Show("<Header>Bank</Header>", true);
    Run(ID_SHOW_POPUP, {kSelectEntry});
    Show(Entry("Cards", "Visa", "<CreditCard>TRUE</CreditCard><UserID>card</UserID>"));
    Run(ID_SHOW_POPUP);
    EXPECT_EQ(Popup(), nullptr);

    Show(kLogon);
    // Showing the popup for a logon entry does not launch its site.
    Run(ID_SHOW_POPUP);
    CPassPopupDlg* first = Popup();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(m_launched.empty());

    // The record carries the single byte 0xE9, which the popup must show as U+00E9.
    Show(Entry("Mail", "Work", "<UserID>w\xe9</UserID>"));
    Run(ID_SHOW_POPUP);
    // The same window is reused; its fields are overwritten, the password emptied because this
    // entry has none, and the load button hidden because it has no URL.
    EXPECT_EQ(Popup(), first);
    EXPECT_EQ(first->GetDlgItemText(CPassPopupDlg::IDC_DESCRIPTION), QStringLiteral("Work"));
    EXPECT_EQ(first->GetDlgItemText(CPassPopupDlg::IDC_USERID), QStringLiteral("w\u00e9"));
    EXPECT_EQ(first->GetDlgItemText(CPassPopupDlg::IDC_PASSWORD), QString());
    EXPECT_FALSE(first->Button(CPassPopupDlg::IDC_LOAD_WEB_SITE)->isVisible());
}

TEST_F(WebSiteTest, PopupButtonsCopyShowLoadAndHide)
{
    // Auto-hide is on and the entry asks for lock-down, yet the popup's own load button below must
    // do neither.
    WriteSettingDword(Setting::AutoHideAppWhenLoadURL, 1);
    ASSERT_TRUE(WriteBrowserExtensionsValue("yes"));
    Show(Entry("Bank", "Chase",
               "<Password>pw</Password><URL>" + kSite + "</URL><LockDownBrowser>TRUE</LockDownBrowser>"));
    Run(ID_SHOW_POPUP);
    CPassPopupDlg* popup = Popup();
    ASSERT_NE(popup, nullptr);

    UiScript script;
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    popup->PressButton(CPassPopupDlg::IDC_COPY_USERID);  // an empty user name empties the clipboard's text
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
    popup->PressButton(CPassPopupDlg::IDC_COPY_PASSWORD);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("pw"));

    auto* password = popup->GetDlgItemAs<CMyEdit>(CPassPopupDlg::IDC_PASSWORD);
    // A null password character means the text shows in plain; the second press brings the '*'
    // mask back.
    popup->PressButton(CPassPopupDlg::IDC_SHOW_PASSWORD);
    EXPECT_TRUE(password->GetPasswordChar().isNull());
    popup->PressButton(CPassPopupDlg::IDC_SHOW_PASSWORD);
    EXPECT_EQ(password->GetPasswordChar(), QLatin1Char('*'));

    // The popup's own button neither locks the browser nor hides the main window.
    popup->PressButton(CPassPopupDlg::IDC_LOAD_WEB_SITE);
    EXPECT_EQ(m_launched, std::vector<std::string>{kSite});
    EXPECT_EQ(m_hiddenAtLaunch, std::vector<bool>{false});
    EXPECT_EQ(BrowserValue(), RegistryValue::String("yes"));

    // Done and the close box hide the window and keep it, placement saved.
    popup->move(40, 50);
    // Done hides the popup and saves its frame: X1 is the left edge and X2 the left edge plus the
    // width, so a frame 300 wide at left 40 stores 40 and 340.
    popup->PressButton(IDOK);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(ReadSettingDword(Setting::PopupX1), static_cast<std::uint32_t>(popup->frameGeometry().left()));
    EXPECT_EQ(ReadSettingDword(Setting::PopupX2),
              static_cast<std::uint32_t>(popup->frameGeometry().left() + popup->frameGeometry().width()));
    Run(ID_SHOW_POPUP);
    EXPECT_TRUE(popup->isVisible());
    // X2 is cleared before the close box is used so that a non-zero value afterwards shows closing
    // saved the placement too.
    WriteSettingDword(Setting::PopupX2, 0);
    popup->close();
    EXPECT_FALSE(popup->isVisible());
    // Closing hides the window without destroying it; the frame still holds the same popup.
    EXPECT_EQ(Popup(), popup);
    EXPECT_NE(ReadSettingDword(Setting::PopupX2), 0u);
    ExpectNoProblems(script);
}

// Where it was, unless that cannot be; never placed yet, beside the main window where the
// screen has room for it, else in the screen's bottom-right corner.
TEST_F(WebSiteTest, ThePopupGoesWhereItWasOrBesideTheMainWindow)
{
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    QSize size;
    {
        // A throwaway popup that is never shown gives the size to expect, since it has no window
        // frame yet.
        CPassPopupDlg sized(nullptr);
        sized.Create();
        size = sized.frameGeometry().size();
        EXPECT_FALSE(sized.windowIcon().isNull()) << "the window shows whose it is";
    }
    // The popup must fit twice across the screen or the beside-the-main-window cases would have no
    // room on either side.
    ASSERT_LT(size.width() * 2, desktop.width());
    // Before it first shows, room is kept for a title bar above it.
    const int titleBar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // leftHalf leaves the right half free, so the popup goes right of it; rightEdge hugs the
    // screen's right edge, so only its left side has room; the full desktop leaves room on neither
    // side.
    const QRect leftHalf(desktop.left() + 10, desktop.top() + 30, desktop.width() / 2 - 10, 200);
    const QRect rightEdge(desktop.right() + 1 - 300, desktop.top() + 20, 300, 200);
    enum class Place { Stored, Corner, RightOfMain, LeftOfMain };
    struct Case {
        const char* what;
        int x1, y1, x2;
        QRect mainWindow;  // shown when valid
        Place expected;
    };
    // X2 of 0 means nothing stored; a stored X1 of -8 (as a minimized window reports) or a Y1
    // above the screen is refused and the corner used instead.
    const Case cases[] = {
        {"stored", 30, 40, 400, leftHalf, Place::Stored},
        {"none stored, no main window", 30, 40, 0, QRect(), Place::Corner},  // X2 marks a stored placement
        {"minimized when saved", -8, 40, 400, QRect(), Place::Corner},
        {"above the screen when saved", 30, -8, 400, QRect(), Place::Corner},
        {"right of the main window", 0, 0, 0, leftHalf, Place::RightOfMain},
        {"left of the main window", 0, 0, 0, rightEdge, Place::LeftOfMain},
        {"no room beside the main window", 0, 0, 0, desktop, Place::Corner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Negative values go through the unsigned 32-bit cast, so -8 is stored as 4294967288 and
        // must be read back as signed for the refusal to work.
        WriteSettingDword(Setting::PopupX1, static_cast<std::uint32_t>(c.x1));
        WriteSettingDword(Setting::PopupY1, static_cast<std::uint32_t>(c.y1));
        WriteSettingDword(Setting::PopupX2, static_cast<std::uint32_t>(c.x2));
        QWidget mainWindow;
        // An invalid rectangle leaves the main window unshown, so it has no frame and the corner
        // case falls back to a title bar's height.
        if (c.mainWindow.isValid()) {
            mainWindow.setGeometry(c.mainWindow);
            mainWindow.show();
        }
        const QRect main = mainWindow.frameGeometry();
        CPassPopupDlg popup(nullptr);
        popup.Create();
        popup.RestorePlacement(&mainWindow);
        switch (c.expected) {
        case Place::Stored:
            EXPECT_EQ(popup.pos(), QPoint(c.x1, c.y1));
            break;
        case Place::Corner: {
            // The frame it will get: the shown main window's frame stands in for it, else a
            // title bar above it.
            const QSize frame = c.mainWindow.isValid() ? main.size() - mainWindow.size() : QSize(0, titleBar);
            EXPECT_GT(popup.pos().x(), desktop.center().x());
            EXPECT_GT(popup.pos().y(), desktop.center().y());
            // The right edge plus an 8-pixel margin must meet the screen's right edge exactly: on
            // a screen 1920 wide from 0, a popup 300 wide with no frame sits at x 1612.
            EXPECT_EQ(popup.pos().x() + size.width() + frame.width() + 8, desktop.right() + 1);
            EXPECT_LE(popup.pos().y() + size.height() + frame.height() + 8, desktop.bottom() + 1);
            break;
        }
        case Place::RightOfMain:
            // Eight pixels past the main window's frame, level with its top.
            EXPECT_EQ(popup.pos(), QPoint(main.right() + 1 + 8, main.top()));
            break;
        case Place::LeftOfMain:
            // The main window's frame thickness is assumed for the popup too: a main frame at left
            // 1620 with 2 extra pixels of frame and a popup 300 wide puts the popup at 1620 - 8 -
            // 300 - 2 = 1310.
            EXPECT_EQ(popup.pos(),
                      QPoint(main.left() - 8 - size.width() - (main.width() - mainWindow.width()), main.top()));
            break;
        }
    }
}

TEST_F(WebSiteTest, ALockingEntryLocksTheBrowserAndRestoresItAfterTheDelay)
{
    ASSERT_TRUE(WriteBrowserExtensionsValue("yes"));
    const std::string locking =
        Entry("Bank", "Chase", "<URL>" + kSite + "</URL><LockDownBrowser>TRUE</LockDownBrowser>");
    // Only the exact value TRUE locks; lower case leaves the extensions value as it was and makes
    // no lock-down object.
    Show(Entry("Bank", "Lower", "<URL>" + kSite + "</URL><LockDownBrowser>true</LockDownBrowser>"));
    Run(ID_LOAD_WEB_SITE);
    EXPECT_EQ(BrowserValue(), RegistryValue::String("yes"));
    EXPECT_EQ(m_frame->LockDown(), nullptr);

    Show(locking);
    Run(ID_LOAD_WEB_SITE);
    // Locking writes "no" to the browser value and remembers the earlier "yes" in the settings for
    // the restore.
    EXPECT_EQ(BrowserValue(), RegistryValue::String("no"));
    EXPECT_EQ(ReadSettingString(Setting::CurrentBHOEnabled), "yes");
    CMyLockDown* lockDown = m_frame->LockDown();
    ASSERT_NE(lockDown, nullptr);
    // The lock-down object is a hidden child of the frame that only owns the restore timer.
    EXPECT_EQ(lockDown->parentWidget(), m_frame.get());
    EXPECT_EQ(lockDown->windowTitle(), QStringLiteral("Timer"));
    EXPECT_FALSE(lockDown->isVisible());
    QTimer* timer = UnlockTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    // With no delay set the restore runs once, 120 seconds after the lock.
    EXPECT_EQ(timer->interval(), 120 * 1000);
    EXPECT_EQ(lockDown->m_nTimer, CMyLockDown::IDT_AUTO_UNLOCK);

    // A minute later (half the period left) a second site opens: the period starts again.
    timer->start(60 * 1000);
    Run(ID_LOAD_WEB_SITE);
    EXPECT_EQ(timer->interval(), 120 * 1000);
    EXPECT_GT(timer->remainingTime(), 60 * 1000);

    // The handler is called directly instead of waiting: it stops the timer, clears m_nTimer and
    // writes the remembered "yes" back.
    lockDown->OnTimer(CMyLockDown::IDT_AUTO_UNLOCK);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(lockDown->m_nTimer, 0);
    EXPECT_EQ(BrowserValue(), RegistryValue::String("yes"));

    // The delay is read each time; no automatic restore when it is switched off.
    WriteSettingDword(Setting::AutoUnlockBrowserTimeSecs, 30);
    Run(ID_LOAD_WEB_SITE);
    EXPECT_EQ(timer->interval(), 30 * 1000);
    timer->stop();
    // With the automatic restore off the browser still locks, leaving "no", but the timer is never
    // started.
    WriteSettingDword(Setting::AutoUnlockBrowser, 0);
    Run(ID_LOAD_WEB_SITE);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(BrowserValue(), RegistryValue::String("no"));
}

// The lock-down command on the values the browser may hold.
TEST_F(WebSiteTest, TheMenuLockActsOnExactlyYesRemembersTheFirstValueAndStartsNoTimer)
{
    struct Case {
        std::optional<std::string> browser;
        std::string remembered;  // before the lock
        std::optional<std::string> locked;
        std::string rememberedAfter;
        std::optional<std::string> restored;
    };
    // Only the exact text "yes" is replaced, so "Yes" stays; a missing value counts as "yes"; a
    // value already remembered is kept, and the restore writes back whatever is remembered.
    const Case cases[] = {
        {std::nullopt, "", "no", "yes", "yes"},  // missing: extensions are on, as in the browser
        {"Yes", "", "Yes", "Yes", "Yes"},
        {"yes", "", "no", "yes", "yes"},
        {"yes", "no", "no", "no", "no"},  // "no" was remembered at a first lock long ago
    };
    for (const Case& c : cases) {
        // Each case starts from an empty browser key and no remembered value, so no case sees what
        // the one before left.
        RegistryStore().DeleteKeyTree(RegistryHive::CurrentUser, kBrowserMainKey);
        if (c.browser) {
            ASSERT_TRUE(WriteBrowserExtensionsValue(*c.browser));
        }
        RegistryStore().DeleteValue(RegistryHive::LocalMachine, kSettingsKey, "CurrentBHOEnabled");
        if (!c.remembered.empty())
            WriteSettingString(Setting::CurrentBHOEnabled, c.remembered);
        // The warning is switched off so that Run meets no dialog.
        WriteSettingDword(Setting::DontShowLockDownWarning, 1);

        Run(ID_LOCK_DOWN_BROWSER);
        const auto asValue = [](const std::optional<std::string>& text) {
            return text ? std::optional<RegistryValue>(RegistryValue::String(*text)) : std::nullopt;
        };
        EXPECT_EQ(BrowserValue(), asValue(c.locked));
        EXPECT_EQ(RegistryStore().ReadValue(RegistryHive::LocalMachine, kSettingsKey, "CurrentBHOEnabled"),
                  RegistryValue::String(c.rememberedAfter));
        // The menu lock makes the lock-down object but leaves its timer idle, so only the restore
        // command or the frame's teardown gives the value back.
        ASSERT_NE(UnlockTimer(), nullptr);
        EXPECT_FALSE(UnlockTimer()->isActive());

        Run(ID_RESTORE_BROWSER);
        EXPECT_EQ(BrowserValue(), asValue(c.restored));
    }
}

TEST_F(WebSiteTest, TheMenuLockWarnsUntilTheUserSaysNoMore)
{
    ASSERT_TRUE(WriteBrowserExtensionsValue("yes"));
    UiScript script;
    // The first lock shows the warning; ticking its check box writes DontShowLockDownWarning as 1,
    // so the second lock shows nothing.
    script.OnDialogAs<CWarningDlg>(CWarningDlg::IDD, [](CWarningDlg& dialog) {
        EXPECT_EQ(dialog.GetDlgItemText(CWarningDlg::IDC_TEXT), kWarning);
        dialog.CheckDlgButton(CWarningDlg::IDC_DONT_SHOW_AGAIN, true);
        dialog.PressButton(IDOK);
    });
    ASSERT_TRUE(m_frame->Router().Execute(ID_LOCK_DOWN_BROWSER));
    ASSERT_TRUE(m_frame->Router().Execute(ID_LOCK_DOWN_BROWSER));
    EXPECT_EQ(script.DialogsRun(), std::vector<int>{CWarningDlg::IDD});
    EXPECT_EQ(ReadSettingDword(Setting::DontShowLockDownWarning), 1u);
    EXPECT_EQ(BrowserValue(), RegistryValue::String("no"));
    ExpectNoProblems(script);
}

TEST_F(WebSiteTest, ABrowserThatCannotBeLockedDownIsSaidToBeSo)
{
    // The lock-down does not recognise this command, so loading a locking entry reports it on the
    // first load only and still launches each time.
    PinBrowser("lynx %u");
    const std::string locking =
        Entry("Bank", "Chase", "<URL>" + kSite + "</URL><LockDownBrowser>TRUE</LockDownBrowser>");
    Show(locking);
    // Opening sites tells once; the sites still open.
    Run(ID_LOAD_WEB_SITE, {kCannotLockDown});
    Run(ID_LOAD_WEB_SITE);
    EXPECT_EQ(m_launched, (std::vector<std::string>{kSite, kSite}));
    // The menu command tells every time, instead of the warning about new browser windows.
    Run(ID_LOCK_DOWN_BROWSER, {kCannotLockDown});
    Run(ID_LOCK_DOWN_BROWSER, {kCannotLockDown});
    // A browser the lock-down knows is started locked, without a word.
    PinBrowser("chromium %U");
    WriteSettingDword(Setting::DontShowLockDownWarning, 1);
    Run(ID_LOAD_WEB_SITE);
    Run(ID_LOCK_DOWN_BROWSER);
    EXPECT_EQ(BrowserValue(), RegistryValue::String("no"));
}

TEST_F(WebSiteTest, AnAddressBeginningWithADashIsRefusedBeforeAnythingHappens)
{
    // Auto-hide and clearing on minimize are both on, yet neither happens: the refusal comes
    // before hiding, popup, lock-down and launch.
    WriteSettingDword(Setting::AutoHideAppWhenLoadURL, 1);
    WriteSettingDword(Setting::ClearPassOnMinimize, 1);
    Show(Entry("Bank", "Odd", "<UserID>me</UserID><URL>--new-instance</URL><LockDownBrowser>TRUE</LockDownBrowser>"));
    // An address beginning with '-' could be read by a browser as a command-line option rather
    // than a site, so it is refused outright.
    Run(ID_LOAD_WEB_SITE, {QStringLiteral("Error, a web site address cannot begin with \"-\".")});
    EXPECT_TRUE(m_launched.empty());
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_EQ(m_frame->LockDown(), nullptr);
    EXPECT_FALSE(BrowserValue());
    EXPECT_FALSE(m_frame->IsHiddenFromUser());
}

TEST_F(WebSiteTest, TeardownRestoresTheBrowserAndSavesThePopupPlacement)
{
    // Remembered in an earlier run; nothing was locked in this one.
    ASSERT_TRUE(WriteBrowserExtensionsValue("no"));
    // A "yes" remembered from an earlier run is written back at teardown even though nothing was
    // locked in this run.
    WriteSettingString(Setting::CurrentBHOEnabled, "yes");
    Show(kLogon);
    Run(ID_SHOW_POPUP);
    Popup()->move(70, 80);
    const QRect placed = Popup()->frameGeometry();
    m_frame.reset();
    EXPECT_EQ(BrowserValue(), RegistryValue::String("yes"));
    // Teardown saves the popup's frame as at Done: Y2 is the top edge plus the height.
    EXPECT_EQ(ReadSettingDword(Setting::PopupX1), static_cast<std::uint32_t>(placed.left()));
    EXPECT_EQ(ReadSettingDword(Setting::PopupY1), static_cast<std::uint32_t>(placed.top()));
    EXPECT_EQ(ReadSettingDword(Setting::PopupY2), static_cast<std::uint32_t>(placed.top() + placed.height()));
    // No popup window survives the frame: teardown destroys it rather than only hiding it.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<CPassPopupDlg*>(window), nullptr);
}

TEST_F(WebSiteTest, TeardownWritesNothingWhenNothingIsRemembered)
{
    // With nothing remembered the teardown writes neither value, so both stay absent.
    m_frame.reset();
    EXPECT_FALSE(BrowserValue());
    EXPECT_FALSE(RegistryStore().ReadValue(RegistryHive::LocalMachine, kSettingsKey, "CurrentBHOEnabled"));
}

// Help opens the guide that lies beside the program; a help host named in the store gives
// its online page instead.
TEST_F(WebSiteTest, OnlineHelpOpensTheGuideBesideTheProgramOrTheHostsPage)
{
    // With no host set the launcher gets a file URL for help/index.html in the program's folder;
    // strict parsing shows the launched text is an encoded URL, and the file must exist.
    Run(ID_ONLINE_HELP);
    WriteSettingString(Setting::OnlineHelpHost, "http://help.test");
    Run(ID_ONLINE_HELP);
    ASSERT_EQ(m_launched.size(), 2u);
    const QUrl guide = QUrl::fromEncoded(QByteArray::fromStdString(m_launched[0]), QUrl::StrictMode);
    EXPECT_EQ(guide.toLocalFile(), QCoreApplication::applicationDirPath() + QStringLiteral("/help/index.html"));
    EXPECT_TRUE(QFileInfo(guide.toLocalFile()).isFile()) << m_launched[0];
    // A named host gets the fixed path /Karvola/help.aspx added to it.
    EXPECT_EQ(m_launched[1], "http://help.test/Karvola/help.aspx");
}

}  // namespace

// An entry chosen in the notification area's menu opens as the selected entry does: popup,
// lock-down when the entry asks for it, then the browser with the entry's address.
TEST_F(WebSiteTest, ATrayEntryOpensItsSiteWithThePopupAndTheLockDown)
{
    ASSERT_TRUE(WriteBrowserExtensionsValue("yes"));
    // The entry without a URL takes no tray id: the first tray id opens the logon entry and the
    // next opens the mail entry.
    const std::string path = MakeVault(
        "v.kvf",
        VaultText({Entry("Bank", "No site"), kLogon,
                   Entry("Mail", "Work", "<URL>http://mail.test</URL><LockDownBrowser>TRUE</LockDownBrowser>")}));
    UiScript script;
    // No vault is open yet, so choosing a tray entry first runs the load dialog, answered with the
    // vault's path and password.
    script.OnDialog(CLoadDatabaseDlg::IDD, [path](CDialog& d) {
        d.SetDlgItemText(1000, QString::fromStdString(path));
        d.SetDlgItemText(1004, QStringLiteral("secret"));
        d.PressButton(IDOK);
    });
    m_frame->OnLoadTrayEntry(ID_TRAY_ENTRY_FIRST);
    ExpectNoProblems(script);
    EXPECT_EQ(m_launched, std::vector<std::string>{kSite});
    ASSERT_NE(m_frame->Popup(), nullptr);
    EXPECT_TRUE(m_frame->Popup()->isVisible());
    EXPECT_EQ(BrowserValue(), RegistryValue::String("yes"));

    // The mail entry asks for lock-down, so opening it from the tray also writes "no" to the
    // browser value.
    m_frame->OnLoadTrayEntry(ID_TRAY_ENTRY_FIRST + 1);
    EXPECT_EQ(m_launched, (std::vector<std::string>{kSite, "http://mail.test"}));
    EXPECT_EQ(BrowserValue(), RegistryValue::String("no"));
}
