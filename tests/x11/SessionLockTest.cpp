// Forgetting the vault when the session locks, heard on a private session bus and a private
// system bus (run-with-private-buses.sh) from python-dbusmock's logind and screen saver mocks:
// each "locked" signal forgets an open vault, quietly; the signals that say "unlocked" and those
// about another session do nothing; with the option off nothing happens at all.

#include "app/MainFrame.h"
#include "app/dialogs/LoadDatabaseDlg.h"
#include "core/SettingsTable.h"
#include "core/VaultFile.h"
#include "platform/SessionEvents.h"
#include "ui/Dialog.h"
#include "ui/UiScript.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

namespace {

// Interface of python-dbusmock's control methods (EmitSignal, AddSession, AddMethod), which every
// mock offers next to the interface it imitates.
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");
const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
const QString kLogin1Path = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
// The two logind sessions that SetUpTestSuite adds under the ids c7 and c9; GetSessionByPID is
// made to answer the first for this process and the second for any other process id.
const QString kOwnSession = QStringLiteral("/org/freedesktop/login1/session/c7");
const QString kOtherSession = QStringLiteral("/org/freedesktop/login1/session/c9");
const QString kFreedesktopSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kGnomeSaver = QStringLiteral("org.gnome.ScreenSaver");

// Makes a blocking call and returns whatever came back, a reply or an error message, so each
// caller decides by the message's type whether the call worked.
QDBusMessage Call(QDBusConnection bus, const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    return bus.call(call);
}

// A mock service of python-dbusmock, stopped when it goes.
class MockService {
public:
    // Runs the interpreter named by KARVOLA_DBUSMOCK_PYTHON as "-m dbusmock" plus the given
    // arguments, forwarding its error output to the test's own; the start is not waited on, so
    // callers learn the mock is there only through WaitUntilUp.
    MockService(QDBusConnection bus, const QString& name, const QStringList& arguments) : m_bus(bus), m_name(name)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(qEnvironmentVariable("KARVOLA_DBUSMOCK_PYTHON"),
                        QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments);
    }
    // Asks the mock to end and gives it up to five seconds, so one suite's mocks do not outlive it
    // on the private buses.
    ~MockService()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    // Polls the bus for up to fifteen seconds until the mock's well-known name is registered; a
    // failed query gives false and the polling goes on.
    bool WaitUntilUp()
    {
        return QTest::qWaitFor([this] { return m_bus.interface()->isServiceRegistered(m_name).value(); }, 15000);
    }

private:
    QDBusConnection m_bus;
    QString m_name;
    QProcess m_process;
};

// Counts the signals of one kind that reach this process, from whoever sends them.
class Ear : public QObject {
    Q_OBJECT

public:
    // Empty service and path match any sender and any object, so the signal is counted whichever
    // mock sends it; the slot is found by its name in SLOT(), which must match Heard's signature.
    Ear(QDBusConnection bus, const QString& interface, const QString& name)
    {
        bus.connect(QString(), QString(), interface, name, this, SLOT(Heard(QDBusMessage)));
    }
    int count = 0;

public slots:
    void Heard(const QDBusMessage&) { ++count; }
};

// One signal as the desktop sends it, and whether it means the session is out of the user's hands.
struct Signal {
    const char* name;
    bool system;  // on the system bus
    QString service, path, interface, method;
    QVariantList arguments;
    QString heardInterface, heardName;  // the signal that the call makes the mock send
    // Whether the frame should forget the vault on this signal when the option is on; the other
    // cases must leave it open.
    bool locks;
};

// Builds the arguments of dbusmock's EmitSignal, wrapping each value in a variant:
// Emitted(kFreedesktopSaver, "ActiveChanged", "b", {true}) gives the interface, "ActiveChanged",
// "b" and a list holding one variant of true.
QVariantList Emitted(const QString& interface, const char* name, const char* signature, const QVariantList& values)
{
    QVariantList wrapped;
    for (const QVariant& value : values)
        wrapped << QVariant::fromValue(QDBusVariant(value));
    return {interface, QString::fromLatin1(name), QString::fromLatin1(signature), wrapped};
}

