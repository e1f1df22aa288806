// Start-up: one running copy, the window shown or hidden, and the vault asked for once the
// tree is ready.

#include "AppTestSupport.h"
#include "app/dialogs/LoadDatabaseDlg.h"
#include "app/dialogs/NewDatabaseDlg.h"

#include "app/CategoryTreeModel.h"
#include "app/KarvolaApp.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "app/Resources.h"
#include "core/SettingsTable.h"
#include "core/VaultText.h"
#include "platform/InstanceLink.h"
#include "ui/Dialog.h"
#include "ui/MessageBox.h"
#include "ui/UiScript.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <thread>

using namespace apptest;

namespace {

// Tests how the program starts. Each test builds a CKarvolaApp, calls InitInstance and then pumps
// events, because the start-up step that asks for the vault only runs once the event loop does. A
// UiScript answers dialogs and message boxes by id, and records which dialogs ran and any
// problems. The table cases tie the MinimizeOnStart setting and a stored last path to the window's
// visibility and the dialog asked for; other tests create a vault, open the last one, and check
// captions and the about command. Second-copy requests block until the running copy answers, so
// FromSecondCopy sends them from a plain thread while this thread serves events.
const QString kClassName = QString::fromLatin1(kMainWindowClassName);
// Compared word for word with the message box text, so any change to the program's wording must be
// copied here.
const QString kCreatedMessage = QStringLiteral(
    "Database created OK. It is VERY important you write down the password you just used and keep it "
    "somewhere safe. You can also print it out from the 'File/Print' menu.");

// Runs a blocking request of a second copy on another thread while this thread serves the
// running copy's events.
template <class Request>
auto FromSecondCopy(Request request)
{
    std::atomic<bool> done{false};
    // The result is built empty first and then assigned from the client thread, so the request's
    // return type must be default-constructible and assignable.
    decltype(request()) result{};
    // The lambda captures by reference; this is only sound because the thread is joined before the
    // function returns.
    std::thread client([&] {
        result = request();
        done = true;
    });
    // The running copy lives on this thread, so without this loop its server would never answer
    // and the client would block forever; events are served in slices of at most 10 ms.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    client.join();
    // After the request is answered, the work the running copy queued (showing itself, opening the
    // load dialog) has to run before the caller checks the window and the script.
    Pump();
    return result;
}

class StartupTest : public AppTest {};

// One start-up case: the setting written, whether a last vault path is stored, whether the frame
// should end up visible, and which dialogs must run, in order.
struct StartupCase {
    const char* name;
    std::uint32_t minimizeOnStart;
    bool lastPathSet;
    bool visible;
    std::vector<int> dialogs;  // the dialogs the start-up step runs
};

// gtest prints a parameter with this, so a failure names the case instead of dumping its bytes.
void PrintTo(const StartupCase& c, std::ostream* out)
{
    *out << c.name;
}

class StartupTableTest : public AppTest, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(StartupTableTest, ShowsOrHidesAndAsksForTheVault)
{
    const StartupCase& c = GetParam();
    WriteSettingDword(Setting::MinimizeOnStart, c.minimizeOnStart);
    if (c.lastPathSet)
        WriteSettingString(Setting::LastDataPath, MakeVault("last.kvf", MakeNewVaultText(true)));

    UiScript script;
    // Each expected dialog is cancelled, so no vault opens; that is why the password must still be
    // empty below.
    for (const int dialog : c.dialogs)
        script.OnDialog(dialog, [](CDialog& d) { d.PressButton(IDCANCEL); });

    CKarvolaApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.GetMainWnd();
    ASSERT_NE(frame, nullptr);
    // Nothing is asked before the event loop runs the start-up step.
    EXPECT_TRUE(script.DialogsRun().empty());
    Pump();

    // Out of the way: hidden in the notification area, or minimised where there is none.
    EXPECT_EQ(!frame->IsHiddenFromUser(), c.visible);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Karvola"));
    EXPECT_EQ(script.DialogsRun(), c.dialogs);
    EXPECT_TRUE(frame->m_strVaultPassword.empty());
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();

