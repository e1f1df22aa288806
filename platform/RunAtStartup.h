#pragma once

#include <string>
#include <string_view>

// Starting the main program with the user's session. On Linux the registration is
// an XDG autostart entry, <XDG config folder>/autostart/Karvola.desktop; the store
// also gets the Windows Run value (HKEY_LOCAL_MACHINE, kRunKey, value "Karvola"
// holding the program's full path) so that both places tell the same story.

inline constexpr std::string_view kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kRunValueName = "Karvola";
inline constexpr std::string_view kRunAtStartupFailedMessage =
    "Error, failed to change the setting that starts Karvola with the desktop session.";

// Flag set: registers the running program. When the autostart folder cannot be
// made nothing is shown; when the entry cannot be written the user is told, and
// no Run value is written. Flag clear: removes both, silently, also when they
// were not there.
void SetRunAtStartup(bool flag);

// Where the autostart entry lives, as a local file path.
std::string AutostartEntryPath();
// Full path of the running program file.
std::string RunningProgramPath();
// One argument of a desktop entry's Exec key: quoted, with the characters that
// are special inside quotes escaped, '%' doubled, and the backslashes of that
// quoting escaped again as the key's string value requires.
std::string QuoteDesktopExecArgument(std::string_view argument);
