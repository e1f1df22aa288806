#include "ui/NotificationArea.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QGuiApplication>
#include <QString>
#include <QSystemTrayIcon>

bool NotificationAreaAvailable()
{
    // Qt's own answer is fixed the first time it is asked; a host that comes later would
    // never count.
    if (TrayNeedsStatusNotifierHost())
        return StatusNotifierHostPresent();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool TrayNeedsStatusNotifierHost()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool StatusNotifierHostPresent()
{
    // Without a session bus address nothing is asked: no bus is started for the question.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(watcher).value())
        return false;
    QDBusInterface watcherObject(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    return watcherObject.property("IsStatusNotifierHostRegistered").toBool();
}

TrayProtocol DesktopTrayProtocol()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return TrayProtocol::DBus;
    return StatusNotifierHostPresent() ? TrayProtocol::DBus : TrayProtocol::X11;
}
