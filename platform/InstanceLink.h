#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <optional>

class QLocalSocket;

// The link to the running copy of the program. On Windows a second copy, and the
// uninstaller, find the running program by the class name of its main window; the
// second copy shows it and posts it WM_ACTIVATE_INSTANCE, the uninstaller takes the
// window owner's process id and ends that process. Here the running copy listens
// on a local socket named after that class name and the user id, in the user's
// private runtime folder, and answers two one-line requests:
//   "ACTIVATE\n" or "ACTIVATE <token>\n" -> "OK\n", and the server emits
//                  activateRequested(token); the token is the second copy's Wayland
//                  activation token (XDG_ACTIVATION_TOKEN), empty when it had none;
//   "PID\n"      -> the process id in decimal, then "\n".
// Anything else is ignored and the connection closed.

// The name that marks the one running copy of the main program: a second copy, and
// the uninstaller, find the running program by it.
inline constexpr char kMainWindowClassName[] = "KARVOLA_APP_3F9A2C10-5B7E-4D21-8C64-A1E09B7D52F3";

// Where the socket of a class name lives: "<runtime folder>/<class name>-<uid>".
// The runtime folder is the user's own (XDG_RUNTIME_DIR); without one, the
// temporary folder, where the user id in the name keeps two users apart.
QString InstanceSocketPath(const QString& className);

// The running copy's side. It never blocks: every connection is served from the
// event loop and dropped when it sends nothing useful for a few seconds.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Starts answering under the class name. False when another live copy already
    // answers there (that is how a second copy knows it is one) or the socket
    // cannot be made. A socket file left by a crashed copy is removed first, but
    // only once nothing answers on it. Callers start a second copy like this:
    // if ActivateRunningInstance(name) succeeds, end; else if Listen(name) fails,
    // a copy started at the same moment won, so activate it and end.
    bool Listen(const QString& className);
    bool IsListening() const;

signals:
    // activationToken lets the compositor bring the window forward: without it a Wayland
    // session does not let a program raise its own window. Empty when none came.
    void activateRequested(const QString& activationToken);

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);

    QLocalServer m_server;
};

// The other side, for a second copy and the uninstaller. These block for at most a
// few seconds and need no running event loop.

// The running copy's process id, or nothing when no copy answers.
std::optional<qint64> FindRunningInstance(const QString& className);

// Asks the running copy to show itself; true when it took the request. The activation
// token the desktop gave this process (XDG_ACTIVATION_TOKEN) goes along, when it has one.
bool ActivateRunningInstance(const QString& className);

// Whether text may travel as an activation token: 1 to kMaxActivationTokenLength printable
// ASCII characters without blanks. Anything else is dropped rather than passed on.
inline constexpr qsizetype kMaxActivationTokenLength = 200;
bool IsValidActivationToken(const QByteArray& token);

// Ends the running copy: SIGTERM, then SIGKILL when it is still there after a
// short wait. True when no copy runs any more (also when none ran); false when it
// could not be ended. A copy that listens but no longer answers (hung) is ended
// too where the system tells who listens on the socket.
bool TerminateRunningInstance(const QString& className);