// Twelve cases reaching the frame three ways: the bare freedesktop screen saver mock sends through
// EmitSignal, the gnome template through its SetActive, and the logind template through Lock,
// Unlock and SetLockedHint on a session or EmitSignal on the manager. SetLockedHint is heard as
// PropertiesChanged; only five cases set locks.
std::vector<Signal> Signals()
{
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    const QString changed = QStringLiteral("PropertiesChanged");
    const QString active = QStringLiteral("ActiveChanged");
    const QString sleep = QStringLiteral("PrepareForSleep");
    const QString emitSignal = QStringLiteral("EmitSignal");
    const QString setHint = QStringLiteral("SetLockedHint");
    return {
        {"freedesktop screen saver on", false, kFreedesktopSaver, QStringLiteral("/org/freedesktop/ScreenSaver"), kMock,
         emitSignal, Emitted(kFreedesktopSaver, "ActiveChanged", "b", {true}), kFreedesktopSaver, active, true},
        {"freedesktop screen saver off", false, kFreedesktopSaver, QStringLiteral("/org/freedesktop/ScreenSaver"),
         kMock, emitSignal, Emitted(kFreedesktopSaver, "ActiveChanged", "b", {false}), kFreedesktopSaver, active,
         false},
        {"gnome screen saver on",
         false,
         kGnomeSaver,
         QStringLiteral("/org/gnome/ScreenSaver"),
         kGnomeSaver,
         QStringLiteral("SetActive"),
         {true},
         kGnomeSaver,
         active,
         true},
        {"gnome screen saver off",
         false,
         kGnomeSaver,
         QStringLiteral("/org/gnome/ScreenSaver"),
         kGnomeSaver,
         QStringLiteral("SetActive"),
         {false},
         kGnomeSaver,
         active,
         false},
        {"own session locked",
         true,
         kLogin1,
         kOwnSession,
         kSession,
         QStringLiteral("Lock"),
         {},
         kSession,
         QStringLiteral("Lock"),
         true},
        {"own session unlocked",
         true,
         kLogin1,
         kOwnSession,
         kSession,
         QStringLiteral("Unlock"),
         {},
         kSession,
         QStringLiteral("Unlock"),
         false},
        {"another session locked",
         true,
         kLogin1,
         kOtherSession,
         kSession,
         QStringLiteral("Lock"),
         {},
         kSession,
         QStringLiteral("Lock"),
         false},
        {"own session's locked hint on",
         true,
         kLogin1,
         kOwnSession,
         kSession,
         setHint,
         {true},
         properties,
         changed,
         true},
        {"own session's locked hint off",
         true,
         kLogin1,
         kOwnSession,
         kSession,
         setHint,
         {false},
         properties,
         changed,
         false},
        {"another session's locked hint on",
         true,
         kLogin1,
         kOtherSession,
         kSession,
         setHint,
         {true},
         properties,
         changed,
         false},
        {"going to sleep", true, kLogin1, kLogin1Path, kMock, emitSignal,
         Emitted(kManager, "PrepareForSleep", "b", {true}), kManager, sleep, true},
        {"waking up", true, kLogin1, kLogin1Path, kMock, emitSignal, Emitted(kManager, "PrepareForSleep", "b", {false}),
         kManager, sleep, false},
    };
}

class SessionLockTest : public ::testing::Test {
protected:
    // Starts the three mocks once for the whole suite, since each is a separate process and slow
    // to come up; s_up records whether all of them answered, and each SetUp skips otherwise.
    static void SetUpTestSuite()
    {
        const QString pid = QString::number(QCoreApplication::applicationPid());
        s_logind = std::make_unique<MockService>(QDBusConnection::systemBus(), kLogin1,
                                                 QStringList{QStringLiteral("--template"), QStringLiteral("logind")});
        s_gnome = std::make_unique<MockService>(
            QDBusConnection::sessionBus(), kGnomeSaver,
            QStringList{QStringLiteral("--template"), QStringLiteral("gnome_screensaver")});
        s_freedesktop = std::make_unique<MockService>(
            QDBusConnection::sessionBus(), kFreedesktopSaver,
            QStringList{kFreedesktopSaver, QStringLiteral("/org/freedesktop/ScreenSaver"), kFreedesktopSaver});
        // The && stops at the first mock that never came up, so later ones are not waited on for
        // another fifteen seconds each.
        s_up = s_logind->WaitUntilUp() && s_gnome->WaitUntilUp() && s_freedesktop->WaitUntilUp();
        if (!s_up)
            return;
        // Two sessions of the user; logind names this process's own by its process id.
        const QDBusConnection system = QDBusConnection::systemBus();
        for (const char* id : {"c7", "c9"}) {
            Call(system, kLogin1, kLogin1Path, kMock, QStringLiteral("AddSession"),
                 {QString::fromLatin1(id), QStringLiteral("seat0"), static_cast<quint32>(getuid()),
                  QStringLiteral("user"), true});
        }
        // Replaces GetSessionByPID with a Python conditional on the asked process id: with this
        // process's id 4321 the code reads "'.../session/c7' if args[0] == 4321 else
        // '.../session/c9'".
        s_up = SetSessionByPid(QStringLiteral("'%1' if args[0] == %2 else '%3'").arg(kOwnSession, pid, kOtherSession));
    }

