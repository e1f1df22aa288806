// Closing and hiding the main window, forgetting the vault password while it is hidden, the
// clipboard commands and the expired-passwords notice.

#include "AppTestSupport.h"
#include "FrameTestSupport.h"
#include "app/dialogs/AskCloseOrHideDlg.h"
#include "app/dialogs/LoadDatabaseDlg.h"

#include "app/AppMessages.h"
#include "app/CategoryTreeModel.h"
#include "app/KarvolaDoc.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "app/Resources.h"
#include "core/Clock.h"
#include "core/SettingsTable.h"
#include "ui/Dialog.h"
#include "ui/UiScript.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <limits>

using namespace apptest;

namespace {

// Status text the frame shows once the vault is forgotten. ExpectVaultClosed compares it exactly,
// so the two leading spaces and the trailing dots are part of what is checked.
const QString kReenter = QStringLiteral("  Please re-enter the database password...");
// Message a copy command raises when no entry is shown. Tests register it with ExpectMessage so
// the script takes it as expected rather than listing it as a problem.
const QString kSelectAnEntry = QStringLiteral("Please load and select an entry to copy to the clipboard.");
// Stands for text another program put on the clipboard; tests check whether it survives a command
// or is wiped by it.
const QString kOnClipboard = QStringLiteral("something copied before");

constexpr int kLoadDialog = CLoadDatabaseDlg::IDD;
// Dialog ids as UiScript reports them in DialogsRun and matches them in OnDialog.
constexpr int kAskCloseOrHideDialog = 217;
constexpr int kExpiredDialog = 203;

QString ClipboardText()
{
    return QGuiApplication::clipboard()->text();
}

void PutOnClipboard(const QString& text)
{
    // The assertion makes sure later clipboard checks start from a known value.
    QGuiApplication::clipboard()->setText(text);
    ASSERT_EQ(ClipboardText(), text);
}

std::string SampleVault()
{
    // Bank/Chase has a user id and the password p1, while Mail/Work has only a password.
    // CopyingAnEmptyUserNameDoesNothing relies on that missing user id.
    return VaultText({Entry("Bank", "Chase", "<UserID>me</UserID><Password>p1</Password>"),
                      Entry("Mail", "Work", "<Password>p2</Password>")});
}

// Each test gets a fresh frame that is already shown, assumes a notification area and never asks
// on close. Tests change those settings themselves before acting.
class HidingTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_frame = NewStartedFrame();
        // A notification area is assumed by default; HideIntoTest and the minimise tests set the
        // probe again afterwards.
        SetTray(true);
        // Closing asks nothing unless a test wants the question.
        WriteSettingDword(Setting::AskCloseOrHide, 0);
        // The window must be up before anything is hidden, since ExpectShown and ExpectHidden
        // compare visibility and the minimised state.
        m_frame->show();
    }

    void TearDown() override
    {
        // The frame goes first, then the clipboard is emptied and the clock unpinned, so nothing
        // carries into the next test.
        m_frame.reset();
        QGuiApplication::clipboard()->clear();
        Clock::Pin(std::nullopt);
    }

    void SetTray(bool available)
    {
        // Replaces the frame's probe for a notification area with one returning a fixed answer.
        // Hiding then takes the hidden or the minimised path whatever the desktop offers.
        m_frame->SetTrayAvailableProbe([available] { return available; });
    }

    static void AnswerLoad(UiScript& script, const std::string& path,
                           const QString& password = QStringLiteral("secret"))
    {
        // Answers the load dialog by filling in the path and password and pressing OK. The default
        // password is the one OpenSample later expects the frame to hold.
        script.OnDialog(kLoadDialog, [path, password](CDialog& d) {
            d.SetDlgItemText(CLoadDatabaseDlg::IDC_PATH, QString::fromStdString(path));
            d.SetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD, password);
            d.PressButton(IDOK);
        });
    }

    void OpenSample()
    {
        // Writes the sample vault, opens it through the load dialog and asserts the password is
        // held. Tests may call it again to reopen the vault after it was forgotten.
        m_path = MakeVault("v.kvf", SampleVault());
        UiScript script;
        AnswerLoad(script, m_path);
        ASSERT_TRUE(m_frame->OpenDatabase());
        // Problems lists any dialog or message the script did not expect; joining them puts them
        // into the failure output.
        ASSERT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
        ASSERT_EQ(m_frame->m_strVaultPassword, "secret");
    }

    void ExpectVaultClosed() const
    {
        // A forgotten vault holds no password and no records, shows an empty tree and no record
        // text, and asks for the password in the status text.
        EXPECT_TRUE(m_frame->m_strVaultPassword.empty());
        EXPECT_TRUE(m_frame->m_records.empty());
        EXPECT_EQ(m_frame->GetTreeView()->Model()->rowCount(), 0);
        EXPECT_TRUE(m_frame->GetDocument()->m_strRecord.empty());
        EXPECT_EQ(m_frame->GetMessageText(), kReenter);
    }

    void ExpectVaultOpen() const
    {
        // The sample's password and records are held and the tree has rows.
        EXPECT_EQ(m_frame->m_strVaultPassword, "secret");
        EXPECT_FALSE(m_frame->m_records.empty());
        EXPECT_GT(m_frame->GetTreeView()->Model()->rowCount(), 0);
    }

    // Runs a command under a script that answers nothing: any message or dialog is a problem.
    QStringList RunUnasked(int id)
    {
        // Created before Execute so that whatever the command raises is recorded in it.
        UiScript script;
        EXPECT_TRUE(m_frame->Router().Execute(id)) << id;
        QStringList problems = script.Problems();
        // The script registers no handlers, so any dialog it ran is counted as a problem too. An
        // empty result therefore means the command showed nothing at all.
        for (const int dialog : script.DialogsRun())
            problems << QStringLiteral("dialog %1 shown").arg(dialog);
        return problems;
    }

    std::unique_ptr<CMainFrame> m_frame;
    // Path of the vault OpenSample wrote; tests reuse it when they answer the load dialog again.
    std::string m_path;
};

