// Opening an entry's web site: the popup details window, the browser lock-down with its
// automatic restore, and the online help page.

#include "app/MainFrame.h"

#include "app/KarvolaView.h"
#include "app/MyLockDown.h"
#include "app/PassPopupDlg.h"
#include "app/Resources.h"
#include "app/dialogs/WarningDlg.h"
#include "core/SecureWipe.h"
#include "core/SettingsTable.h"
#include "core/VaultText.h"
#include "platform/WebLauncher.h"
#include "ui/MessageBox.h"

#include <QCoreApplication>

#include <utility>

namespace {

const QString kLockDownFailed = QStringLiteral("Error creating lock down session. Window creation failed...");
const QString kLockDownWarning = QStringLiteral(
    "You will need to close any open copies of your web browser\r\n and launch a new copy to ensure you are "
    "protected.");
const QString kCannotLockDown = QStringLiteral(
    "Karvola cannot lock down your web browser: only browsers of the Chromium and Firefox families can be started "
    "without their extensions. Web sites open in your browser with its extensions on.");

// Whether the browser that opens web sites is one the lock-down can start without extensions.
bool BrowserCanBeLockedDown()
{
    return DefaultBrowserFamily() != BrowserFamily::Other;
}

}  // namespace

void CMainFrame::CreateWeb()
{
    m_webLauncher = LaunchWebSite;
    m_handlers.Set(ID_LOAD_WEB_SITE, [this] { LoadSelectedWebSite(); });
    m_handlers.Set(ID_SHOW_POPUP, [this] { ShowPopupDetails(); });
    m_handlers.Set(ID_LOCK_DOWN_BROWSER, [this] { OnLockDownBrowser(); });
    m_handlers.Set(ID_RESTORE_BROWSER, [this] { RestoreBrowser(); });
    m_handlers.Set(ID_ONLINE_HELP, [this] { OnOnlineHelp(); });
}

void CMainFrame::SetWebLauncher(std::function<void(const std::string&)> launcher)
{
    m_webLauncher = std::move(launcher);
}

void CMainFrame::LoadSelectedWebSite()
{
    const CKarvolaView* detail = GetDetailView();
    if (!detail)
        return;
    std::string url;
    bool lockDown = false;
    if (!detail->GetWebSite(url, lockDown)) {
        ShowMessage(this, QStringLiteral("Please load and select an entry to load in your web browser."));
        return;
    }
    if (url.empty()) {
        ShowMessage(this, QStringLiteral("Error there is no web site to load for the selected entry."));
        return;
    }
    OpenWebSite(url, lockDown);
}

void CMainFrame::OpenWebSite(const std::string& url, bool lockDown)
{
    // Refused before anything else happens: no popup, no lock, no hiding.
    if (IsRefusedWebAddress(url)) {
        ShowMessage(this, QString::fromLatin1(kRefusedWebAddressMessage));
        return;
    }
    if (ReadSettingDword(Setting::PopupOnWebMenu) == 1)
        ShowPopupDetails();
    if (lockDown) {
        LockBrowser(true);
        // A browser that cannot be locked down is not started as if it were, unsaid.
        if (!m_pLockDown->m_bToldNotProtected && !BrowserCanBeLockedDown()) {
            m_pLockDown->m_bToldNotProtected = true;
            ShowMessage(this, kCannotLockDown);
        }
    }
    AutoHideAfterLaunch();
    m_webLauncher(url);
}

void CMainFrame::LoadRecordWebSite(std::size_t index)
{
    if (index >= m_records.size())
        return;
    // Read before anything runs: hiding may forget the vault and wipe the records.
    std::string url = GetTagValue(m_records[index], Tag::URL);
    const bool lockDown = GetTagValue(m_records[index], Tag::LockDownBrowser) == "TRUE";
    OpenWebSite(url, lockDown);
    SecureWipe(url);
}

void CMainFrame::ShowPopupDetails()
{
    const CKarvolaView* detail = GetDetailView();
    if (!detail)
        return;
    std::string entry;
    if (!detail->GetEntryText(entry)) {
        ShowMessage(this, QStringLiteral("Please select the entry you want from the left window pane."));
        return;
    }
    // Credit cards get no popup.
    if (IsCreditCardRecord(entry)) {
        SecureWipe(entry);
        return;
    }
    if (!m_pPopup) {
        // The window outlives no frame: the frame destroys it first.
        m_pPopup = new CPassPopupDlg([this](const std::string& address) { m_webLauncher(address); });
        m_pPopup->Create();
        m_pPopup->RestorePlacement(this);
    }
    std::string userId = GetTagValue(entry, Tag::UserID);
    std::string password = GetTagValue(entry, Tag::Password);
    m_pPopup->SetDescription(GetTagValue(entry, Tag::Description));
    m_pPopup->SetUserID(userId);
    m_pPopup->SetPassword(password);
    m_pPopup->SetWebSite(GetTagValue(entry, Tag::URL));
    SecureWipe(userId);
    SecureWipe(password);
    SecureWipe(entry);
    m_pPopup->ShowOnTop();
}

void CMainFrame::LockBrowser(bool autoUnlock)
{
    if (!m_pLockDown) {
        m_pLockDown = new CMyLockDown;
        // Without its window the browser is still locked; only the automatic restore is lost.
        if (!m_pLockDown->Create(this))
            ShowMessage(this, kLockDownFailed);
    }
    m_pLockDown->Lock(autoUnlock);
}

void CMainFrame::RestoreBrowser()
{
    if (!m_pLockDown) {
        m_pLockDown = new CMyLockDown;
        // While the frame goes there is no window to make, and no timer to run on it.
        if (!m_bTearingDown && !m_pLockDown->Create(this))
            ShowMessage(this, kLockDownFailed);
    }
    m_pLockDown->Unlock();
}

void CMainFrame::OnLockDownBrowser()
{
    // Locked until the user restores the browser or the program ends.
    LockBrowser(false);
    if (!BrowserCanBeLockedDown()) {
        // Asked for directly, so said every time; the warning about new windows would mislead.
        m_pLockDown->m_bToldNotProtected = true;
        ShowMessage(this, kCannotLockDown);
        return;
    }
    if (ReadSettingDword(Setting::DontShowLockDownWarning) != 0)
        return;
    CWarningDlg warning(this);
    warning.m_strMessage = kLockDownWarning;
    warning.m_strSettingName = std::string(Setting::DontShowLockDownWarning.name);
    warning.DoModal();
}

void CMainFrame::OnOnlineHelp()
{
    m_webLauncher(HelpPageAddress(QCoreApplication::applicationDirPath()));
}

void CMainFrame::DestroyWebWindows()
{
    m_bTearingDown = true;
    // Also when nothing was locked in this run: a value remembered earlier is written back.
    RestoreBrowser();
    if (m_pPopup) {
        m_pPopup->SavePlacement();
        delete m_pPopup;
        m_pPopup = nullptr;
    }
    delete m_pLockDown;
    m_pLockDown = nullptr;
}