    // The step runs once per process, however often the views are updated.
    frame->InitialUpdateFrame();
    Pump();
    EXPECT_EQ(script.DialogsRun(), c.dialogs);
}

// The setting and the stored path choose the dialog. 0 with no path runs the new-database dialog,
// and 0 with a path runs the load dialog. 1 hides the frame and asks nothing, and 2 shows it and
// asks nothing, whether a path is stored or not.
INSTANTIATE_TEST_SUITE_P(Cases, StartupTableTest,
                         ::testing::Values(StartupCase{"FirstRunCreates", 0, false, true, {CNewDatabaseDlg::IDD}},
                                           StartupCase{"LastVaultOpens", 0, true, true, {CLoadDatabaseDlg::IDD}},
                                           StartupCase{"MinimizedStartsHidden", 1, true, false, {}},
                                           StartupCase{"OtherValueShowsButAsksNothing", 2, true, true, {}},
                                           StartupCase{"OtherValueFirstRunAsksNothing", 2, false, true, {}}),
                         [](const ::testing::TestParamInfo<StartupCase>& testInfo) {
                             // The case name becomes the test's suffix, so it must be a valid
                             // gtest identifier.
                             return std::string(testInfo.param.name);
                         });

TEST_F(StartupTest, FirstRunCreatesTheVaultAndShowsIt)
{
    const std::string path = Path("first.kvf");
    UiScript script;
    // The script fills in the new-database dialog with a path and a matching password and confirms
    // it, which leads to the two message boxes expected next.
    script.OnDialog(CNewDatabaseDlg::IDD, [&](CDialog& d) {
        d.SetDlgItemText(CNewDatabaseDlg::IDC_PATH, QString::fromStdString(path));
        d.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD, QStringLiteral("pass"));
        d.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD_AGAIN, QStringLiteral("pass"));
        d.PressButton(IDOK);
    });
    // The short password raises a question that the script answers yes; the message that the vault
    // was created is expected after it.
    script.ExpectMessage(apptest::WeakVaultPasswordQuestion("pass", path), IDYES);
    script.ExpectMessage(kCreatedMessage);

    CKarvolaApp app;
    ASSERT_TRUE(app.InitInstance());
    Pump();

    CMainFrame* frame = app.GetMainWnd();
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    EXPECT_EQ(frame->m_strVaultPath, path);
    EXPECT_EQ(frame->m_strVaultPassword, "pass");
    // Creating the vault stores its path as the last one, so the next start offers it.
    EXPECT_EQ(ReadSettingString(Setting::LastDataPath), path);
    // The freshly created vault's tree has three top-level rows.
    EXPECT_EQ(frame->GetTreeView()->Model()->rowCount(), 3);
    EXPECT_EQ(frame->GetMessageText(), QStringLiteral("  Loaded database file 'first.kvf'..."));
}

TEST_F(StartupTest, LastVaultIsOfferedAndOpened)
{
    // The vault holds one entry and is locked with "pw", which the dialog below types in.
    const std::string path = MakeVault("mine.kvf", VaultText({Entry("Mail", "Home")}), "pw");
    WriteSettingString(Setting::LastDataPath, path);
    UiScript script;
    QString offeredPath;
    script.OnDialog(CLoadDatabaseDlg::IDD, [&](CDialog& d) {
        // Records what the dialog was filled with, to show that the stored last path is the one
        // offered.
        offeredPath = d.GetDlgItemText(CLoadDatabaseDlg::IDC_PATH);
        d.SetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD, QStringLiteral("pw"));
        d.PressButton(IDOK);
    });

    CKarvolaApp app;
    ASSERT_TRUE(app.InitInstance());
    Pump();

    CMainFrame* frame = app.GetMainWnd();
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    EXPECT_EQ(offeredPath.toStdString(), path);
    EXPECT_EQ(frame->m_strVaultPassword, "pw");
    EXPECT_EQ(frame->m_records.size(), 2u);  // the entry and its category, added in memory
    EXPECT_EQ(frame->GetMessageText(), QStringLiteral("  Loaded database file 'mine.kvf'..."));
}