// --- Hiding, with and without a notification area. ---

class HideIntoTest : public HidingTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        HidingTest::SetUp();
        // The parameter says whether a notification area exists. true hides the window from view,
        // while false leaves it visible but minimised.
        SetTray(GetParam());
    }

    // Out of the user's way: hidden where a notification area takes it, minimised elsewhere.
    void ExpectHidden() const
    {
        EXPECT_TRUE(m_frame->IsHiddenFromUser());
        if (GetParam()) {
            EXPECT_FALSE(m_frame->isVisible());
        } else {
            EXPECT_TRUE(m_frame->isVisible());
            EXPECT_TRUE(m_frame->isMinimized());
        }
    }

    void ExpectShown() const
    {
        // Shown means not hidden from the user, visible and not minimised.
        EXPECT_FALSE(m_frame->IsHiddenFromUser());
        EXPECT_TRUE(m_frame->isVisible());
        EXPECT_FALSE(m_frame->isMinimized());
    }
};

TEST_P(HideIntoTest, ForgetAtOnceClearsVaultClipboardAndTree)
{
    // Mode 1 forgets at once on hiding. The vault, the tree and the clipboard are emptied within
    // the command, and no timer is left armed.
    WriteSettingDword(Setting::ClearPassOnMinimize, 1);
    OpenSample();
    PutOnClipboard(kOnClipboard);

    // ID_SHOW_HIDE toggles. From the shown state it hides, and it must raise nothing.
    EXPECT_TRUE(RunUnasked(ID_SHOW_HIDE).isEmpty());

    ExpectHidden();
    ExpectVaultClosed();
    EXPECT_TRUE(ClipboardText().isEmpty());
    EXPECT_EQ(m_frame->m_nClearTimer, 0);
    EXPECT_FALSE(m_frame->ClearPasswordsTimer()->isActive());
}

