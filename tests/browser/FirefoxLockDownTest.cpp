// The lock-down with the real Firefox on a virtual X display and a session bus of its own
// (run-with-session-bus.sh starts both): two sites opened one after the other while the
// browser is locked down both open in one locked Firefox on our own profile, and the user's
// own Firefox profile stays as it was.

#include "platform/RegistryStore.h"
#include "platform/WebLauncher.h"

#include "tests/support/TempHome.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Generous: a first start on a new profile on a loaded machine takes a while.
constexpr int kFirstPageMs = 300'000;
constexpr int kPageMs = 120'000;

// A web server on the loopback address that records the path of every request. Page N's
// script asks for "/alive-N" every second for as long as the page is open.
class PageServer {
public:
    bool Listen()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                Serve(socket);
        });
        return m_server.listen(QHostAddress::LocalHost, 0);
    }

    std::string Address(const char* page) const
    {
        return "http://127.0.0.1:" + std::to_string(m_server.serverPort()) + "/" + page;
    }

    qsizetype Count(const QString& path) const { return m_requests.count(path); }

    bool WaitFor(const QString& path, qsizetype atLeast, int timeoutMs) const
    {
        return QTest::qWaitFor([&] { return Count(path) >= atLeast; }, timeoutMs);
    }

private:
    void Serve(QTcpSocket* socket)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine())
                return;
            // "GET /path HTTP/1.1"
            const QList<QByteArray> words = socket->readLine().split(' ');
            const QString path = words.size() > 1 ? QString::fromLatin1(words[1]) : QString();
            m_requests.append(path);
            const QString name = path.mid(1);
            const QByteArray body = QStringLiteral(
                                        "<!DOCTYPE html><html><head><title>Locked %1</title></head><body>%1"
                                        "<script>setInterval(() => fetch('/alive-%1'), 1000);</script></body></html>")
                                        .arg(name.toHtmlEscaped())
                                        .toUtf8();
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nCache-Control: no-store\r\n"
                "Connection: close\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QStringList m_requests;
};

// Every file below a folder with a digest of its content.
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QByteArray digest = "unreadable";
        if (file.open(QIODevice::ReadOnly))
            digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
        files.insert(QDir(folder).relativeFilePath(path), digest);
    }
    return files;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The process that holds the profile, from the lock link Firefox keeps in it ("IP:+PID").
pid_t ProfileOwner(const QString& profile)
{
    const QString target = QFileInfo(profile + QStringLiteral("/lock")).symLinkTarget();
    const qsizetype plus = target.lastIndexOf(QLatin1Char('+'));
    return plus < 0 ? 0 : static_cast<pid_t>(target.mid(plus + 1).toInt());
}

// Whether the process runs: a process that ended and waits to be reaped does not.
bool Running(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) state ..."; the name may hold blanks and parentheses.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(") ");
    return close >= 0 && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

// Ends the locked Firefox this test started.
void StopFirefox(pid_t owner)
{
    if (!Running(owner))
        return;
    ::kill(owner, SIGTERM);
    if (!QTest::qWaitFor([&] { return !Running(owner); }, 60'000))
        ::kill(owner, SIGKILL);
}

class FirefoxLockDownTest : public testsupport::TempHomeTest {};

TEST_F(FirefoxLockDownTest, TwoLockedSitesOpenInOneLockedFirefox)
{
    const QString firefox = QStandardPaths::findExecutable(QStringLiteral("firefox-esr"));
    ASSERT_FALSE(firefox.isEmpty());
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));

    // The user's own Firefox profile, which the lock-down never touches.
    const QString userProfiles = Home() + QStringLiteral("/.mozilla/firefox");
    ASSERT_TRUE(WriteFile(userProfiles + QStringLiteral("/profiles.ini"),
                          "[Profile0]\nName=default-esr\nIsRelative=1\nPath=user.default-esr\nDefault=1\n\n"
                          "[General]\nStartWithLastProfile=1\nVersion=2\n"));
    ASSERT_TRUE(WriteFile(userProfiles + QStringLiteral("/user.default-esr/prefs.js"),
                          "user_pref(\"browser.startup.homepage\", \"about:blank\");\n"));
    const QMap<QString, QByteArray> before = Snapshot(userProfiles);

    PageServer server;
    ASSERT_TRUE(server.Listen());
    ASSERT_TRUE(RegistryStore().WriteValue(RegistryHive::ClassesRoot, kBrowserCommandKey, "",
                                           RegistryValue::String(firefox.toStdString() + " %u")));
    ASSERT_TRUE(WriteBrowserExtensionsValue("no"));
    const QString profile = LockedDownBrowserFolder(BrowserFamily::Firefox);

    LaunchWebSite(server.Address("one"));
    const bool firstOpened = server.WaitFor(QStringLiteral("/one"), 1, kFirstPageMs);
    EXPECT_TRUE(firstOpened) << "the first site did not open";
    // The locked Firefox holds our profile.
    const pid_t first = ProfileOwner(profile);
    EXPECT_TRUE(Running(first));
    if (firstOpened) {
        LaunchWebSite(server.Address("two"));
        EXPECT_TRUE(server.WaitFor(QStringLiteral("/two"), 1, kPageMs)) << "the second site did not open";
        // Both pages stay open: each keeps asking after the second one opened.
        const qsizetype aliveOne = server.Count(QStringLiteral("/alive-one"));
        EXPECT_TRUE(server.WaitFor(QStringLiteral("/alive-one"), aliveOne + 2, kPageMs));
        EXPECT_TRUE(server.WaitFor(QStringLiteral("/alive-two"), 2, kPageMs));
        // In the first locked Firefox, which runs on.
        EXPECT_EQ(ProfileOwner(profile), first);
        EXPECT_TRUE(Running(first));
        EXPECT_TRUE(QFileInfo::exists(profile + QStringLiteral("/prefs.js")));
    }
    StopFirefox(first);
    EXPECT_FALSE(Running(first));

    // The user's profile list and profile are as they were; no profile was added beside them.
    const QMap<QString, QByteArray> after = Snapshot(userProfiles);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    const QStringList profiles =
        QDir(userProfiles).entryList(QDir::Dirs | QDir::NoDotAndDotDot).filter(QStringLiteral("default"));
    EXPECT_EQ(profiles, QStringList{QStringLiteral("user.default-esr")});
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