    // Resets the mocks in the reverse order of their start; each destructor stops its process.
    static void TearDownTestSuite()
    {
        s_freedesktop.reset();
        s_gnome.reset();
        s_logind.reset();
    }

    // What logind's GetSessionByPID does: a Python expression for the returned path, or a
    // statement of its own.
    static bool SetSessionByPid(const QString& code, bool expression = true)
    {
        // Adds the method to the manager with signature "u" in and "o" out; an expression is
        // prefixed with "ret = " so its value becomes the reply, while a statement such as a raise
        // runs as given. Only a plain reply counts as success.
        const QDBusMessage reply =
            Call(QDBusConnection::systemBus(), kLogin1, kLogin1Path, kMock, QStringLiteral("AddMethod"),
                 {kManager, QStringLiteral("GetSessionByPID"), QStringLiteral("u"), QStringLiteral("o"),
                  expression ? QStringLiteral("ret = ") + code : code});
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    // A skip here ends SetUp, and gtest then skips the test body too.
    void SetUp() override
    {
        if (!s_up)
            GTEST_SKIP() << "the mock services did not start";
        ASSERT_TRUE(m_folder.isValid());
        // Each test gets its own settings store and vault file inside its temporary folder; the
        // vault's password is "secret".
        qputenv("KARVOLA_REGISTRY", m_folder.filePath(QStringLiteral("registry")).toLocal8Bit());
        m_vault = m_folder.filePath(QStringLiteral("v.kvf")).toStdString();
        ASSERT_TRUE(SaveDatabase(m_vault, "secret",
                                 "<Version>1.1</Version><Entry><Header>Bank</Header><Description>Chase</Description>"
                                 "<Password>p1</Password><URL>http://c</URL></Entry>"));
        // Put back what a test may have changed.
        Call(QDBusConnection::systemBus(), kLogin1, kOwnSession, kSession, QStringLiteral("SetLockedHint"), {false});
        Call(QDBusConnection::systemBus(), kLogin1, kOtherSession, kSession, QStringLiteral("SetLockedHint"), {false});
        // Lets the PropertiesChanged signals these resets cause be handled now rather than during
        // the test.
        QCoreApplication::processEvents();
    }

    // A frame with the vault open, once it knows its session.
    std::unique_ptr<CMainFrame> OpenFrame()
    {
        auto frame = std::make_unique<CMainFrame>();
        frame->InitialUpdateFrame();
        // Drops every event already posted to the frame, so startup work does not run inside the
        // waits below and open its own dialogs.
        QCoreApplication::removePostedEvents(frame.get());
        UiScript script;
        const std::string vault = m_vault;
        // The path is captured by value, so the handler does not depend on the test object.
        script.OnDialog(CLoadDatabaseDlg::IDD, [vault](CDialog& d) {
            d.SetDlgItemText(CLoadDatabaseDlg::IDC_PATH, QString::fromStdString(vault));
            d.SetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD, QStringLiteral("secret"));
            d.PressButton(IDOK);
        });
        EXPECT_TRUE(frame->OpenDatabase());
        // The frame has to know its own session path before a session's Lock can be told apart
        // from another session's.
        EXPECT_TRUE(QTest::qWaitFor([&] { return frame->SessionWatch()->SessionLookupDone(); }, 10000));
        return frame;
    }

    // Makes the mock send the signal and waits until it reached this process.
    static void Send(const Signal& s)
    {
        QDBusConnection bus = s.system ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
        // The counter connects before the call, so a signal that comes back quickly is still
        // counted.
        Ear ear(bus, s.heardInterface, s.heardName);
        // The match rule is in place once the bus answered a call made after it.
        bus.interface()->isServiceRegistered(s.service);
        const QDBusMessage reply = Call(bus, s.service, s.path, s.interface, s.method, s.arguments);
        // A failed ASSERT returns from Send only; the calling test goes on to its own checks.
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ear.count > 0; }, 10000)) << "the signal never came";
        // The frame's listener was handed the same message in the same pass.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QTemporaryDir m_folder;
    std::string m_vault;
    // Numbers the settings stores of one test, giving registry-1, registry-2 and so on.
    int m_stores = 0;
    // Shared by every test of the suite: the mocks run from SetUpTestSuite to TearDownTestSuite.
    static inline std::unique_ptr<MockService> s_logind, s_gnome, s_freedesktop;
    static inline bool s_up = false;
};

