#pragma once

#include <QString>

#include <optional>

// The Caps Lock state the kernel shows through its keyboard LEDs (entries named
// "<device>::capslock" with a "brightness" file): on when any keyboard's LED is lit,
// nothing when the system shows no such LED.
std::optional<bool> CapsLockLedState(const QString& ledsFolder = QStringLiteral("/sys/class/leds"));
