#pragma once

// How the desktop shows a notification-area icon. On the X11 tray protocol a double click
// comes as a click followed by a double click; a StatusNotifier host on D-Bus reports one
// activation only, and shows the icon's menu itself.
enum class TrayProtocol { X11, DBus };

// Whether the desktop has a notification area to show an icon in now.
bool NotificationAreaAvailable();

// The protocol Qt picks for a notification-area icon: a StatusNotifier host on the session bus
// when there is one, else the X11 tray.
TrayProtocol DesktopTrayProtocol();

// Whether a StatusNotifier host is registered on the session bus now, asked on the bus each
// time. False without a session bus (none is started for the question).
bool StatusNotifierHostPresent();

// Whether the notification area can only be a StatusNotifier host: a Wayland session, where
// the X11 tray does not exist.
bool TrayNeedsStatusNotifierHost();
