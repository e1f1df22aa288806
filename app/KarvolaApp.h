#pragma once

#include <QObject>
#include <QString>

#include <memory>

class CMainFrame;
class CTerminationSignal;
class InstanceServer;

// Registers the program's pictures (":/res/..."); safe to call more than once.
void InitAppResources();

// The application object: makes sure that only one copy runs, creates the main frame and
// shows it (or starts hidden), and carries the About box command.
class CKarvolaApp : public QObject {
    Q_OBJECT

public:
    CKarvolaApp();
    ~CKarvolaApp() override;

    // False when the process should end at once: another copy runs (it was asked to show
    // itself) or the frame could not be built.
    bool InitInstance();

    CMainFrame* GetMainWnd() const { return m_pMainWnd.get(); }

    // Command 57664: the About box, modal.
    void OnAppAbout();

private:
    // A second copy asked this one to show itself, with the desktop's activation token when it
    // had one.
    void OnActivateRequested(const QString& activationToken);

    std::unique_ptr<InstanceServer> m_pServer;
    std::unique_ptr<CMainFrame> m_pMainWnd;
    std::unique_ptr<CTerminationSignal> m_pTermination;
};
