// Protecting what the user opened: closing or hiding the window, forgetting the vault
// password while it is hidden, and putting user names and passwords on the clipboard and
// taking them off again.

#include "app/MainFrame.h"

#include "app/Clipboard.h"
#include "app/CopyFeedback.h"
#include "app/KarvolaView.h"
#include "app/LeftView.h"
#include "app/PassPopupDlg.h"
#include "app/Resources.h"
#include "app/TreeSearch.h"
#include "app/dialogs/AskCloseOrHideDlg.h"
#include "core/SecureWipe.h"
#include "core/SettingsTable.h"
#include "platform/MemoryTuning.h"
#include "platform/SessionEvents.h"
#include "ui/MessageBox.h"
#include "ui/NotificationArea.h"

#include <QCloseEvent>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

const QString kEmptyClipboardFailed = QStringLiteral("Error, failed to empty the clipboard.");
const QString kSelectAnEntry = QStringLiteral("Please load and select an entry to copy to the clipboard.");
const QString kReenterPassword = QStringLiteral("  Please re-enter the database password...");
const QString kClipboardCleared = QStringLiteral("Clipboard cleared");

// What hiding does to the vault password (ClearPassOnMinimize).
constexpr std::uint32_t kForgetAtOnce = 1;
constexpr std::uint32_t kForgetAfterDelay = 2;

constexpr std::int64_t kMillisecondsPerMinute = 60000;

// The delay in milliseconds; a delay longer than a timer can run is cut to the longest one.
int ClearDelayMs(std::uint32_t minutes)
{
    const std::int64_t ms = static_cast<std::int64_t>(minutes) * kMillisecondsPerMinute;
    return static_cast<int>(std::min<std::int64_t>(ms, std::numeric_limits<int>::max()));
}

}  // namespace

void CMainFrame::CreateHiding()
{
    // Hiding needs a way back: the program's own icon in the notification area. Where the
    // desktop has none, hiding minimises the window instead of hiding it.
    m_trayAvailable = NotificationAreaAvailable;

    m_pClearTimer = new QTimer(this);
    m_pClearTimer->setObjectName(QStringLiteral("IDT_CLEAR_PASSWORDS"));
    m_pClearTimer->setSingleShot(true);
    connect(m_pClearTimer, &QTimer::timeout, this, [this] { OnTimer(IDT_CLEAR_PASSWORDS); });

    m_handlers.Set(ID_SHOW_HIDE, [this] { OnShowHide(); });
    m_handlers.Set(ID_EXIT_NOW, [this] { OnExitNow(); });
    m_handlers.Set(ID_EDIT_COPY, [this] { OnCopyUserName(); });
    m_handlers.Set(ID_COPY_PASSWORD, [this] { OnCopyPassword(); });
    m_handlers.Set(ID_EMPTY_CLIPBOARD, [this] { OnEmptyClipboard(); });

    // A copied secret taken back off the clipboard is said in the status bar.
    connect(CClipboardClearer::Instance(), &CClipboardClearer::Cleared, this,
            [this] { SetMessageText(kClipboardCleared); });
    // The session locking, the screen saver or sleep forget the vault when the options say so.
    m_pSessionEvents = new SessionEvents(this);
    connect(m_pSessionEvents, &SessionEvents::Locked, this, &CMainFrame::OnSessionLocked);
}

void CMainFrame::SetTrayAvailableProbe(std::function<bool()> probe)
{
    m_trayAvailable = std::move(probe);
}

// --- Closing. ---

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (m_bExitNow || OnClose()) {
        // A copied secret does not outlive the program.
        CClipboardClearer::Instance()->ClearNow();
        event->accept();
        emit Closed();
    } else {
        event->ignore();
    }
}

bool CMainFrame::OnClose()
{
    SaveWindowPlacement();
    SaveLastSelection();

    // The dialog stores its answer in MinimizeOnClose; how it ended does not matter here.
    if (ReadSettingDword(Setting::AskCloseOrHide) == 1) {
        CAskCloseOrHideDlg dialog(this);
        dialog.DoModal();
    }

    const std::uint32_t clearClipboard = ReadSettingDword(Setting::ClearClipOnClose);
    if (ReadSettingDword(Setting::MinimizeOnClose) != 0) {
        // The program keeps running out of the way; what was copied stays for the user.
        HideWindow();
        ArmClearPasswords();
        return false;
    }
    if (clearClipboard == 1)
        EmptyClipboard(this, kEmptyClipboardFailed);
    return true;
}

void CMainFrame::OnExitNow()
{
    SaveWindowPlacement();
    SaveLastSelection();
    m_bExitNow = true;
    if (!close())
        m_bExitNow = false;
}

// --- Hiding and showing. ---

bool CMainFrame::IsHiddenFromUser() const
{
    return !isVisible() || (m_bMinimisedForHide && isMinimized());
}

void CMainFrame::HideWindow()
{
    // Every way of hiding ends a search: the window comes back with the whole tree.
    if (m_pTreeSearch)
        m_pTreeSearch->Clear();
    if (m_trayAvailable && m_trayAvailable()) {
        m_bMinimisedForHide = false;
        hide();
        return;
    }
    // Without a notification area a hidden window could never be brought back: it goes to
    // the taskbar instead, under the same rules for the password.
    if (!m_bMinimisedForHide || !isMinimized())
        m_stateBeforeHide = windowState() & ~Qt::WindowMinimized;
    m_bMinimisedForHide = true;
    showMinimized();
}