TEST_P(HideIntoTest, ForgetAfterDelayRunsTimer12ThenClosesTheVault)
{
    OpenSample();  // ClearPassOnMinimize 2 and 15 minutes are the defaults
    PutOnClipboard(kOnClipboard);

    EXPECT_TRUE(RunUnasked(ID_SHOW_HIDE).isEmpty());
    ExpectHidden();

    const QTimer* timer = m_frame->ClearPasswordsTimer();
    // Mode 2 arms a single-shot timer of ClearPassOnMinimizeTimeMins minutes; with 15 that is 15 ×
    // 60000 = 900000 ms.
    EXPECT_EQ(m_frame->m_nClearTimer, CMainFrame::IDT_CLEAR_PASSWORDS);
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 15 * 60000);
    // Until the timer runs out everything stays as it was.
    ExpectVaultOpen();
    EXPECT_EQ(ClipboardText(), kOnClipboard);

    // Calling OnTimer with the timer's id does what its expiry does, without waiting fifteen
    // minutes.
    m_frame->OnTimer(CMainFrame::IDT_CLEAR_PASSWORDS);
    EXPECT_EQ(m_frame->m_nClearTimer, 0);
    EXPECT_FALSE(timer->isActive());
    ExpectVaultClosed();
    EXPECT_TRUE(ClipboardText().isEmpty());
    ExpectHidden();

    // Showing the window asks for the vault before anything is shown.
    UiScript script;
    AnswerLoad(script, m_path);
    EXPECT_TRUE(m_frame->Router().Execute(ID_SHOW_HIDE));
    // Exactly one dialog, the load dialog, shows that nothing else ran before the vault was given
    // again.
    EXPECT_EQ(script.DialogsRun(), std::vector<int>({kLoadDialog}));
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    ExpectShown();
    ExpectVaultOpen();
}

// Showing again while the timer still runs cancels it. The vault was never forgotten, so no load
// dialog may appear.
TEST_P(HideIntoTest, ShowingBeforeTheDelayStopsTheTimerAndKeepsTheVault)
{
    OpenSample();
    EXPECT_TRUE(RunUnasked(ID_SHOW_HIDE).isEmpty());
    ASSERT_TRUE(m_frame->ClearPasswordsTimer()->isActive());

    EXPECT_TRUE(RunUnasked(ID_SHOW_HIDE).isEmpty());  // no vault dialog
    ExpectShown();
    EXPECT_EQ(m_frame->m_nClearTimer, 0);
    EXPECT_FALSE(m_frame->ClearPasswordsTimer()->isActive());
    ExpectVaultOpen();
}

TEST_P(HideIntoTest, OtherModesKeepTheVaultOpenWhileHidden)
{
    // For both 0 and 3, hiding forgets nothing, arms nothing and leaves the clipboard alone.
    for (const std::uint32_t mode : {0u, 3u}) {
        SCOPED_TRACE(mode);
        WriteSettingDword(Setting::ClearPassOnMinimize, mode);
        // Reopened on each pass so both modes start from a freshly loaded vault.
        OpenSample();
        PutOnClipboard(kOnClipboard);

        EXPECT_TRUE(RunUnasked(ID_SHOW_HIDE).isEmpty());
        ExpectHidden();
        EXPECT_EQ(m_frame->m_nClearTimer, 0);
        EXPECT_FALSE(m_frame->ClearPasswordsTimer()->isActive());
        ExpectVaultOpen();
        EXPECT_EQ(ClipboardText(), kOnClipboard);

        EXPECT_TRUE(RunUnasked(ID_SHOW_HIDE).isEmpty());
        ExpectShown();
        ExpectVaultOpen();
    }
}

TEST_P(HideIntoTest, CancellingTheVaultAfterShowingLeavesTheWindowUpAndEmpty)
{
    WriteSettingDword(Setting::ClearPassOnMinimize, 1);
    OpenSample();
    EXPECT_TRUE(RunUnasked(ID_SHOW_HIDE).isEmpty());

    UiScript script;
    // Cancelling the load dialog still brings the window up, but with no password held and an
    // empty tree.
    script.OnDialog(kLoadDialog, [](CDialog& d) { d.PressButton(IDCANCEL); });
    EXPECT_TRUE(m_frame->Router().Execute(ID_SHOW_HIDE));
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    ExpectShown();
    EXPECT_TRUE(m_frame->m_strVaultPassword.empty());
    EXPECT_EQ(m_frame->GetTreeView()->Model()->rowCount(), 0);
}

// The timer really runs out through the event loop (a delay of 0 minutes).
TEST_P(HideIntoTest, TimerRunningOutClosesTheVault)
{
    // A delay of 0 minutes gives a 0 ms interval, so the timer fires on the next pass of the event
    // loop.
    WriteSettingDword(Setting::ClearPassOnMinimizeTimeMins, 0);
    OpenSample();
    EXPECT_TRUE(RunUnasked(ID_SHOW_HIDE).isEmpty());
    UiScript script;  // nothing may be asked while the vault is forgotten
    // qWaitFor spins the event loop until the password is gone or its timeout passes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_frame->m_strVaultPassword.empty(); }));
    EXPECT_EQ(m_frame->m_nClearTimer, 0);
    ExpectVaultClosed();
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
}

