#pragma once

#include <QFileDevice>
#include <QString>

#include <string>

class InstallRecord;

// The install actions Karvola Setup and Uninstall Karvola share. Shortcuts are desktop
// entries (.desktop files) with the base names of the design's shortcuts; the three in
// the Programs menu form a "Karvola" submenu (a .directory file and a menu file merged
// into the applications menu, as the XDG menu rules ask).

// Desktop entries and menu files, relative to the folder they lie in.
inline constexpr char kUninstallLink[] = "Karvola/Uninstall.desktop";
inline constexpr char kHelpLink[] = "Karvola/help.desktop";
inline constexpr char kProgramLink[] = "Karvola/Karvola.desktop";
inline constexpr char kDesktopLink[] = "Karvola.desktop";
inline constexpr char kMenuDirectoryFile[] = "Karvola.directory";
inline constexpr char kMergedMenuFile[] = "Karvola.menu";
// The program's icon, installed next to it for the desktop entries.
inline constexpr char kIconFileName[] = "Karvola.png";

// Gives the owner write permission (and, for a folder, the right to enter it), so that
// a read-only file or a read-only folder holding files can be removed. A symbolic link
// is left alone; any failure is ignored.
void ClearFileAttributes(const QString& path);

// Creates every missing folder of an absolute path, recording each folder it makes.
// True when the path is a folder afterwards; folders made before a failure stay
// (and stay recorded).
bool CreateFolderPath(const QString& path, InstallRecord& record);

// Copies a file over the target: the copy is written beside the target and renamed over
// it only when complete, so a running program's file is replaced rather than changed
// under it and a failed copy leaves the old file whole. The copy gets the given
// permissions before the rename, where the file system can hold them. True exactly when
// the target was replaced, so that every file written is recorded.
bool CopyFileReplacing(const QString& source, const QString& target, QFileDevice::Permissions permissions);

// rwxr-xr-x and rw-r--r--.
inline constexpr QFileDevice::Permissions kProgramPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
    QFileDevice::WriteUser | QFileDevice::ExeUser | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
    QFileDevice::ReadOther | QFileDevice::ExeOther;
inline constexpr QFileDevice::Permissions kDataPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                             QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                             QFileDevice::ReadGroup | QFileDevice::ReadOther;

// The Exec value of a desktop entry that runs a program with arguments, each quoted as
// the desktop entry rules ask (no shell ever reads it).
QString DesktopExecLine(const QStringList& commandLine);

// Writes a desktop entry at linkPath: a program's path as the target runs that program,
// an http(s) or file address opens in the user's browser. The name shown in menus is `name`
// (the link's base name when empty), the description its comment, `categories` its menu
// categories ("Utility;"; none when empty). True when the file was written.
bool CreateShortcut(const QString& target, const QString& linkPath, const QString& description, const QString& iconPath,
                    const QString& name = {}, const QString& categories = {});
// The same below the Programs menu folder, respectively the desktop folder; a relative link
// with a folder in it gets that folder made (and recorded). The written entry is recorded;
// the desktop one is made executable, as desktops ask of launchers they trust.
bool CreateProgramsShortcut(const QString& target, const QString& relativeLink, const QString& description,
                            const QString& iconPath, InstallRecord& record, const QString& name = {},
                            const QString& categories = {});
bool CreateDesktopShortcut(const QString& target, const QString& relativeLink, const QString& description,
                           const QString& iconPath, InstallRecord& record, const QString& name = {},
                           const QString& categories = {});
// The "Karvola" submenu that holds the three Programs menu entries: its .directory file
// and its merged menu file. True when both were written.
bool CreateProgramsSubmenu(const QString& iconPath, InstallRecord& record);

// The uninstall entry: key kUninstallKey\<display name> with "DisplayName",
// "UninstallString" and "DisplayIcon". Failures are silent.
void RegisterUninstaller(const QString& uninstallerPath, const QString& displayName);
// Deletes the uninstall entry with everything in it. Failures are silent.
void RemoveUninstallEntry();
// Deletes the product's key (settings included) and keeps the maker's key, creating it
// when missing. Failures are silent.
void RemoveProductSettings();

// Starts the program as a detached process, without arguments. True when it started.
bool LaunchProgram(const QString& path);
