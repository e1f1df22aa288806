// The link between a running copy of the program and a second copy or the
// uninstaller: finding the copy, activating it, ending it, and the socket's upkeep.

#include "platform/InstanceLink.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The test program doubles as the running copy that the termination tests end:
// started with these variables set, it runs only an instance server.
constexpr const char* kHelperModeVariable = "KARVOLA_INSTANCE_HELPER_MODE";
// Holds the class name the helper listens under; it is set together with the mode variable.
constexpr const char* kHelperClassVariable = "KARVOLA_INSTANCE_HELPER_CLASS";

// Returns the helper's exit status, 3 if Listen fails. In "hang" mode it blocks in pause() without
// running the event loop, so the socket accepts connections but no request is ever answered. In
// "ignore-term" mode SIGTERM is ignored, so only SIGKILL can end it.
int RunInstanceHelper(const QByteArray& mode, const QString& className)
{
    // Never outlive the test that started us.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (mode == "ignore-term")
        std::signal(SIGTERM, SIG_IGN);
    int argc = 1;
    char name[] = "instance-helper";
    char* argv[] = {name, nullptr};
    // QCoreApplication keeps references to argc and argv, which is why they are locals of this
    // function, living as long as app.
    QCoreApplication app(argc, argv);
    InstanceServer server;
    if (!server.Listen(className))
        return 3;
    if (mode == "hang") {
        for (;;)
            ::pause();
    }
    return app.exec();
}

// Runs during static initialisation, before main and any test, in every process started from this
// binary. In helper mode the process leaves with _Exit, skipping static destructors and atexit
// handlers; otherwise the tests run as usual.
[[maybe_unused]] const bool kHelperChecked = [] {
    const QByteArray mode = qgetenv(kHelperModeVariable);
    if (!mode.isEmpty())
        std::_Exit(RunInstanceHelper(mode, qEnvironmentVariable(kHelperClassVariable)));
    return true;
}();

// An instance server with its own event loop, so that the blocking client calls
// of the test thread get their answers.
class ServerThread : public QThread {
public:
    explicit ServerThread(QString className) : m_className(std::move(className)) {}
    // Ends the event loop and joins before the members the thread uses are destroyed.
    ~ServerThread() override { Stop(); }

    // Blocks until run() reports whether Listen succeeded, and returns that result. It may be
    // called only once per object, because a second get_future on the same promise throws.
    bool Start()
    {
        std::future<bool> listening = m_listening.get_future();
        start();
        return listening.get();
    }
    // quit() ends exec() and wait() joins. If Listen failed, run() has already returned. The
    // destructor calls this again after an explicit Stop; wait() then returns at once.
    void Stop()
    {
        quit();
        wait();
    }
    // Atomic because the server thread increments it while the test thread reads it.
    int Activations() const { return m_activations.load(); }
    QString LastToken() const
    {
        const std::lock_guard lock(m_tokenLock);
        return m_lastToken;
    }

protected:
    // The server is created inside run(), so its sockets belong to this thread's event loop, and
    // the connection without a context object calls the lambda on this thread.
    void run() override
    {
        InstanceServer server;
        QObject::connect(&server, &InstanceServer::activateRequested, [this](const QString& token) {
            {
                const std::lock_guard lock(m_tokenLock);
                // The token is stored before the count is raised. A reader who sees the new count
                // from Activations() therefore gets the matching token from LastToken().
                m_lastToken = token;
            }
            ++m_activations;
        });
        const bool listening = server.Listen(m_className);
        // Reported before exec(); if Listen failed, the thread ends without entering the loop.
        m_listening.set_value(listening);
        if (listening)
            exec();
    }

private:
    QString m_className;
    std::promise<bool> m_listening;
    std::atomic<int> m_activations{0};
    mutable std::mutex m_tokenLock;
    QString m_lastToken;
};

class InstanceLinkTest : public ::testing::Test {
protected:
    // One QCoreApplication for the whole process, built at most once. Its statics live until exit,
    // because the application keeps references to argc and argv.
    static void SetUpTestSuite()
    {
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "platform_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }

    // Points XDG_RUNTIME_DIR at a fresh temporary folder after saving whether and how it was set.
    // The class name combines the test name with this process's id, so no two tests or runs share
    // a socket.
    void SetUp() override
    {
        ASSERT_TRUE(m_runtimeFolder.isValid());
        m_savedRuntimeFolder = qgetenv("XDG_RUNTIME_DIR");
        m_hadRuntimeFolder = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        // Our own runtime folder: the tests never meet a copy the user is running.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeFolder.path()));
        m_className = QStringLiteral("KARVOLA_TEST_%1_%2")
                          .arg(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()))
                          .arg(QCoreApplication::applicationPid());
        // Parameterised test names contain '/', for example ".../serve", which would otherwise
        // make the socket name a path.
        m_className.replace(QLatin1Char('/'), QLatin1Char('_'));
    }