TEST_P(HideIntoTest, AutoHideAfterLaunchFollowsItsSetting)
{
    OpenSample();
    // AutoHideAfterLaunch hides only when AutoHideAppWhenLoadURL is 1. Hiding that way arms the
    // clear timer, just as ID_SHOW_HIDE does under the default mode 2.
    m_frame->AutoHideAfterLaunch();  // AutoHideAppWhenLoadURL 0 by default
    ExpectShown();
    EXPECT_EQ(m_frame->m_nClearTimer, 0);

    WriteSettingDword(Setting::AutoHideAppWhenLoadURL, 1);
    m_frame->AutoHideAfterLaunch();
    ExpectHidden();
    EXPECT_EQ(m_frame->m_nClearTimer, CMainFrame::IDT_CLEAR_PASSWORDS);
}

TEST_P(HideIntoTest, CloseWithMinimizeOnCloseHidesAndKeepsTheClipboard)
{
    // With MinimizeOnClose 1, Exit hides instead of closing. Closed is never emitted,
    // ClearClipOnClose 1 has no effect, and the hiding arms the clear timer.
    WriteSettingDword(Setting::MinimizeOnClose, 1);
    WriteSettingDword(Setting::ClearClipOnClose, 1);
    OpenSample();
    PutOnClipboard(kOnClipboard);
    bool closed = false;
    // Closed is emitted only when the frame really closes; the flag tells closing apart from
    // hiding.
    QObject::connect(m_frame.get(), &CMainFrame::Closed, [&] { closed = true; });

    EXPECT_TRUE(RunUnasked(ID_APP_EXIT).isEmpty());

    EXPECT_FALSE(closed);
    ExpectHidden();
    EXPECT_EQ(ClipboardText(), kOnClipboard);
    EXPECT_EQ(m_frame->m_nClearTimer, CMainFrame::IDT_CLEAR_PASSWORDS);
    ExpectVaultOpen();
}

// Runs every HideIntoTest twice, named NotificationArea and NoNotificationArea after the
// parameter.
INSTANTIATE_TEST_SUITE_P(Tray, HideIntoTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "NotificationArea" : "NoNotificationArea");
                         });

// Where hiding minimises, bringing the window back from the taskbar is showing it.
TEST_F(HidingTest, RestoringAWindowMinimisedForHidingAsksForTheForgottenVault)
{
    // With no notification area, hiding minimises, so bringing the window back goes through a
    // change of window state.
    SetTray(false);
    WriteSettingDword(Setting::ClearPassOnMinimize, 1);
    OpenSample();
    EXPECT_TRUE(RunUnasked(ID_SHOW_HIDE).isEmpty());
    ASSERT_TRUE(m_frame->isMinimized());

    UiScript script;
    AnswerLoad(script, m_path);
    // Setting the state directly stands for a restore from the taskbar. Pump lets the frame handle
    // the resulting event before the checks run.
    m_frame->setWindowState(Qt::WindowNoState);
    Pump();
    EXPECT_EQ(script.DialogsRun(), std::vector<int>({kLoadDialog}));
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    EXPECT_FALSE(m_frame->IsHiddenFromUser());
    ExpectVaultOpen();
}

// Minimising by the user is no hiding: nothing is armed, and restoring asks nothing.
TEST_F(HidingTest, PlainMinimiseIsNoHiding)
{
    SetTray(false);
    WriteSettingDword(Setting::ClearPassOnMinimize, 1);
    OpenSample();
    // showMinimized alone does not mark the window as hidden from the user, so even mode 1 forgets
    // nothing.
    m_frame->showMinimized();
    EXPECT_FALSE(m_frame->IsHiddenFromUser());
    UiScript script;
    m_frame->setWindowState(Qt::WindowNoState);
    Pump();
    EXPECT_TRUE(script.DialogsRun().empty());
    ExpectVaultOpen();
}