TEST_F(StartupTest, CaptionsAreShownExactlyAsGiven)
{
    // With value 2 nothing is asked at start-up, so no script is needed.
    WriteSettingDword(Setting::MinimizeOnStart, 2);
    CKarvolaApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(ApplicationTitle(), QStringLiteral("Karvola"));

    // Qt appends a display name, once one is set, to every caption that does not end with it
    // ("Karvola - Create New Database — Karvola"). Without one, the display name is the
    // application name, whatever that becomes.
    const QString name = QCoreApplication::applicationName();
    // The name is changed only long enough to read the display name, and restored before the check
    // so that a failure cannot leave it changed for later tests.
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    const QString displayName = QGuiApplication::applicationDisplayName();
    QCoreApplication::setApplicationName(name);
    EXPECT_EQ(displayName, QStringLiteral("probe"));
}

TEST_F(StartupTest, AboutBoxIsTheApplicationsCommand)
{
    WriteSettingDword(Setting::MinimizeOnStart, 2);
    CKarvolaApp app;
    ASSERT_TRUE(app.InitInstance());
    Pump();
    CommandRouter& router = app.GetMainWnd()->Router();
    EXPECT_TRUE(router.IsEnabled(ID_APP_ABOUT));

    UiScript script;
    // Registered after the start-up pump, so the script sees only the about box.
    script.OnDialog(IDD_ABOUTBOX, [](CDialog& d) { d.PressButton(IDOK); });
    EXPECT_TRUE(router.Execute(ID_APP_ABOUT));
    EXPECT_EQ(script.DialogsRun(), std::vector<int>{IDD_ABOUTBOX});
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
}

// A second copy of the program asks the running one to show itself, which asks for the
// vault only when it holds no password.
class SecondCopyTest : public AppTest {
protected:
    // Starts the program on the vault it opened last, the script giving its password "pw".
    CMainFrame* StartWithVaultOpen(CKarvolaApp& app, UiScript& script)
    {
        WriteSettingString(Setting::LastDataPath, MakeVault("open.kvf", MakeNewVaultText(true), "pw"));
        script.OnDialog(CLoadDatabaseDlg::IDD, [](CDialog& d) {
            d.SetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD, QStringLiteral("pw"));
            d.PressButton(IDOK);
        });
        // Returns null when start-up fails, which callers turn into a failed assertion.
        if (!app.InitInstance())
            return nullptr;
        Pump();
        return app.GetMainWnd();
    }
};

TEST_F(SecondCopyTest, HiddenCopyWithoutVaultShowsItselfAndAsksForTheVault)
{
    // Value 1 hides the frame at start-up, so no vault is asked for and no password is held.
    WriteSettingDword(Setting::MinimizeOnStart, 1);
    CKarvolaApp app;
    ASSERT_TRUE(app.InitInstance());
    Pump();
    CMainFrame* frame = app.GetMainWnd();
    // Without a notification area (as here) it started minimised in its place.
    ASSERT_TRUE(frame->IsHiddenFromUser());

    UiScript script;
    // Cancelling keeps the vault closed; the test only needs to see that the dialog was asked for.
    script.OnDialog(CLoadDatabaseDlg::IDD, [](CDialog& d) { d.PressButton(IDCANCEL); });
    EXPECT_TRUE(FromSecondCopy([] { return ActivateRunningInstance(kClassName); }));

    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_EQ(script.DialogsRun(), std::vector<int>{CLoadDatabaseDlg::IDD});
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();

    // The running copy reports its own process id; here the test process plays both copies.
    const std::optional<qint64> pid = FromSecondCopy([] { return FindRunningInstance(kClassName); });
    EXPECT_EQ(pid, QCoreApplication::applicationPid());
}

TEST_F(SecondCopyTest, CopyWithVaultOpenOnlyShowsItself)
{
    UiScript script;
    CKarvolaApp app;
    CMainFrame* frame = StartWithVaultOpen(app, script);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->m_strVaultPassword, "pw");

    // Minimized, then hidden: a plain show brings it back minimized.
    frame->showMinimized();
    frame->hide();
    EXPECT_TRUE(FromSecondCopy([] { return ActivateRunningInstance(kClassName); }));

    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(script.DialogsRun(), std::vector<int>{CLoadDatabaseDlg::IDD});  // only the start-up's
    EXPECT_EQ(frame->m_strVaultPassword, "pw");
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
}

