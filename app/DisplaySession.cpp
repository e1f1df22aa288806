#include "app/DisplaySession.h"

#include <QGuiApplication>
#include <QString>

QByteArray ChooseDisplayPlatform(const QByteArray& requestedPlatform, const QByteArray& waylandDisplay)
{
    if (!requestedPlatform.isEmpty())
        return {};
    // Left alone, Qt follows XDG_SESSION_TYPE, which some desktops leave on X11 for Qt programs
    // even in a Wayland session; the display actually named decides here.
    if (!waylandDisplay.isEmpty())
        return QByteArrayLiteral("wayland;xcb");
    return QByteArrayLiteral("xcb");
}

void SelectDisplayPlatform()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const QByteArray platform = ChooseDisplayPlatform(qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"));
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
#endif
}

bool IsWaylandSession()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
