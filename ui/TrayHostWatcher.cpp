/*
 * Tracks whether a StatusNotifier host is registered on the session bus. The constructor watches
 * the watcher service for registration and unregistration, and for its
 * StatusNotifierHostRegistered signal; each of these runs Check. Check asks
 * StatusNotifierHostPresent again and emits hostAppeared only when the answer turns from false to
 * true.
 */
#include "ui/TrayHostWatcher.h"

#include "ui/NotificationArea.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QString>

namespace {

const char* const kWatcherService = "org.kde.StatusNotifierWatcher";
const char* const kWatcherPath = "/StatusNotifierWatcher";

}  // namespace

CTrayHostWatcher::CTrayHostWatcher(QObject* parent) : QObject(parent)
{
    // No bus is started for the question.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    const QString service = QString::fromLatin1(kWatcherService);
    // The service watcher is parented to this object and is deleted with it.
    m_pWatcher = new QDBusServiceWatcher(
        service, bus, QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_pWatcher, &QDBusServiceWatcher::serviceRegistered, this, &CTrayHostWatcher::Check);
    connect(m_pWatcher, &QDBusServiceWatcher::serviceUnregistered, this, &CTrayHostWatcher::Check);
    // A watcher may be up before any host has registered with it.
    bus.connect(QString(), QString::fromLatin1(kWatcherPath), service, QStringLiteral("StatusNotifierHostRegistered"),
                this, SLOT(Check()));
    // The starting state is recorded so a host already present at construction never emits
    // hostAppeared.
    m_bPresent = StatusNotifierHostPresent();
}

CTrayHostWatcher::~CTrayHostWatcher() = default;

void CTrayHostWatcher::Check()
{
    const bool present = StatusNotifierHostPresent();
    // For example, a host that was absent and is now present emits once; a repeated registration
    // while present emits nothing.
    const bool appeared = present && !m_bPresent;
    m_bPresent = present;
    if (appeared)
        emit hostAppeared();
}
