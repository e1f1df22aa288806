#include "app/KarvolaApp.h"

#include "app/ActivationToken.h"
#include "app/AppMessages.h"
#include "app/DisplaySession.h"
#include "app/MainFrame.h"
#include "app/Resources.h"
#include "app/TerminationSignal.h"
#include "app/dialogs/AboutDlg.h"
#include "core/SettingsTable.h"
#include "platform/InstanceLink.h"
#include "ui/MessageBox.h"

#include <QApplication>

#include <chrono>
#include <mutex>
#include <optional>

// Outside any namespace, as the resource initialiser requires.
static void InitKarvolaResource()
{
    Q_INIT_RESOURCE(karvola);
}

void InitAppResources()
{
    static std::once_flag once;
    std::call_once(once, InitKarvolaResource);
}

namespace {

// How long a second copy keeps the token it asked for valid once the first copy took the
// request: the first uses it as soon as its event loop comes round.
constexpr std::chrono::milliseconds kOwnTokenKeptFor{3000};

}  // namespace

CKarvolaApp::CKarvolaApp() = default;

CKarvolaApp::~CKarvolaApp() = default;

bool CKarvolaApp::InitInstance()
{
    InitAppResources();
    SetApplicationTitle(QStringLiteral("Karvola"));

    // One copy runs: a second one asks the first to show itself and ends without a window. On
    // Wayland the first needs a token for that: a second copy the desktop started without one
    // asks the compositor itself, and keeps the token valid until the first copy has used it.
    const QString className = QString::fromLatin1(kMainWindowClassName);
    std::optional<CActivationTokenRequest> ownToken;
    if (IsWaylandSession() && qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN") && FindRunningInstance(className)) {
        ownToken.emplace();
        if (!ownToken->Token().isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", ownToken->Token());
    }
    if (ActivateRunningInstance(className)) {
        if (ownToken)
            ownToken->KeepValidFor(kOwnTokenKeptFor);
        return false;
    }
    m_pServer = std::make_unique<InstanceServer>();
    if (!m_pServer->Listen(className)) {
        // Another copy started at the same moment and won.
        m_pServer.reset();
        ActivateRunningInstance(className);
        return false;
    }
    connect(m_pServer.get(), &InstanceServer::activateRequested, this, &CKarvolaApp::OnActivateRequested);

    m_pMainWnd = std::make_unique<CMainFrame>();
    // The program ends when the frame closes, not when its last visible window goes: the
    // frame may be hidden while a dialog is up.
    QApplication::setQuitOnLastWindowClosed(false);
    connect(m_pMainWnd.get(), &CMainFrame::Closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    m_pMainWnd->Router().SetHandler(ID_APP_ABOUT, [this] { OnAppAbout(); });
    m_pMainWnd->InitialUpdateFrame();

    // Asked to end (by the uninstaller, or the session): close as Exit does, asking nothing.
    m_pTermination = std::make_unique<CTerminationSignal>();
    connect(m_pTermination.get(), &CTerminationSignal::terminationRequested, this, [this] {
        if (m_pMainWnd)
            m_pMainWnd->OnExitNow();
    });

    if (ReadSettingDword(Setting::MinimizeOnStart) == 1)
        m_pMainWnd->StartHidden();
    else
        m_pMainWnd->show();
    m_pMainWnd->setWindowTitle(QStringLiteral("Karvola"));
    return true;
}

void CKarvolaApp::OnActivateRequested(const QString& activationToken)
{
    if (!m_pMainWnd)
        return;
    // On Wayland a window comes forward only with a token from the desktop: the second copy's,
    // which the platform plugin hands to the compositor when the window is activated.
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toLatin1());
    // A window put out of the way comes back as it was: one minimised by the user before it
    // hid stays minimised. Any other comes in front of the windows covering it and takes the
    // keyboard.
    m_pMainWnd->ShowForActivation();
    if (!m_pMainWnd->isMinimized()) {
        m_pMainWnd->raise();
        // A dialog the window is waiting on (the first start's "Create New Database", the load
        // dialog) is what the user has to answer: it comes forward over the window and takes
        // the keyboard, with the token where there is one.
        QWidget* front = QApplication::activeModalWidget();
        if (!front)
            front = m_pMainWnd.get();
        front->raise();
        front->activateWindow();
    } else {
        // Not used now, so not left for some later activation of another window.
        qunsetenv("XDG_ACTIVATION_TOKEN");
    }
    PostAppMessage(m_pMainWnd.get(), WM_ACTIVATE_INSTANCE);
}

void CKarvolaApp::OnAppAbout()
{
    CAboutDlg about(m_pMainWnd.get());
    about.DoModal();
}
