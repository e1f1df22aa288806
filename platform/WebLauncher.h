#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>

// Opening a web address in the user's web browser, shared by the main program and the
// installer.
//
// The browser's command line comes from the store first, so that a browser can be pinned
// there (the Windows places: the default value of HKEY_CLASSES_ROOT kBrowserCommandKey, then
// that of HKEY_LOCAL_MACHINE kBrowserAppPathKey), else from the desktop's default handler of
// http addresses (its desktop entry's Exec line, found by the XDG MIME Applications rules),
// else /usr/bin/x-www-browser. The command line is split into arguments by the desktop
// entry rules for Exec and started directly, never through a shell: the address is always
// exactly one argument of the browser process.

inline constexpr std::string_view kBrowserCommandKey = "HTTP\\shell\\open\\command";
inline constexpr std::string_view kBrowserAppPathKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE";
// The browser's own extension switch (HKEY_CURRENT_USER): "yes" or "no".
inline constexpr std::string_view kBrowserMainKey = "Software\\Microsoft\\Internet Explorer\\Main";
inline constexpr std::string_view kEnableBrowserExtensions = "Enable Browser Extensions";
// Browser values longer than this many characters are not read.
inline constexpr std::size_t kBrowserValueMax = 4024;

// The browser's command line, or empty when none is found.
std::string FindBrowserCommand();

// Opens the address (Windows-1252 bytes) in the browser, without waiting for it. When no
// browser command is found or it cannot start, xdg-open is asked to open the address; if
// that fails too nothing is reported. A refused address (IsRefusedWebAddress) is never
// opened, and the user is told kRefusedWebAddressMessage.
void LaunchWebSite(const std::string& address);

// An address that begins with "-" would read as an option to the browser: it is refused.
bool IsRefusedWebAddress(const std::string& address);
inline constexpr char kRefusedWebAddressMessage[] = "Error, a web site address cannot begin with \"-\".";

// The step of LaunchWebSite after the lookup: starts the command line with the address;
// false when nothing could be started (the caller then falls back to xdg-open).
bool StartBrowserCommand(const std::string& commandLine, const std::string& address);

// The program and arguments a command line starts for the address: the command's
// doubled double quotes made single, then split by the desktop entry rules. %u, %U, %f and
// %F stand for the address (one argument); without any of them the address is the last
// argument. While the browser's extension switch is "no", the options that start a known
// browser without extensions come right after the program: a Chromium-family browser on a
// data folder of our own, a Firefox-family one on a profile of our own, as a new instance
// unless that profile is in use already (the address then opens in the running locked
// browser). Nothing when the command line cannot be split or names no program.
struct BrowserInvocation {
    QString program;
    QStringList arguments;
};
std::optional<BrowserInvocation> BuildBrowserInvocation(const std::string& commandLine, const std::string& address);

// Splits an Exec value (its string escapes already undone) into arguments: blanks separate
// arguments, double quotes group them, and inside quotes a backslash escapes '"', '`', '$'
// and '\'. Field codes: %% is a percent sign, the address codes become `address`, the
// codes that name a desktop file (%i, %c, %k) and the deprecated ones are dropped; any other
// percent sequence stays as written. `addressUsed` tells whether an address code occurred.
// Nothing for an unterminated quote or an empty result.
std::optional<QStringList> SplitExecLine(const QString& exec, const QString& address, bool& addressUsed);

// The Exec line of the desktop's default handler of http addresses, read from the
// mimeapps.list files (desktop-specific ones first) in $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS,
// $XDG_DATA_HOME/applications and $XDG_DATA_DIRS/applications, then from the associations
// and the mimeinfo.cache files there. Empty when none is found.
std::string FindDesktopBrowserCommand();

// The browser families the lock-down knows, by the program's file name.
enum class BrowserFamily { Other, Chromium, Firefox };
BrowserFamily BrowserFamilyOf(const QString& program);

// The family of the browser LaunchWebSite starts; Other when no browser command is found
// (xdg-open then opens addresses, and nothing can be locked down).
BrowserFamily DefaultBrowserFamily();

// Whether the browser's extension switch in the store is exactly "no".
bool BrowserExtensionsLockedDown();
// The browser's extension switch: the text value, empty when it is missing, not text, or
// longer than kBrowserValueMax.
std::string ReadBrowserExtensionsValue();
// The switch as the lock-down reads it: as ReadBrowserExtensionsValue, but "yes" when the
// value is missing, since a browser's extensions are on unless something turned them off.
std::string CurrentBrowserExtensionsSwitch();
// Writes the switch as a plain string value, creating its key; false when not written.
bool WriteBrowserExtensionsValue(const std::string& value);

// The folder of our own that a locked-down browser of the family keeps its data in, below
// LockedDownBrowsersFolder().
QString LockedDownBrowserFolder(BrowserFamily family);
QString LockedDownBrowsersFolder();
// Whether a running Firefox-family browser holds the profile in the folder (its lock on the
// profile's ".parentlock" file); a lock left by a browser that ended does not count.
bool FirefoxProfileInUse(const QString& profileFolder);

// The online help page: the host the setting names and the path "/Karvola/help.aspx".
std::string OnlineHelpAddress();

// The user guide's page inside a program folder, "help/index.html" there.
QString HelpPageFile(const QString& programFolder);
// The help page to open: the online page while the store names a help host, else the guide
// shipped beside the program in programFolder, as a file: address.
std::string HelpPageAddress(const QString& programFolder);