void CMainFrame::ShowHiddenWindow()
{
    if (m_bMinimisedForHide) {
        m_bMinimisedForHide = false;
        setWindowState(m_stateBeforeHide);
    }
    // A plain show: a window that was minimised before it hid comes back minimised.
    show();

    KillClearTimer();
    // The password was forgotten: nothing is shown until the vault is opened again.
    if (m_strVaultPassword.empty())
        OpenDatabase();
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // A window that started minimised gets the rectangle it was placed at when it comes up.
    if (event->type() == QEvent::WindowStateChange && isVisible() && !isMinimized())
        SettlePendingFrame();
    // Where hiding minimises, restoring the window from the taskbar is showing it: the
    // vault is asked for as it would be from the notification area, once the window is up.
    if (event->type() == QEvent::WindowStateChange && m_bMinimisedForHide && !isMinimized()) {
        m_bMinimisedForHide = false;
        QTimer::singleShot(0, this, [this] { ShowHiddenWindow(); });
    }
}

void CMainFrame::OnShowHide()
{
    if (IsHiddenFromUser()) {
        ShowHiddenWindow();
        return;
    }
    SaveWindowPlacement();
    SaveLastSelection();
    HideWindow();
    ArmClearPasswords();
}

void CMainFrame::AutoHideAfterLaunch()
{
    if (ReadSettingDword(Setting::AutoHideAppWhenLoadURL) == 0)
        return;
    SaveWindowPlacement();
    SaveLastSelection();
    HideWindow();
    ArmClearPasswords();
}

// --- Forgetting the password. ---

void CMainFrame::ArmClearPasswords()
{
    const std::uint32_t mode = ReadSettingDword(Setting::ClearPassOnMinimize);
    if (mode == kForgetAtOnce) {
        ClearPasswords();
    } else if (mode == kForgetAfterDelay) {
        // Starting it again while it runs starts the period again.
        m_pClearTimer->start(ClearDelayMs(ReadSettingDword(Setting::ClearPassOnMinimizeTimeMins)));
        m_nClearTimer = IDT_CLEAR_PASSWORDS;
    }
}

void CMainFrame::KillClearTimer()
{
    if (m_nClearTimer == 0)
        return;
    m_pClearTimer->stop();
    m_nClearTimer = 0;
}

void CMainFrame::OnTimer(int id)
{
    if (id != IDT_CLEAR_PASSWORDS)
        return;
    KillClearTimer();
    ClearPasswords();
}

void CMainFrame::ClearPasswords()
{
    ForgetVault(kEmptyClipboardFailed);
}

void CMainFrame::OnSessionLocked()
{
    if (ReadSettingDword(Setting::ClearPassOnScreenSaver) != 1)
        return;
    // Nothing is asked and no message is shown over a lock screen.
    ForgetVault(QString());
}

void CMainFrame::ForgetVault(const QString& emptyClipboardFailure)
{
    // A copied secret first, where the clipboard still holds it; then the clipboard itself.
    CClipboardClearer::Instance()->ClearNow();
    EmptyClipboard(this, emptyClipboardFailure);
    // The details window of a web site opened earlier shows the entry's logon.
    if (m_pPopup)
        m_pPopup->HideAndForget();

    // The password and every record text (they hold the entries' passwords) are overwritten
    // before they go; every command that needs them opens the vault again first.
    ForgetVaultPassword();
    ClearShownVault();
    GiveFreedMemoryBack();

    SetMessageText(kReenterPassword);
}

// --- The clipboard. ---

bool CMainFrame::CopyToClipboard(bool (CKarvolaView::*get)(std::string&) const, const QString& failureMessage)
{
    const CKarvolaView* detail = GetDetailView();
    if (!detail)
        return false;
    std::string text;
    if (!(detail->*get)(text)) {
        ShowMessage(this, kSelectAnEntry);
        return false;
    }
    const bool copied = !text.empty() && PutTextOnClipboard(this, text, failureMessage);
    SecureWipe(text);
    return copied;
}

void CMainFrame::OnCopyUserName()
{
    if (CopyToClipboard(&CKarvolaView::GetUserID, QStringLiteral("Error, failed to copy username to the clipboard.")))
        ReportCopied(this, QStringLiteral("User name"));
}

void CMainFrame::OnCopyPassword()
{
    if (CopyToClipboard(&CKarvolaView::GetPassword, QStringLiteral("Error, failed to copy password to the clipboard.")))
        ReportCopied(this, QStringLiteral("Password"));
}

void CMainFrame::OnEmptyClipboard()
{
    // Only what Karvola copied goes: text another program put there since is the user's own.
    CClipboardClearer* clearer = CClipboardClearer::Instance();
    if (!clearer->HoldsLastCopy()) {
        SetMessageText(QStringLiteral("The clipboard holds nothing Karvola copied; it was left as it is."));
        return;
    }
    if (!clearer->TakeLastCopyOff() || clearer->HoldsLastCopy())
        ShowMessage(this, kEmptyClipboardFailed);
}
