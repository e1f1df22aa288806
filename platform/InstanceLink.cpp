#include "platform/InstanceLink.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <limits>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kReplyTimeoutMs = 2000;
constexpr int kIdleConnectionMs = 3000;
constexpr int kListenLockWaitMs = 3000;
// A running copy gets this long to close cleanly before it is killed.
constexpr int kTerminateWaitMs = 3000;
constexpr int kKillWaitMs = 2000;
constexpr int kGonePollMs = 20;
// Requests and replies are one short line; anything longer is not ours.
constexpr qsizetype kMaxLine = 24 + kMaxActivationTokenLength;

constexpr char kActivateRequest[] = "ACTIVATE";
constexpr char kPidRequest[] = "PID";
constexpr char kActivateReply[] = "OK";

// Who is at the other end of a connected local socket, where the system says.
struct SocketPeer {
    bool sameUser = true;  // unknown counts as ours: the socket sits in the user's own folder
    std::optional<qint64> pid;
};

SocketPeer PeerOf(const QLocalSocket& socket)
{
    SocketPeer peer;
#ifdef SO_PEERCRED
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
        size == sizeof credentials) {
        peer.sameUser = credentials.uid == ::getuid();
        if (credentials.pid > 0)
            peer.pid = credentials.pid;
    }
#else
    Q_UNUSED(socket);
#endif
    return peer;
}

// What a running copy said to one request.
struct InstanceAnswer {
    std::optional<qint64> peerPid;    // from the system, where it tells
    std::optional<QByteArray> reply;  // the reply line without its newline; nothing when none came
};

// Sends one request to the copy that listens under the class name. Nothing when no
// copy of this user listens there.
std::optional<InstanceAnswer> AskRunningInstance(const QString& className, const QByteArray& request)
{
    QLocalSocket socket;
    socket.connectToServer(InstanceSocketPath(className));
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return std::nullopt;
    const SocketPeer peer = PeerOf(socket);
    if (!peer.sameUser)
        return std::nullopt;

    InstanceAnswer answer;
    answer.peerPid = peer.pid;
    socket.write(request + '\n');
    const QDeadlineTimer deadline(kReplyTimeoutMs);
    QByteArray received;
    while (!received.contains('\n') && received.size() <= kMaxLine) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
        received += socket.read(kMaxLine + 1);
    }
    const qsizetype end = received.indexOf('\n');
    if (end >= 0 && end == received.size() - 1)
        answer.reply = received.left(end);
    socket.abort();
    return answer;
}

// A process id in plain decimal, as the running copy sends it.
std::optional<qint64> ParsePid(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (const char ch : text) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
    }
    const qint64 pid = text.toLongLong();
    if (pid <= 0)
        return std::nullopt;
    return pid;
}

// True once the process has ended. A zombie has ended too: only its parent has not
// collected it yet.
bool ProcessGone(pid_t pid)
{
    if (::kill(pid, 0) == -1 && errno == ESRCH)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // "pid (command) S ...": the command may hold anything, so look after the last ')'.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size())
        return false;
    const char state = line.at(close + 2);
    return state == 'Z' || state == 'X';
}

bool WaitUntilGone(pid_t pid, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!ProcessGone(pid)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kGonePollMs);
    }
    return true;
}

// Sends a signal; true when it was delivered or the process is gone already.
bool Signal(pid_t pid, int signalNumber)
{
    return ::kill(pid, signalNumber) == 0 || errno == ESRCH;
}

bool EndProcess(qint64 pid)
{
    // Never signal a process group, every process, or ourselves.
    if (pid <= 1 || pid > std::numeric_limits<pid_t>::max() || pid == QCoreApplication::applicationPid())
        return false;
    const auto target = static_cast<pid_t>(pid);
    if (!Signal(target, SIGTERM))
        return false;
    if (WaitUntilGone(target, kTerminateWaitMs))
        return true;
    if (!Signal(target, SIGKILL))
        return false;
    return WaitUntilGone(target, kKillWaitMs);
}

bool SomeoneListens(const QString& socketPath)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    const bool connected = socket.waitForConnected(kConnectTimeoutMs);
    socket.abort();
    return connected;
}

}  // namespace

QString InstanceSocketPath(const QString& className)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + className + QLatin1Char('-') + QString::number(::getuid());
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceServer::OnNewConnection);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::Listen(const QString& className)
{
    if (m_server.isListening())
        return false;
    const QString path = InstanceSocketPath(className);
    // Two copies started at the same moment take turns here, so only one listens.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(kListenLockWaitMs))
        return false;
    if (SomeoneListens(path))
        return false;
    // Nothing answers, so what may be there is a socket file left by a crashed copy.
    QLocalServer::removeServer(path);
    return m_server.listen(path);
}

bool InstanceServer::IsListening() const
{
    return m_server.isListening();
}

void InstanceServer::OnNewConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        // A client that says nothing useful is dropped rather than kept forever.
        QTimer::singleShot(kIdleConnectionMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void InstanceServer::OnReadyRead(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxLine) {
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    // One request per connection: whatever comes after it is not listened to.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    const QByteArray data = socket->readAll();
    const bool oneLine = data.size() <= kMaxLine + 1 && data.indexOf('\n') == data.size() - 1;
    const QByteArray request = data.chopped(1);
    const QByteArray activatePrefix = QByteArray(kActivateRequest) + ' ';
    QByteArray token;
    bool activate = request == kActivateRequest;
    if (request.startsWith(activatePrefix)) {
        token = request.mid(activatePrefix.size());
        activate = IsValidActivationToken(token);
    }
    if (oneLine && request == kPidRequest) {
        socket->write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
        socket->disconnectFromServer();
    } else if (oneLine && activate) {
        socket->write(QByteArray(kActivateReply) + '\n');
        socket->disconnectFromServer();
        // Queued, so the reply leaves before whatever the receivers do (a modal
        // dialog, say) and the second copy is not kept waiting.
        QMetaObject::invokeMethod(
            this, [this, token = QString::fromLatin1(token)] { emit activateRequested(token); }, Qt::QueuedConnection);
    } else {
        socket->abort();
        socket->deleteLater();
    }
}

std::optional<qint64> FindRunningInstance(const QString& className)
{
    const auto answer = AskRunningInstance(className, kPidRequest);
    if (!answer || !answer->reply)
        return std::nullopt;
    const auto toldPid = ParsePid(*answer->reply);
    if (!toldPid)
        return std::nullopt;
    // The system's figure wins: it holds across process-id namespaces.
    return answer->peerPid ? answer->peerPid : toldPid;
}

bool IsValidActivationToken(const QByteArray& token)
{
    if (token.isEmpty() || token.size() > kMaxActivationTokenLength)
        return false;
    for (const char ch : token) {
        if (ch <= ' ' || ch > '~')
            return false;
    }
    return true;
}

bool ActivateRunningInstance(const QString& className)
{
    QByteArray request(kActivateRequest);
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (IsValidActivationToken(token))
        request += ' ' + token;
    const auto answer = AskRunningInstance(className, request);
    return answer && answer->reply == kActivateReply;
}

bool TerminateRunningInstance(const QString& className)
{
    const auto answer = AskRunningInstance(className, kPidRequest);
    if (!answer)
        return true;  // no copy runs
    // A hung copy gives no reply, but the system still says who listens.
    std::optional<qint64> pid = answer->peerPid;
    if (!pid && answer->reply)
        pid = ParsePid(*answer->reply);
    if (!pid)
        return false;
    return EndProcess(*pid);
}