    // Kills and reaps any helper still alive, then restores the runtime variable as it was, unset
    // included.
    void TearDown() override
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        if (m_hadRuntimeFolder)
            qputenv("XDG_RUNTIME_DIR", m_savedRuntimeFolder);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

    // Starts this program as a running copy that listens under the class name, and
    // waits until it accepts connections.
    void StartHelper(const char* mode)
    {
        // Starts this same binary through /proc/self/exe with the helper variables set, so the
        // child takes the helper branch during static initialisation.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kHelperModeVariable), QString::fromLatin1(mode));
        environment.insert(QString::fromLatin1(kHelperClassVariable), m_className);
        // These strings own the text that envp points into, and they must outlive the posix_spawn
        // call.
        std::vector<std::string> entries;
        for (const QString& entry : environment.toStringList())
            entries.push_back(entry.toStdString());
        std::vector<char*> envp;
        for (std::string& entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        char program[] = "/proc/self/exe";
        char* argv[] = {program, nullptr};
        ASSERT_EQ(::posix_spawn(&m_child, program, nullptr, nullptr, argv, envp.data()), 0);

        // Polls for up to 20 seconds. Each round fails if the child has already exited (waitpid
        // returns 0 only while it runs), then tries to connect for 200 ms and sleeps 20 ms.
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            int status = 0;
            // A fatal failure here leaves only StartHelper; the caller must check HasFatalFailure.
            ASSERT_EQ(::waitpid(m_child, &status, WNOHANG), 0) << "the helper ended early, status " << status;
            QLocalSocket probe;
            probe.connectToServer(InstanceSocketPath(m_className));
            if (probe.waitForConnected(200))
                return;
            QThread::msleep(20);
        }
        FAIL() << "the helper never listened";
    }

    // Collects the ended helper; the signal that ended it, or 0.
    int ReapHelper()
    {
        // Returns the terminating signal, 0 for a normal exit, or -1 if the child has not ended
        // yet, because WNOHANG does not wait. Called straight after TerminateRunningInstance, it
        // sees the signal only if that call waited for the process to end.
        int status = 0;
        const pid_t reaped = ::waitpid(m_child, &status, WNOHANG);
        if (reaped != m_child)
            return -1;
        // Cleared so TearDown does not try to kill a process that has already been reaped.
        m_child = -1;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

    QTemporaryDir m_runtimeFolder;
    QByteArray m_savedRuntimeFolder;
    bool m_hadRuntimeFolder = false;
    QString m_className;
    // -1 means no helper is running; TearDown acts only on a positive id.
    pid_t m_child = -1;
};

// With nobody listening, termination still reports success, because there is nothing to end.
TEST_F(InstanceLinkTest, WithNoCopyRunningNothingIsFoundAndNothingNeedsEnding)
{
    EXPECT_EQ(FindRunningInstance(m_className), std::nullopt);
    EXPECT_FALSE(ActivateRunningInstance(m_className));
    EXPECT_TRUE(TerminateRunningInstance(m_className));
}

TEST_F(InstanceLinkTest, SocketLivesInTheUsersRuntimeFolderUnderClassNameAndUserId)
{
    const QString path = InstanceSocketPath(m_className);
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(m_runtimeFolder.path()).absoluteFilePath());
    // The socket file is named after the class name with "-" and the user id appended.
    EXPECT_EQ(QFileInfo(path).fileName(), m_className + QStringLiteral("-%1").arg(::getuid()));
}