TEST_F(HidingTest, HidingAgainRestartsTheTimerWithTheCurrentDelay)
{
    OpenSample();
    m_frame->ArmClearPasswords();
    WriteSettingDword(Setting::ClearPassOnMinimizeTimeMins, 30);
    // ArmClearPasswords reads the delay each time it runs. After 30 is written, rearming gives 30
    // × 60000 = 1800000 ms and keeps the same timer id.
    m_frame->ArmClearPasswords();
    EXPECT_EQ(m_frame->ClearPasswordsTimer()->interval(), 30 * 60000);
    EXPECT_EQ(m_frame->m_nClearTimer, CMainFrame::IDT_CLEAR_PASSWORDS);

    // A delay longer than a timer can run is cut to the longest one, never wrapped round.
    WriteSettingDword(Setting::ClearPassOnMinimizeTimeMins, 0xFFFFFFFFu);
    m_frame->ArmClearPasswords();
    // The interval std::numeric_limits<int>::max() is 2147483647 ms, about 24.8 days.
    EXPECT_EQ(m_frame->ClearPasswordsTimer()->interval(), std::numeric_limits<int>::max());
}

TEST_F(HidingTest, OtherTimerIdsAreIgnored)
{
    OpenSample();
    m_frame->ArmClearPasswords();
    // Ids other than IDT_CLEAR_PASSWORDS leave the armed timer id and the vault as they were.
    m_frame->OnTimer(11);
    EXPECT_EQ(m_frame->m_nClearTimer, CMainFrame::IDT_CLEAR_PASSWORDS);
    ExpectVaultOpen();
}

// --- Closing. ---

struct CloseCase {
    // Used as the test's name by the instantiation below.
    const char* name;
    std::uint32_t minimizeOnClose;
    std::uint32_t clearClipOnClose;
    // Whether Closed is emitted.
    bool closes;
    // Whether the clipboard ends up empty.
    bool clipboardEmptied;
};

// Closing through the window's close(), once for each combination of MinimizeOnClose and
// ClearClipOnClose.
class CloseTest : public HidingTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, ClosingFollowsMinimizeOnCloseAndClearClipOnClose)
{
    const CloseCase& c = GetParam();
    WriteSettingDword(Setting::MinimizeOnClose, c.minimizeOnClose);
    WriteSettingDword(Setting::ClearClipOnClose, c.clearClipOnClose);
    // Mode 0 keeps the hide path from forgetting the vault, so only the two close settings act.
    WriteSettingDword(Setting::ClearPassOnMinimize, 0);
    OpenSample();
    PutOnClipboard(kOnClipboard);
    bool closed = false;
    QObject::connect(m_frame.get(), &CMainFrame::Closed, [&] { closed = true; });

    UiScript script;
    // close() runs the frame's close handling. Since SetUp wrote AskCloseOrHide 0, no dialog may
    // appear.
    m_frame->close();
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    EXPECT_TRUE(script.DialogsRun().empty());

    EXPECT_EQ(closed, c.closes);
    // The window is invisible either way: either it closed, or it was hidden into the notification
    // area SetUp assumes.
    EXPECT_FALSE(m_frame->isVisible());
    EXPECT_EQ(ClipboardText().isEmpty(), c.clipboardEmptied);
    // Closing or hiding, the placement is stored.
    EXPECT_NE(ReadSettingDword(Setting::MainWndX2), 0u);
}

// ClearClipOnClose empties the clipboard only when it is exactly 1 and the window really closes. A
// value of 2 keeps the text, and hiding keeps it even with 1.
INSTANTIATE_TEST_SUITE_P(Settings, CloseTest,
                         ::testing::Values(CloseCase{"CloseAndEmpty", 0, 1, true, true},
                                           CloseCase{"CloseAndKeep", 0, 0, true, false},
                                           CloseCase{"CloseKeepsOnOtherValues", 0, 2, true, false},
                                           CloseCase{"HideKeepsEvenWithClearClip", 1, 1, false, false},
                                           CloseCase{"HideKeeps", 1, 0, false, false}),
                         [](const ::testing::TestParamInfo<CloseCase>& param) {
                             return std::string(param.param.name);
                         });

struct AskCase {
    const char* name;
    int choiceButton;  // 0: leave the dialog as it opens
    bool dontAskAgain;
    bool pressOk;  // false: closed with the close box (Escape)
    // MinimizeOnClose stored before closing; the close-box cases follow it.
    std::uint32_t storedMinimizeOnClose;
    bool closes;
    // The AskCloseOrHide value expected afterwards. It is 0 only where Don't show again was ticked
    // and OK pressed.
    std::uint32_t askAfterwards;
};

