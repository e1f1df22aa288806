#include "ui/NotificationArea.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QGuiApplication>
#include <QString>
#include <QSystemTrayIcon>

bool NotificationAreaAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

TrayProtocol DesktopTrayProtocol()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return TrayProtocol::DBus;
    // Without a session bus address nothing is asked: no bus is started for the question.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return TrayProtocol::X11;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(watcher).value())
        return TrayProtocol::X11;
    QDBusInterface watcherObject(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    return watcherObject.property("IsStatusNotifierHostRegistered").toBool() ? TrayProtocol::DBus : TrayProtocol::X11;
}
