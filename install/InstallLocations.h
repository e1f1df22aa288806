#pragma once

#include <QString>

// Where an install puts its things. The design's folders map to these:
//   Program Files ("ProgramFilesDir")  the store's value when present, else ~/.local/lib
//                                      for a user and /opt for root
//   the Windows folder                 ~/.local/bin for a user, /usr/local/bin for root
//   the Programs menu, the desktop     the store's "Shell Folders" values when present,
//                                      else $XDG_DATA_HOME/applications and the desktop
//                                      folder of user-dirs.dirs
// The user's folders follow HOME and the XDG variables; the system folders lie below a
// root folder, "/" in the programs and a temporary folder in tests.

inline constexpr char kProductName[] = "Karvola";
// The two programs an install copies, as they lie next to the setup program.
inline constexpr char kProgramFileName[] = "Karvola";
inline constexpr char kUninstallerFileName[] = "Uninstall Karvola";
// The user guide's folder beside the programs (its page is help/index.html).
inline constexpr char kGuideFolderName[] = "help";

// Store keys the install reads and writes, outside the product's own settings key.
inline constexpr char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
inline constexpr char kShellFoldersKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
inline constexpr char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The key that holds the product's settings key; it stays when the product goes.
inline constexpr char kMakerKey[] = "SOFTWARE\\ORNSWELL";

struct InstallSystem {
    QString root = QStringLiteral("/");  // the system folders lie below it
    bool superUser = false;              // root installs for the whole machine

    // The running process: "/" and whether it runs as root.
    static InstallSystem Current();
    // An absolute system path below the root.
    QString SystemPath(const QString& absolute) const;
};

// Every run of separators becomes one "/" (the design's "double backslashes become one").
QString CollapseSeparators(QString path);

// The folder programs are installed below, without a trailing "/".
QString ProgramFilesDir(const InstallSystem& system);
// The folder the wizard offers: ProgramFilesDir + "/Karvola".
QString DefaultInstallFolder(const InstallSystem& system);
// Where the uninstaller is copied (the design's Windows folder).
QString WindowsFolder(const InstallSystem& system);

// The user's Programs menu folder (desktop entries) and desktop folder.
QString GetProgramsFolder();
QString GetDesktopFolder();
// Where the Programs menu finds its submenus: the folder of .directory files next to the
// Programs folder, and the folder of menu files merged into the applications menu.
QString MenuDirectoriesFolder();
QString MergedMenusFolder();
