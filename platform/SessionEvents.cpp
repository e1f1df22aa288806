/*
 * Turns several session events into one Locked signal: the screen saver becoming active on the
 * session bus, logind's PrepareForSleep at the start of sleep, and this session's Lock signal or
 * LockedHint turning true on the system bus. On the system bus the session's logind object is
 * looked up asynchronously, first by process id and then by XDG_SESSION_ID. Only once it is found
 * does the object subscribe to that session's signals. m_lookupDone is set at every end of that
 * chain, whether or not a session was found.
 */
#include "platform/SessionEvents.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>

namespace {

const QString kFreedesktopScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kGnomeScreenSaver = QStringLiteral("org.gnome.ScreenSaver");
const QString kActiveChanged = QStringLiteral("ActiveChanged");

const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
const QString kLogin1Path = QStringLiteral("/org/freedesktop/login1");
const QString kLogin1Manager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kLogin1Session = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kLockedHint = QStringLiteral("LockedHint");

// A connection that is not connected: where a bus is not there, it is not looked for.
QDBusConnection NoBus()
{
    // Nothing in this file opens a connection of this name, so the Listen methods see it as
    // unconnected and skip it.
    return QDBusConnection(QStringLiteral("karvola-no-bus"));
}

// The session bus the session named; it is never started for the program (no autolaunch).
QDBusConnection SessionBusIfThere()
{
    return qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ? NoBus() : QDBusConnection::sessionBus();
}

QDBusConnection SystemBusIfThere()
{
    // The system bus is only asked for when its address is set or one of the usual socket files
    // exists.
    const bool there = !qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS") ||
                       QFileInfo::exists(QStringLiteral("/run/dbus/system_bus_socket")) ||
                       QFileInfo::exists(QStringLiteral("/var/run/dbus/system_bus_socket"));
    return there ? QDBusConnection::systemBus() : NoBus();
}

}  // namespace

SessionEvents::SessionEvents(QObject* parent) : SessionEvents(SessionBusIfThere(), SystemBusIfThere(), parent)
{
}

SessionEvents::SessionEvents(const QDBusConnection& sessionBus, const QDBusConnection& systemBus, QObject* parent)
    : QObject(parent), m_sessionBus(sessionBus), m_systemBus(systemBus)
{
    ListenOnSessionBus();
    ListenOnSystemBus();
}

SessionEvents::~SessionEvents() = default;

void SessionEvents::ListenOnSessionBus()
{
    if (!m_sessionBus.isConnected())
        return;
    // Any path: screen savers publish the interface at more than one.
    for (const QString& name : {kFreedesktopScreenSaver, kGnomeScreenSaver})
        m_sessionBus.connect(name, QString(), name, kActiveChanged, this, SLOT(OnScreenSaverActiveChanged(bool)));
}

void SessionEvents::ListenOnSystemBus()
{
    if (!m_systemBus.isConnected()) {
        LookupEnded();
        return;
    }
    // Only logind itself is heard: its well-known name is the sender.
    m_systemBus.connect(kLogin1, kLogin1Path, kLogin1Manager, QStringLiteral("PrepareForSleep"), this,
                        SLOT(OnPrepareForSleep(bool)));
    // The sleep subscription needs no session, so it is made before the lookup, which may fail.
    LookUpSession();
}

void SessionEvents::LookUpSession()
{
    // The process's own session, wherever it was started from; a program started outside a
    // session (by a user service, say) has none, and the session of the environment is asked.
    AskLogin1ForSession(QStringLiteral("GetSessionByPID"), static_cast<quint32>(QCoreApplication::applicationPid()),
                        [this] { LookUpSessionById(); });
}

void SessionEvents::LookUpSessionById()
{
    // An empty or unset id ends the lookup without a session.
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    if (id.isEmpty()) {
        LookupEnded();
        return;
    }
    AskLogin1ForSession(QStringLiteral("GetSession"), id, [this] { LookupEnded(); });
}

void SessionEvents::AskLogin1ForSession(const QString& method, const QVariant& argument,
                                        const std::function<void()>& otherwise)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kLogin1, kLogin1Path, kLogin1Manager, method);
    // The argument's QVariant type sets the D-Bus type sent: a quint32 for the process id, a
    // string for the session id.
    call << argument;
    // The watcher is a child of this object, so it is freed with it even if no reply ever comes;
    // otherwise the handler frees it.
    auto* watcher = new QDBusPendingCallWatcher(m_systemBus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, otherwise](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        // An error reply, such as no session for this process, is not valid and leads to the
        // fallback.
        const QDBusPendingReply<QDBusObjectPath> reply = *finished;
        if (reply.isValid())
            OnSessionFound(reply.value().path());
        else
            otherwise();
    });
}

void SessionEvents::OnSessionFound(const QString& path)
{
    m_sessionPath = path;
    // The Lock and PropertiesChanged subscriptions are bound to this one session path and to
    // logind as the sender.
    m_systemBus.connect(kLogin1, path, kLogin1Session, QStringLiteral("Lock"), this, SLOT(OnSessionLock()));
    m_systemBus.connect(kLogin1, path, kProperties, QStringLiteral("PropertiesChanged"), this,
                        SLOT(OnSessionPropertiesChanged(QString, QVariantMap, QStringList)));
    LookupEnded();
}

void SessionEvents::LookupEnded()
{
    m_lookupDone = true;
}

void SessionEvents::OnScreenSaverActiveChanged(bool active)
{
    // Deactivation is ignored; only the start of locking matters.
    if (active)
        emit Locked();
}

void SessionEvents::OnPrepareForSleep(bool start)
{
    // PrepareForSleep(false) arrives on resume and is ignored.
    if (start)
        emit Locked();
}

void SessionEvents::OnSessionLock()
{
    emit Locked();
}

void SessionEvents::OnSessionPropertiesChanged(const QString& interfaceName, const QVariantMap& changed,
                                               const QStringList& /*invalidated*/)
{
    // PropertiesChanged reports every interface at the session path, so other interfaces are
    // dropped.
    if (interfaceName != kLogin1Session)
        return;
    const auto hint = changed.constFind(kLockedHint);
    if (hint == changed.constEnd())
        return;
    const bool locked = hint->toBool();
    // Only a change from false to true emits. A repeated true does not emit again, while a false
    // resets the hint so that the next true emits once more.
    const bool turnedTrue = locked && !m_lockedHint;
    m_lockedHint = locked;
    if (turnedTrue)
        emit Locked();
}
