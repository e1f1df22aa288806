#pragma once

#include <optional>

// Whether Caps Lock is on: the X server's indicator when the program runs on X11, else the
// keyboard LEDs the kernel shows; nothing when neither can tell.
std::optional<bool> CapsLockState();