class AskCloseOrHideTest : public HidingTest, public ::testing::WithParamInterface<AskCase> {};

TEST_P(AskCloseOrHideTest, TheAnswerDecides)
{
    const AskCase& c = GetParam();
    // AskCloseOrHide 1 brings up the question on close. Each case answers it in its own way, then
    // checks whether the window closed and what was stored.
    WriteSettingDword(Setting::AskCloseOrHide, 1);
    WriteSettingDword(Setting::MinimizeOnClose, c.storedMinimizeOnClose);
    WriteSettingDword(Setting::ClearPassOnMinimize, 0);
    bool closed = false;
    QObject::connect(m_frame.get(), &CMainFrame::Closed, [&] { closed = true; });

    UiScript script;
    script.OnDialog(kAskCloseOrHideDialog, [&c](CDialog& d) {
        // A choiceButton of 0 leaves the choice the dialog opens with, which hides in the first
        // case.
        if (c.choiceButton != 0)
            d.CheckDlgButton(c.choiceButton, true);
        d.CheckDlgButton(CAskCloseOrHideDlg::IDC_DONT_SHOW_AGAIN, c.dontAskAgain);
        // IDCANCEL stands for the close box or Escape.
        d.PressButton(c.pressOk ? IDOK : IDCANCEL);
    });
    m_frame->close();
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    EXPECT_EQ(script.DialogsRun(), std::vector<int>({kAskCloseOrHideDialog}));

    EXPECT_EQ(closed, c.closes);
    EXPECT_FALSE(m_frame->isVisible());
    EXPECT_EQ(ReadSettingDword(Setting::AskCloseOrHide), c.askAfterwards);
}

// Cancelling ignores both the choice and the tick. The stored MinimizeOnClose decides, and
// AskCloseOrHide stays 1, as the two CloseBox cases show.
INSTANTIATE_TEST_SUITE_P(
    Answers, AskCloseOrHideTest,
    ::testing::Values(AskCase{"OkAsOpenedHides", 0, false, true, 0, false, 1},
                      AskCase{"CloseChosenCloses", CAskCloseOrHideDlg::IDC_CLOSE, false, true, 1, true, 1},
                      AskCase{"CloseForGood", CAskCloseOrHideDlg::IDC_CLOSE, true, true, 1, true, 0},
                      AskCase{"HideForGood", CAskCloseOrHideDlg::IDC_HIDE, true, true, 0, false, 0},
                      AskCase{"CloseBoxFollowsStoredHide", CAskCloseOrHideDlg::IDC_CLOSE, true, false, 1, false, 1},
                      AskCase{"CloseBoxFollowsStoredClose", 0, false, false, 0, true, 1}),
    [](const ::testing::TestParamInfo<AskCase>& param) { return std::string(param.param.name); });

TEST_F(HidingTest, ExitNowAsksNothingAndKeepsTheClipboard)
{
    WriteSettingDword(Setting::AskCloseOrHide, 1);
    WriteSettingDword(Setting::MinimizeOnClose, 1);
    WriteSettingDword(Setting::ClearClipOnClose, 1);
    OpenSample();
    PutOnClipboard(kOnClipboard);
    bool closed = false;
    QObject::connect(m_frame.get(), &CMainFrame::Closed, [&] { closed = true; });

    // ID_EXIT_NOW closes outright. It asks nothing despite AskCloseOrHide 1, does not hide despite
    // MinimizeOnClose 1, and keeps the clipboard despite ClearClipOnClose 1. The window placement
    // is still stored.
    EXPECT_TRUE(RunUnasked(ID_EXIT_NOW).isEmpty());

    EXPECT_TRUE(closed);
    EXPECT_FALSE(m_frame->isVisible());
    EXPECT_EQ(ClipboardText(), kOnClipboard);
    EXPECT_NE(ReadSettingDword(Setting::MainWndX2), 0u);
}

// --- Forgetting. ---

