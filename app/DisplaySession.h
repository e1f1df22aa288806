#pragma once

#include <QByteArray>

// The desktop entry the program is installed under; the compositor matches windows to it (their
// Wayland app id) for the entry's name and icon.
inline constexpr char kDesktopEntryId[] = "org.karvola.Karvola";

// The Qt platform to ask for, from QT_QPA_PLATFORM and WAYLAND_DISPLAY as the program found
// them: a native Wayland client where a Wayland display is named (X11 when the Wayland plugin
// cannot connect), X11 otherwise. A platform the user named is kept as it is (empty result).
QByteArray ChooseDisplayPlatform(const QByteArray& requestedPlatform, const QByteArray& waylandDisplay);

// Applies ChooseDisplayPlatform to the environment; called before the application object exists.
void SelectDisplayPlatform();

// True on a Wayland session: there a program cannot place its windows, keep one above the
// others, or bring one forward without a token from the desktop.
bool IsWaylandSession();
