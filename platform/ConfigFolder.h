#pragma once

#include <QString>

// The user's configuration folder: $XDG_CONFIG_HOME, else ~/.config. The settings store
// keeps its file below it, the autostart entry lives in its "autostart" folder.
QString UserConfigFolder();