TEST_F(HidingTest, ClearPasswordsLeavesNoRecordShownOrHeld)
{
    OpenSample();
    m_frame->GetTreeView()->SelectItemByName("Bank", "Chase");
    ASSERT_FALSE(m_frame->GetDocument()->m_strRecord.empty());
    PutOnClipboard(kOnClipboard);

    // Called directly after an entry was selected, so the document holds record text before the
    // forget.
    m_frame->ClearPasswords();

    ExpectVaultClosed();
    EXPECT_TRUE(ClipboardText().isEmpty());
    // The category flag is reset as well, so nothing of the selection survives.
    EXPECT_FALSE(m_frame->GetDocument()->m_bIsCategory);
    // A command that needs the vault asks for it again.
    UiScript script;
    script.OnDialog(kLoadDialog, [](CDialog& d) { d.PressButton(IDCANCEL); });
    // SaveRecords needs the vault. With the password gone it shows the load dialog, and cancelling
    // that dialog makes it return false.
    EXPECT_FALSE(m_frame->SaveRecords(false));
    EXPECT_EQ(script.DialogsRun(), std::vector<int>({kLoadDialog}));
}

// --- The clipboard commands. ---

TEST_F(HidingTest, ClipboardCommandsAreEnabled)
{
    // Runs straight after SetUp, with no vault open: the five commands are enabled even then.
    for (const int id : {ID_EDIT_COPY, ID_COPY_PASSWORD, ID_EMPTY_CLIPBOARD, ID_SHOW_HIDE, ID_EXIT_NOW})
        EXPECT_TRUE(m_frame->Router().IsEnabled(id)) << id;
}