TEST_F(SessionLockTest, FindsItsOwnSessionByProcessId)
{
    auto frame = OpenFrame();
    // Shows that the replaced GetSessionByPID was asked with this process's id and answered with
    // session c7.
    EXPECT_EQ(frame->SessionWatch()->SessionPath(), kOwnSession);
}

TEST_F(SessionLockTest, LockingSignalsForgetTheVaultQuietlyOthersDoNothing)
{
    // Twelve signals, each with the option on and off, make twenty-four frames, each with a
    // freshly opened vault.
    for (const Signal& s : Signals()) {
        for (const bool optionOn : {true, false}) {
            SCOPED_TRACE(std::string(s.name) + (optionOn ? ", option on" : ", option off"));
            // A store of its own each time: a missing value means on.
            qputenv("KARVOLA_REGISTRY", m_folder.filePath(QStringLiteral("registry-%1").arg(++m_stores)).toLocal8Bit());
            if (!optionOn)
                WriteSettingDword(Setting::ClearPassOnScreenSaver, 0);
            auto frame = OpenFrame();
            // Confirms that the vault is open before the signal, so an empty password afterwards
            // can only come from the signal.
            ASSERT_EQ(frame->m_strVaultPassword, "secret");

            UiScript script;
            Send(s);
            if (s.locks && optionOn) {
                EXPECT_TRUE(frame->m_strVaultPassword.empty());
                EXPECT_TRUE(frame->m_records.empty());
                EXPECT_EQ(frame->GetMessageText(), QStringLiteral("  Please re-enter the database password..."));
            } else {
                EXPECT_EQ(frame->m_strVaultPassword, "secret");
                EXPECT_FALSE(frame->m_records.empty());
            }
            // Nothing is asked or shown over a lock screen.
            EXPECT_TRUE(script.Messages().empty());
            // Anything the UI reported as a problem is printed one per line if the check fails.
            EXPECT_TRUE(script.Problems().isEmpty()) << script.Problems().join('\n').toStdString();
            // The next signal starts from an unlocked session.
            if (s.method == QStringLiteral("SetLockedHint"))
                Call(QDBusConnection::systemBus(), kLogin1, s.path, kSession, s.method, {false});
        }
    }
}

// Makes GetSessionByPID fail with logind's NoSessionForPID error, so the lookup must fall back to
// XDG_SESSION_ID: "c9" should give the other session's path and an empty id no path.
TEST_F(SessionLockTest, WithoutItsSessionByProcessIdTheEnvironmentsSessionIsAsked)
{
    ASSERT_TRUE(SetSessionByPid(
        QStringLiteral(
            "raise dbus.exceptions.DBusException('no session', name='org.freedesktop.login1.NoSessionForPID')"),
        false));
    struct Case {
        const char* sessionId;
        QString path;
    };
    for (const Case& c : {Case{"c9", kOtherSession}, Case{"", QString()}}) {
        SCOPED_TRACE(c.sessionId);
        // Set before SessionEvents is built, since its lookup starts when it is constructed.
        qputenv("XDG_SESSION_ID", c.sessionId);
        SessionEvents events;
        ASSERT_TRUE(QTest::qWaitFor([&] { return events.SessionLookupDone(); }, 10000));
        EXPECT_EQ(events.SessionPath(), c.path);
    }
    qunsetenv("XDG_SESSION_ID");
    // Puts the process-id answer back, since the mocks are shared by the tests that run after this
    // one.
    ASSERT_TRUE(
        SetSessionByPid(QStringLiteral("'%1' if args[0] == %2 else '%3'")
                            .arg(kOwnSession, QString::number(QCoreApplication::applicationPid()), kOtherSession)));
}

TEST_F(SessionLockTest, NoBusIsNoError)
{
    // A connection under a name that was never connected stands for both buses; the lookup must
    // finish at once with an empty path rather than wait or fail.
    const QDBusConnection none(QStringLiteral("not connected"));
    SessionEvents events(none, none);
    EXPECT_TRUE(events.SessionLookupDone());
    EXPECT_TRUE(events.SessionPath().isEmpty());
}

}  // namespace

#include "SessionLockTest.moc"