// The server runs in this process, so the pid found is this process's own. The socket must be
// writable by its owner, and by no group or other user.
TEST_F(InstanceLinkTest, RunningCopyIsFoundByItsProcessIdAndOnlyItsUserMayConnect)
{
    ServerThread server(m_className);
    ASSERT_TRUE(server.Start());

    EXPECT_EQ(FindRunningInstance(m_className), QCoreApplication::applicationPid());
    const QFile::Permissions permissions = QFileInfo(InstanceSocketPath(m_className)).permissions();
    EXPECT_TRUE(permissions & QFile::WriteOwner);
    EXPECT_FALSE(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
    EXPECT_EQ(server.Activations(), 0);
}

TEST_F(InstanceLinkTest, ActivateRequestIsTakenAndSignalledOnce)
{
    ServerThread server(m_className);
    ASSERT_TRUE(server.Start());

    EXPECT_TRUE(ActivateRunningInstance(m_className));
    // The signal is queued behind the reply; a second round trip has the server
    // deliver it before it answers again.
    EXPECT_TRUE(FindRunningInstance(m_className).has_value());
    EXPECT_EQ(server.Activations(), 1);
}

// The activation token comes from XDG_ACTIVATION_TOKEN and is passed on only when usable. A token
// of exactly kMaxActivationTokenLength characters is passed on; one more drops it. A token with a
// blank or a tab is dropped too. Each request still counts as an activation.
TEST_F(InstanceLinkTest, ActivateCarriesASoundToken)
{
    ServerThread server(m_className);
    ASSERT_TRUE(server.Start());
    // The caller's token is saved here and restored after the loop, whether it was set or not.
    const QByteArray saved = qgetenv("XDG_ACTIVATION_TOKEN");
    const bool hadToken = qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN");

    struct Case {
        QByteArray environment;  // empty: unset
        QString expected;
    };
    const Case cases[] = {
        {"sway/1c0a9e7d-token_0123456789", QStringLiteral("sway/1c0a9e7d-token_0123456789")},
        {"", QString()},
        // Not passed on: a blank, a control character, more than fits a line.
        {"two words", QString()},
        {"tab\there", QString()},
        {QByteArray(kMaxActivationTokenLength + 1, 'x'), QString()},
        {QByteArray(kMaxActivationTokenLength, 'x'), QString(kMaxActivationTokenLength, QLatin1Char('x'))},
    };
    int activations = 0;
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.environment.toStdString());
        if (testCase.environment.isEmpty())
            qunsetenv("XDG_ACTIVATION_TOKEN");
        else
            qputenv("XDG_ACTIVATION_TOKEN", testCase.environment);
        EXPECT_TRUE(ActivateRunningInstance(m_className));
        // A second round trip has the server deliver the queued signal first.
        EXPECT_TRUE(FindRunningInstance(m_className).has_value());
        // The count rises on every case, including those whose token was dropped.
        EXPECT_EQ(server.Activations(), ++activations);
        EXPECT_EQ(server.LastToken(), testCase.expected);
    }
    if (hadToken)
        qputenv("XDG_ACTIVATION_TOKEN", saved);
    else
        qunsetenv("XDG_ACTIVATION_TOKEN");
}

// While a copy listens, a second Listen must fail without taking over the name.
TEST_F(InstanceLinkTest, SecondListenFailsWhileTheFirstCopyRunsAndLeavesItReachable)
{
    ServerThread first(m_className);
    ASSERT_TRUE(first.Start());
    {
        // Scoped so the failed server is destroyed before the checks. Its destructor must leave
        // the first copy's socket reachable.
        InstanceServer second;
        EXPECT_FALSE(second.Listen(m_className));
        EXPECT_FALSE(second.IsListening());
    }
    EXPECT_EQ(FindRunningInstance(m_className), QCoreApplication::applicationPid());
    EXPECT_TRUE(ActivateRunningInstance(m_className));

    // Once the first copy ends, the name is free again.
    first.Stop();
    EXPECT_EQ(FindRunningInstance(m_className), std::nullopt);
    ServerThread third(m_className);
    // The name can be listened on again once the first copy has stopped.
    EXPECT_TRUE(third.Start());
}

TEST_F(InstanceLinkTest, SocketFileLeftByACrashedCopyIsReplaced)
{
    // What a crashed copy leaves: a bound socket file that nobody listens on.
    const QByteArray path = QFile::encodeName(InstanceSocketPath(m_className));
    // Reproduces what a crashed copy leaves behind: a socket file that is bound, but that nobody
    // ever listens on.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for the terminating NUL, which the zero-initialised address
    // supplies.
    ASSERT_LT(static_cast<size_t>(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(path)));

    // A stale file is neither a running copy nor something to end, and a new server may take its
    // place.
    EXPECT_EQ(FindRunningInstance(m_className), std::nullopt);
    EXPECT_TRUE(TerminateRunningInstance(m_className));

    ServerThread server(m_className);
    ASSERT_TRUE(server.Start());
    EXPECT_EQ(FindRunningInstance(m_className), QCoreApplication::applicationPid());
}