TEST_F(SecondCopyTest, CoveredWindowComesForwardAndIsActivated)
{
    UiScript script;
    CKarvolaApp app;
    CMainFrame* frame = StartWithVaultOpen(app, script);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->m_strVaultPassword, "pw");

    // Another window in front of it has the focus.
    QWidget other;
    other.show();
    other.activateWindow();
    Pump();
    ASSERT_EQ(QApplication::activeWindow(), &other);

    EXPECT_TRUE(FromSecondCopy([] { return ActivateRunningInstance(kClassName); }));
    EXPECT_EQ(QApplication::activeWindow(), frame);
    EXPECT_FALSE(frame->windowState() & Qt::WindowMinimized);
    // Only the dialog run at start-up is listed; the activation added none.
    EXPECT_EQ(script.DialogsRun(), std::vector<int>{130});  // only the start-up's
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
}

TEST_F(SecondCopyTest, RequestWhileTheLoadDialogIsUpStacksNoSecondDialog)
{
    WriteSettingString(Setting::LastDataPath, MakeVault("v.kvf", MakeNewVaultText(true)));
    UiScript script;
    bool activated = false;
    script.OnDialog(CLoadDatabaseDlg::IDD, [&](CDialog& d) {
        // The dialog's own event loop serves the second copy's request.
        activated = FromSecondCopy([] { return ActivateRunningInstance(kClassName); });
        d.PressButton(IDCANCEL);
    });
    CKarvolaApp app;
    ASSERT_TRUE(app.InitInstance());
    Pump();

    EXPECT_TRUE(activated);
    // The request arrived while the load dialog was open, yet exactly one dialog ran.
    EXPECT_EQ(script.DialogsRun(), std::vector<int>{CLoadDatabaseDlg::IDD});
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
}

TEST_F(SecondCopyTest, SecondCopyEndsWithoutAWindow)
{
    // The running copy serves from a thread of its own, as another process would.
    QThread running;
    // Created on the running thread inside the started handler, so the server belongs to that
    // thread and is served by that thread's event loop.
    InstanceServer* server = nullptr;
    std::atomic<bool> ready{false};
    std::atomic<bool> listening{false};
    std::atomic<int> activations{0};
    QObject::connect(&running, &QThread::started, [&] {
        server = new InstanceServer;
        QObject::connect(server, &InstanceServer::activateRequested, [&] { ++activations; });
        listening = server->Listen(kClassName);
        ready = true;
    });
    // Deletes the server on its own thread through a blocking queued call and then stops the
    // thread. It must be called before any early return, as the listen failure path does.
    const auto stopRunning = [&] {
        QMetaObject::invokeMethod(
            server, [&] { delete server; }, Qt::BlockingQueuedConnection);
        running.quit();
        running.wait();
    };
    running.start();
    // Waits until the listen attempt has finished on the other thread before reading its result.
    while (!ready)
        QThread::msleep(5);
    // FAIL returns from the test, so the thread is stopped first to avoid leaving it running.
    if (!listening) {
        stopRunning();
        FAIL() << "the running copy could not listen";
    }

    const QWidgetList windowsBefore = QApplication::topLevelWidgets();
    {
        UiScript script;
        CKarvolaApp second;
        // The second copy finds the server, sends its request and gives up starting, so it has no
        // window and shows no message.
        EXPECT_FALSE(second.InitInstance());
        EXPECT_EQ(second.GetMainWnd(), nullptr);
        EXPECT_TRUE(script.Messages().empty());
        EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    }
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore.size());
    // The signal arrives on the server's thread; this waits up to 200 × 10 ms, about two seconds,
    // for it.
    for (int wait = 0; wait < 200 && activations == 0; ++wait)
        QThread::msleep(10);
    // Exactly one request is expected, showing that the second copy did not retry.
    EXPECT_EQ(activations, 1);
    stopRunning();
}

}  // namespace
