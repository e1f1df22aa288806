// The frame's side of the notification-area icon: creating it, following the notification
// area as it comes and goes, the mouse on the icon, the "Load web site:" items, and the options
// command that the icon's menu shares with the Tools menu.

#include "app/MainFrame.h"

#include "app/AppMessages.h"
#include "app/KarvolaView.h"
#include "app/LeftView.h"
#include "app/Resources.h"
#include "app/dialogs/OptionsDlg.h"
#include "core/VaultText.h"
#include "ui/MessageBox.h"
#include "ui/TrayHostWatcher.h"
#include "ui/UiText.h"

#include <QCursor>
#include <QTimer>

#include <utility>

namespace {

// How often the frame asks whether the notification area is there: desktops start their
// panel after the programs of a session, and a panel can restart.
constexpr int kTrayWatchIntervalMs = 2000;

}  // namespace

void CMainFrame::CreateTray()
{
    m_loadRecordSite = [this](std::size_t index) { LoadRecordWebSite(index); };

    m_handlers.Set(ID_OPTIONS, [this] { OnOptions(); });
    m_handlers.SetRange(ID_TRAY_ENTRY_FIRST, ID_TRAY_ENTRY_LAST, [this](int id) { OnLoadTrayEntry(id); });

    m_trayIcon.SetCommandRouter(m_pRouter);
    m_trayIcon.SetBeforeMenuShows([this] { UpdateShowHideText(); });
    // Failures are not reported: without an icon the program runs on, and hides by minimising.
    m_trayIcon.Add(this, WM_TRAY_NOTIFY, windowIcon(), QStringLiteral("Karvola"), 1);
    m_trayIcon.LoadMenu(IDR_TRAY_MENU);

    m_bTrayAvailable = m_trayAvailable && m_trayAvailable();
    m_pTrayWatch = new QTimer(this);
    m_pTrayWatch->setInterval(kTrayWatchIntervalMs);
    connect(m_pTrayWatch, &QTimer::timeout, this, &CMainFrame::CheckTrayAvailable);
    m_pTrayWatch->start();
    // A StatusNotifier host is seen at once, not at the next look.
    auto* hostWatcher = new CTrayHostWatcher(this);
    connect(hostWatcher, &CTrayHostWatcher::hostAppeared, this, &CMainFrame::CheckTrayAvailable);
}

void CMainFrame::SetRecordSiteLoader(std::function<void(std::size_t)> loader)
{
    m_loadRecordSite = std::move(loader);
}

void CMainFrame::RebuildTrayMenu()
{
    m_trayIcon.BuildMenu(IDR_TRAY_MENU, m_records, &m_webSites);
}

void CMainFrame::CheckTrayAvailable()
{
    const bool available = m_trayAvailable && m_trayAvailable();
    if (available == m_bTrayAvailable)
        return;
    m_bTrayAvailable = available;
    if (available) {
        m_trayIcon.Dock();
    } else if (!isVisible()) {
        // The window was hidden in a notification area that is gone: it goes to the taskbar,
        // still out of the way and under the same rules for the password.
        HideWindow();
    }
}

void CMainFrame::StartHidden()
{
    HideWindow();
}

void CMainFrame::ShowForActivation()
{
    // Only the window comes back: the timer and the vault question are the activation's own
    // business (WM_ACTIVATE_INSTANCE).
    if (m_bMinimisedForHide) {
        m_bMinimisedForHide = false;
        setWindowState(m_stateBeforeHide);
    }
    // A plain show: a window minimised by the user before it hid comes back minimised.
    show();
}

void CMainFrame::UpdateShowHideText()
{
    m_trayIcon.SetShowHideText(IsHiddenFromUser() ? QStringLiteral("Show Karvola") : QStringLiteral("Hide Karvola"));
}

void CMainFrame::OnTrayNotify(qintptr mouseMessage)
{
    switch (mouseMessage) {
    case WM_LBUTTONDBLCLK:
        OnShowHide();
        break;
    case WM_RBUTTONDOWN: {
        const QPoint cursor = QCursor::pos();
        if (!m_trayIcon.Menu())
            m_trayIcon.LoadMenu(IDR_TRAY_MENU);
        UpdateShowHideText();
        if (isVisible())
            activateWindow();
        m_trayIcon.ShowMenuAt(cursor);
        break;
    }
    default:
        // A single left click, the middle button and the rest do nothing.
        break;
    }
}

void CMainFrame::OnLoadTrayEntry(int id)
{
    if (m_strVaultPassword.empty() && !OpenDatabase()) {
        ShowMessage(this, QStringLiteral("Error you need to enter the database password."));
        return;
    }
    // The entry is looked up in the records as they are now: when the vault had to be
    // opened, in the vault just opened.
    const std::optional<std::size_t> target =
        ListedWebSiteEntry(m_records, static_cast<std::size_t>(id - ID_TRAY_ENTRY_FIRST));
    if (!target)
        return;
    const std::string header = GetTagValue(m_records[*target], Tag::Header);
    const std::string description = GetTagValue(m_records[*target], Tag::Description);
    if (CLeftView* tree = GetTreeView())
        tree->SelectItemByName(header, description);
    if (CKarvolaView* detail = GetDetailView())
        detail->SetRecord(m_records[*target], false);
    if (m_loadRecordSite)
        m_loadRecordSite(*target);
}

void CMainFrame::OnOptions()
{
    COptionsDlg dialog(this);
    dialog.DoModal();
}