TEST_F(InstanceLinkTest, MalformedRequestsAreClosedUnansweredAndTheServerStaysUp)
{
    ServerThread server(m_className);
    ASSERT_TRUE(server.Start());

    // Each request must be closed without a reply. The list covers a wrong or lowercase verb, a
    // trailing space or suffix, CRLF, an empty line, a leading NUL, two requests in one write, an
    // invalid or overlong token, an overlong line without a newline, and an overlong line followed
    // by a valid one.
    const QByteArray requests[] = {
        QByteArrayLiteral("HELLO\n"),
        QByteArrayLiteral("pid\n"),
        QByteArrayLiteral("activate\n"),
        QByteArrayLiteral("ACTIVATE \n"),
        QByteArrayLiteral("ACTIVATEX\n"),
        QByteArrayLiteral("PID\r\n"),
        QByteArrayLiteral("\n"),
        QByteArray("\0PID\n", 5),
        QByteArrayLiteral("PID\nPID\n"),
        QByteArrayLiteral("ACTIVATE\nACTIVATE\n"),
        QByteArrayLiteral("ACTIVATE two words\n"),
        QByteArrayLiteral("ACTIVATE tab\there\n"),
        QByteArray("ACTIVATE ") + QByteArray(kMaxActivationTokenLength + 1, 'x') + '\n',
        QByteArray(kMaxActivationTokenLength + 100, 'A'),
        QByteArray(kMaxActivationTokenLength + 100, 'A') + "\nPID\n",
    };
    for (const QByteArray& request : requests) {
        SCOPED_TRACE(request.toStdString());
        QLocalSocket client;
        client.connectToServer(InstanceSocketPath(m_className));
        ASSERT_TRUE(client.waitForConnected(2000));
        client.write(request);
        ASSERT_TRUE(client.waitForBytesWritten(2000));
        QByteArray received;
        const QDeadlineTimer deadline(2000);
        // Reads until the server closes the connection or two seconds pass. The readAll after the
        // loop collects bytes that arrived together with the close.
        while (client.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
            client.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
            received += client.readAll();
        }
        received += client.readAll();
        EXPECT_EQ(client.state(), QLocalSocket::UnconnectedState) << "the server kept the connection";
        EXPECT_TRUE(received.isEmpty()) << received.toStdString();
    }

    EXPECT_EQ(FindRunningInstance(m_className), QCoreApplication::applicationPid());
    // The server still answers afterwards, and no malformed ACTIVATE line was counted.
    EXPECT_EQ(server.Activations(), 0);
}

struct TerminateCase {
    const char* mode;
    // The signal ReapHelper must report once TerminateRunningInstance has returned.
    int endingSignal;
};

// Names the case in test output by its mode.
void PrintTo(const TerminateCase& testCase, std::ostream* out)
{
    *out << testCase.mode;
}

class InstanceTerminateTest : public InstanceLinkTest, public ::testing::WithParamInterface<TerminateCase> {};

TEST_P(InstanceTerminateTest, RunningCopyInAnotherProcessIsEnded)
{
    const TerminateCase& testCase = GetParam();
    StartHelper(testCase.mode);
    // StartHelper's ASSERTs return only from StartHelper, so the test has to stop here on its own.
    if (HasFatalFailure())
        return;
    // A hanging helper never answers, so its pid cannot be asked for over the socket.
    if (std::strcmp(testCase.mode, "hang") != 0) {
        EXPECT_EQ(FindRunningInstance(m_className), m_child);
    }

    EXPECT_TRUE(TerminateRunningInstance(m_className));
    EXPECT_EQ(ReapHelper(), testCase.endingSignal);
    EXPECT_EQ(FindRunningInstance(m_className), std::nullopt);
}

// "serve" ends on SIGTERM. "ignore-term" ignores SIGTERM and must be killed. "hang" still has
// SIGTERM's default action, so it ends on SIGTERM.
const TerminateCase kTerminateCases[] = {
    {"serve", SIGTERM},
    // One that will not close is killed.
    {"ignore-term", SIGKILL},
#ifdef SO_PEERCRED
    // One that no longer answers is found by the system's word.
    {"hang", SIGTERM},
#endif
};

// Googletest accepts only letters, digits and underscores in parameter names, so "ignore-term"
// becomes "ignore_term".
std::string TerminateCaseName(const ::testing::TestParamInfo<TerminateCase>& paramInfo)
{
    std::string name = paramInfo.param.mode;
    for (char& ch : name) {
        if (ch == '-')
            ch = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Copies, InstanceTerminateTest, ::testing::ValuesIn(kTerminateCases), TerminateCaseName);

}  // namespace