// "Empty Password from Clipboard" takes off what Karvola copied, and only that: text another
// program put there, before or since, stays; whether the timer would clear it does not matter.
TEST_F(HidingTest, EmptyClipboardTakesOffOnlyWhatKarvolaCopied)
{
    OpenSample();
    m_frame->GetTreeView()->SelectItemByName("Bank", "Chase");
    struct Case {
        const char* name;
        std::uint32_t clearAfterSeconds;
        bool karvolaCopies;
        bool anotherProgramCopiesAfter;
        QString left;  // on the clipboard afterwards
        QString status;
    };
    const QString untouched = QStringLiteral("The clipboard holds nothing Karvola copied; it was left as it is.");
    const Case cases[] = {
        {"Karvola's copy", 30, true, false, QString(), QStringLiteral("Clipboard cleared")},
        {"Karvola's copy, no timer", 0, true, false, QString(), QStringLiteral("Clipboard cleared")},
        {"another program's text", 30, false, false, kOnClipboard, untouched},
        {"another program's text after Karvola's", 30, true, true, kOnClipboard, untouched},
        {"another program's text after Karvola's, no timer", 0, true, true, kOnClipboard, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ClearClipboardTimeSecs 0 is the no-timer case; the expected results match the 30-second
        // cases.
        WriteSettingDword(Setting::ClearClipboardTimeSecs, c.clearAfterSeconds);
        // Each case starts from foreign text, so that a copy by Karvola replaces it.
        PutOnClipboard(kOnClipboard);
        if (c.karvolaCopies) {
            ASSERT_TRUE(RunUnasked(ID_COPY_PASSWORD).isEmpty());
            // p1 is the Bank/Chase password from SampleVault.
            ASSERT_EQ(ClipboardText(), QStringLiteral("p1"));
        }
        if (c.anotherProgramCopiesAfter)
            PutOnClipboard(kOnClipboard);
        // The status text is cleared so the check below sees only what ID_EMPTY_CLIPBOARD sets.
        m_frame->SetMessageText(QString());
        EXPECT_TRUE(RunUnasked(ID_EMPTY_CLIPBOARD).isEmpty());
        EXPECT_EQ(ClipboardText(), c.left);
        EXPECT_EQ(m_frame->GetMessageText(), c.status);
    }
}

TEST_F(HidingTest, CopyPutsTheShownEntrysFieldOnTheClipboard)
{
    OpenSample();
    m_frame->GetTreeView()->SelectItemByName("Bank", "Chase");
    // ID_EDIT_COPY copies the user id and ID_COPY_PASSWORD the password of the selected entry: me
    // and p1 for Bank/Chase.
    EXPECT_TRUE(RunUnasked(ID_EDIT_COPY).isEmpty());
    EXPECT_EQ(ClipboardText(), QStringLiteral("me"));
    EXPECT_TRUE(RunUnasked(ID_COPY_PASSWORD).isEmpty());
    EXPECT_EQ(ClipboardText(), QStringLiteral("p1"));
}

TEST_F(HidingTest, CopyingAnEmptyUserNameDoesNothing)
{
    OpenSample();
    // Mail/Work has no UserID, so Copy leaves the clipboard as it was and raises nothing.
    m_frame->GetTreeView()->SelectItemByName("Mail", "Work");
    PutOnClipboard(kOnClipboard);
    EXPECT_TRUE(RunUnasked(ID_EDIT_COPY).isEmpty());
    EXPECT_EQ(ClipboardText(), kOnClipboard);
}

TEST_F(HidingTest, CopyingWithoutAnEntryShownAsksForOne)
{
    struct Case {
        const char* name;
        bool open;
        const char* category;  // selected category, or null
    };
    // Whether no vault is loaded or a category is selected, each copy command shows the
    // select-an-entry message and leaves the clipboard untouched.
    const Case cases[] = {{"NoVault", false, nullptr}, {"CategorySelected", true, "Bank"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.open)
            OpenSample();
        if (c.category)
            m_frame->GetTreeView()->SelectItemByName(c.category, "");
        for (const int id : {ID_EDIT_COPY, ID_COPY_PASSWORD}) {
            PutOnClipboard(kOnClipboard);
            UiScript script;
            script.ExpectMessage(kSelectAnEntry);
            EXPECT_TRUE(m_frame->Router().Execute(id));
            EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
            EXPECT_EQ(ClipboardText(), kOnClipboard);
        }
    }
}

TEST_F(HidingTest, CopyAfterThePasswordWasForgottenAsksForAnEntry)
{
    OpenSample();
    m_frame->GetTreeView()->SelectItemByName("Bank", "Chase");
    // After ClearPasswords no entry is shown. Copying the password then asks for one, and the
    // clipboard, emptied by the forget, stays empty.
    m_frame->ClearPasswords();
    UiScript script;
    script.ExpectMessage(kSelectAnEntry);
    EXPECT_TRUE(m_frame->Router().Execute(ID_COPY_PASSWORD));
    EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
    EXPECT_TRUE(ClipboardText().isEmpty());
}

// --- The expired-passwords notice. ---

struct ExpiredCase {
    const char* name;
    bool anyExpired;
    // DontShowExpireDlg value written before loading; 1 silences the notice.
    std::uint32_t dontShow;
    bool shown;
};

class ExpiredNoticeTest : public HidingTest, public ::testing::WithParamInterface<ExpiredCase> {};

TEST_P(ExpiredNoticeTest, ShownOncePerLoadUnlessSilenced)
{
    const ExpiredCase& c = GetParam();
    // Pins the clock 24 × 365 × 50 hours past its epoch, so that the expiry written below lies in
    // the past.
    Clock::Pin(Clock::TimePoint{} + std::chrono::hours(24 * 365 * 50));
    WriteSettingDword(Setting::DontShowExpireDlg, c.dontShow);
    // 1 January 1970 in file time: long past.
    const std::string expires = c.anyExpired ? "<Expires>116444736000000000</Expires>" : "";
    const std::string path = MakeVault(
        "e.kvf", VaultText({Entry("Bank", "Old", expires), Entry("Bank", "Old2", expires), Entry("Mail", "Home")}));

    // The vault is loaded twice. Each load shows the notice at most once, even with two expired
    // entries.
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        UiScript script;
        AnswerLoad(script, path);
        if (c.shown)
            script.OnDialog(kExpiredDialog, [](CDialog& d) { d.PressButton(IDOK); });
        ASSERT_TRUE(m_frame->OpenDatabase());
        EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
        const std::vector<int>& run = script.DialogsRun();
        // Counted rather than compared as a whole, since the load dialog is also recorded in the
        // same script.
        EXPECT_EQ(std::count(run.begin(), run.end(), kExpiredDialog), c.shown ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExpiredNoticeTest,
                         ::testing::Values(ExpiredCase{"Expired", true, 0, true},
                                           ExpiredCase{"ExpiredButSilenced", true, 1, false},
                                           ExpiredCase{"NoneExpired", false, 0, false}),
                         [](const ::testing::TestParamInfo<ExpiredCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
