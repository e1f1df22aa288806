#pragma once

#include <optional>

// Whether Caps Lock is on: the X server's indicator when the program runs on X11, else the
// keyboard LEDs the kernel shows; nothing when neither can tell.
std::optional<bool> CapsLockState();

class QString;

// The name of the keyboard layout that is active now, as the desktop names it ("English (US)",
// "Russian"): the X server's active XKB group when the program runs on X11; elsewhere (Wayland
// gives clients no layout name) the language and territory of Qt's input locale. Empty when
// neither tells.
QString ActiveKeyboardLayoutName();
