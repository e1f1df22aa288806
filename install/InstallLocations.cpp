/*
 * Works out where an install puts its things, preferring folder values read from the store and
 * otherwise falling back to HOME, the XDG locations, or fixed system folders chosen by whether the
 * process runs as root. ReadFolderValue turns every unusable stored value into an empty string,
 * and each getter takes empty to mean that nothing is stored. InstallSystem carries the root
 * folder and the root flag, so system folders can be placed below another root.
 */
#include "install/InstallLocations.h"

#include "platform/ConfigFolder.h"
#include "platform/RegistryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// The design reads these values into buffers of 1024 characters, terminating zero included.
constexpr qsizetype kFolderValueMax = 1023;

// A text value of the store, or an empty text when it is missing, empty, too long or
// not text.
QString ReadFolderValue(RegistryHive hive, const char* key, const char* name)
{
    const RegistryStore store;
    const auto value = store.ReadValue(hive, key, name);
    // A Dword value is a number, not a folder name, so it counts as missing.
    if (!value || value->type == RegistryType::Dword)
        return {};
    const std::string& text = value->text;
    // A zero byte would cut the name short once it is read as text, and more than 1023 bytes would
    // not fit the design's buffer.
    if (text.empty() || static_cast<qsizetype>(text.size()) > kFolderValueMax || text.find('\0') != std::string::npos)
        return {};
    return QFile::decodeName(QByteArray::fromStdString(text));
}

QString WithoutTrailingSeparator(QString path)
{
    // Stops at one character so "/" stays "/", while "/a//" becomes "/a".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

}  // namespace

InstallSystem InstallSystem::Current()
{
    InstallSystem system;
    // The effective user id decides, so a setuid-root run counts as root.
    system.superUser = ::geteuid() == 0;
    return system;
}

QString InstallSystem::SystemPath(const QString& absolute) const
{
    // Example: root /tmp/t and /opt give /tmp/t//opt, collapsed to /tmp/t/opt; with root "/",
    // //opt becomes /opt.
    return CollapseSeparators(root + QLatin1Char('/') + absolute);
}

QString CollapseSeparators(QString path)
{
    static const QRegularExpression runs(QStringLiteral("/{2,}"));
    return path.replace(runs, QStringLiteral("/"));
}

QString ProgramFilesDir(const InstallSystem& system)
{
    const QString stored = ReadFolderValue(RegistryHive::LocalMachine, kCurrentVersionKey, "ProgramFilesDir");
    // A stored folder is taken as it is; only its separators are tidied.
    if (!stored.isEmpty())
        return WithoutTrailingSeparator(CollapseSeparators(stored));
    if (system.superUser)
        return system.SystemPath(QStringLiteral("/opt"));
    return CollapseSeparators(QDir::homePath() + QStringLiteral("/.local/lib"));
}

QString DefaultInstallFolder(const InstallSystem& system)
{
    return CollapseSeparators(ProgramFilesDir(system) + QLatin1Char('/') + QLatin1String(kProductName));
}

QString WindowsFolder(const InstallSystem& system)
{
    if (system.superUser)
        return system.SystemPath(QStringLiteral("/usr/local/bin"));
    return CollapseSeparators(QDir::homePath() + QStringLiteral("/.local/bin"));
}

QString GetProgramsFolder()
{
    const QString stored = ReadFolderValue(RegistryHive::CurrentUser, kShellFoldersKey, "Programs");
    if (!stored.isEmpty())
        return WithoutTrailingSeparator(stored);
    // Qt's ApplicationsLocation follows XDG_DATA_HOME, which is ~/.local/share/applications by
    // default.
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
}

QString GetDesktopFolder()
{
    const QString stored = ReadFolderValue(RegistryHive::CurrentUser, kShellFoldersKey, "Desktop");
    if (!stored.isEmpty())
        return WithoutTrailingSeparator(stored);
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString MenuDirectoriesFolder()
{
    // Beside the Programs folder, as the data folder's "applications" has its
    // "desktop-directories".
    return QFileInfo(GetProgramsFolder()).absolutePath() + QStringLiteral("/desktop-directories");
}

QString MergedMenusFolder()
{
    return UserConfigFolder() + QStringLiteral("/menus/applications-merged");
}
