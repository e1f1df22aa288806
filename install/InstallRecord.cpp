/*
 * Keeps the lists of files and folders an install made, stores them in the product's uninstall
 * entry, and turns them back into removals. Install steps add paths to a record, and SaveMerged
 * joins it with what is already stored, so a second install adds to the first instead of replacing
 * it. At uninstall, Load reads the lists back. Removable keeps only paths that match the known
 * artefacts of the given install folder and puts every other path into skipped. RemoveRecorded
 * then deletes files, then folders deepest first, and reports what stayed and which entries kept a
 * folder in place.
 */
#include "install/InstallRecord.h"

#include "install/InstallActions.h"
#include "install/InstallLocations.h"
#include "platform/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <string>

namespace {

// Value names inside the product's uninstall entry; each holds its paths as one text value.
constexpr char kFilesValue[] = "InstalledFiles";
constexpr char kFoldersValue[] = "InstalledFolders";

// Paths are kept as the file system names them, separated by zero bytes (no path holds one).
std::string JoinPaths(const QStringList& paths)
{
    // Example: {/a, /b} gives /a, a zero byte, then /b; an empty list gives an empty string, which
    // SplitPaths reads back as no paths.
    std::string joined;
    for (const QString& path : paths) {
        if (!joined.empty())
            joined.push_back('\0');
        joined += QFile::encodeName(path).toStdString();
    }
    return joined;
}

QStringList SplitPaths(const std::string& joined)
{
    QStringList paths;
    std::size_t start = 0;
    while (start < joined.size()) {
        std::size_t end = joined.find('\0', start);
        if (end == std::string::npos)
            end = joined.size();
        // Empty pieces, from two zero bytes in a row or one at the end, yield no path.
        if (end > start)
            paths.append(QFile::decodeName(QByteArray::fromStdString(joined.substr(start, end - start))));
        start = end + 1;
    }
    return paths;
}

std::string EntryKey()
{
    // The entry is always named after kProductName.
    return std::string(kUninstallKey) + '\\' + kProductName;
}

bool Exists(const QFileInfo& info)
{
    // A dangling symbolic link reports exists() as false, yet it is still a path that can be
    // removed.
    return info.exists() || info.isSymLink();
}

}  // namespace

void InstallRecord::AddFile(const QString& path)
{
    // Paths keep the order they were first added in and appear once each; contains is a linear
    // search.
    if (!m_files.contains(path))
        m_files.append(path);
}

void InstallRecord::AddFolder(const QString& path)
{
    if (!m_folders.contains(path))
        m_folders.append(path);
}

void InstallRecord::Merge(const InstallRecord& other)
{
    for (const QString& file : other.m_files)
        AddFile(file);
    for (const QString& folder : other.m_folders)
        AddFolder(folder);
}

std::optional<InstallRecord> InstallRecord::Load()
{
    const RegistryStore store;
    const auto files = store.ReadValue(RegistryHive::LocalMachine, EntryKey(), kFilesValue);
    const auto folders = store.ReadValue(RegistryHive::LocalMachine, EntryKey(), kFoldersValue);
    // Gives nullopt only when both values are missing; when just one is missing, its list stays
    // empty.
    if (!files && !folders)
        return std::nullopt;
    InstallRecord record;
    // A number stored under either name leaves that list empty rather than failing the load.
    if (files && files->type != RegistryType::Dword)
        record.m_files = SplitPaths(files->text);
    if (folders && folders->type != RegistryType::Dword)
        record.m_folders = SplitPaths(folders->text);
    return record;
}

bool InstallRecord::SaveMerged() const
{
    if (IsEmpty())
        return true;  // nothing to add, and no entry is made for nothing
    // When nothing can be loaded, the merge starts from an empty record, so the first save writes
    // just this record.
    InstallRecord merged = Load().value_or(InstallRecord{});
    merged.Merge(*this);
    RegistryStore store;
    // The files value goes first; if it fails, && skips the folders value.
    return store.WriteValue(RegistryHive::LocalMachine, EntryKey(), kFilesValue,
                            RegistryValue::String(JoinPaths(merged.m_files))) &&
           store.WriteValue(RegistryHive::LocalMachine, EntryKey(), kFoldersValue,
                            RegistryValue::String(JoinPaths(merged.m_folders)));
}

InstallRecord InstallRecord::KnownArtefacts(const QString& installFolder)
{
    const QString product = QLatin1String(kProductName);
    // Adds one trailing '/' and collapses doubles, so /opt/Karvola and /opt/Karvola/ both give
    // /opt/Karvola/.
    const QString folder = CollapseSeparators(installFolder + QLatin1Char('/'));
    const QString submenu = GetProgramsFolder() + QLatin1Char('/') + product;

    InstallRecord record;
    record.AddFile(folder + QLatin1String(kProgramFileName));
    record.AddFile(folder + QLatin1String(kIconFileName));
    for (const char* link : {kUninstallLink, kHelpLink, kProgramLink})
        record.AddFile(GetProgramsFolder() + QLatin1Char('/') + QLatin1String(link));
    record.AddFile(GetDesktopFolder() + QLatin1Char('/') + QLatin1String(kDesktopLink));
    record.AddFile(MenuDirectoriesFolder() + QLatin1Char('/') + QLatin1String(kMenuDirectoryFile));
    record.AddFile(MergedMenusFolder() + QLatin1Char('/') + QLatin1String(kMergedMenuFile));
    // The guide's folder holds the guide alone: its page and pictures go with it.
    const QString guide = folder + QLatin1String(kGuideFolderName);
    // Only files lying directly in the guide folder are listed; a missing folder lists none.
    for (const QString& page : QDir(guide).entryList(QDir::Files))
        record.AddFile(guide + QLatin1Char('/') + page);
    record.AddFolder(submenu);
    record.AddFolder(guide);
    // cleanPath drops the trailing '/' added above.
    record.AddFolder(QDir::cleanPath(folder));
    return record;
}

InstallRecord InstallRecord::Removable(const QString& installFolder, const QString& uninstallerFolder,
                                       QStringList& skipped) const
{
    const InstallRecord known = KnownArtefacts(installFolder);
    QSet<QString> files;
    for (const QString& file : known.Files())
        files.insert(QDir::cleanPath(file));
    QStringList places = known.Folders();
    // Places are the known folders plus the other folders the install writes into.
    places << GetDesktopFolder() << MenuDirectoriesFolder() << MergedMenusFolder() << uninstallerFolder;
    for (QString& place : places)
        place = QDir::cleanPath(place);

    const auto clean = [](const QString& path) {
        return QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QString();
    };
    const auto holdsPlace = [&places](const QString& folder) {
        // The trailing '/' keeps /opt/Karv from counting as a parent of /opt/Karvola; "/" already
        // ends in one, so it is used as it stands.
        const QString inside = folder == QLatin1String("/") ? folder : folder + QLatin1Char('/');
        return std::any_of(places.cbegin(), places.cend(),
                           [&](const QString& place) { return place == folder || place.startsWith(inside); });
    };

    InstallRecord removable;
    for (const QString& file : m_files) {
        // A relative path cleans to empty and goes to skipped; a file counts only when it matches
        // a known artefact exactly after cleaning.
        const QString path = clean(file);
        if (!path.isEmpty() && files.contains(path))
            removable.AddFile(path);
        else
            skipped.append(file);
    }
    for (const QString& folder : m_folders) {
        const QString path = clean(folder);
        // A recorded folder counts when it is a place or lies above one.
        if (!path.isEmpty() && holdsPlace(path))
            removable.AddFolder(path);
        else
            skipped.append(folder);
    }
    return removable;
}

RemovalReport RemoveRecorded(const InstallRecord& record)
{
    RemovalReport report;
    // Lets a file's parent be made writable only when the record made that parent.
    const QSet<QString> ourFolders(record.Folders().cbegin(), record.Folders().cend());

    for (const QString& file : record.Files()) {
        const QFileInfo info(file);
        if (!Exists(info))
            continue;
        // A real folder standing at a file's path is reported and left; a symbolic link, even one
        // to a folder, is removed as a link.
        if (info.isDir() && !info.isSymLink()) {
            // Something else took the file's place; it is not ours to delete.
            report.failedFiles.append(file);
            continue;
        }
        // Removing a file needs write permission on its folder, so that folder is opened up first,
        // but only when it is ours.
        if (ourFolders.contains(info.absolutePath()))
            ClearFileAttributes(info.absolutePath());
        ClearFileAttributes(file);
        if (!QFile::remove(file))
            report.failedFiles.append(file);
    }

    // Deepest first, so a folder's subfolders are gone before it is tried.
    QStringList folders = record.Folders();
    // Ordered by separator count, so /a/b/c comes before /a/b; stable_sort keeps folders of equal
    // depth in record order.
    std::stable_sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) {
        return a.count(QLatin1Char('/')) > b.count(QLatin1Char('/'));
    });
    QStringList kept;
    for (const QString& folder : folders) {
        const QFileInfo info(folder);
        // A folder already gone, or replaced by a link, is passed over without a report.
        if (!info.isDir() || info.isSymLink())
            continue;
        ClearFileAttributes(folder);
        // rmdir removes only an empty folder.
        if (!QDir().rmdir(folder) && QFileInfo::exists(folder))
            kept.append(folder);
    }

    // A folder kept only because a kept folder or a file of ours is still in it needs no
    // word of its own: the reason lies deeper.
    const QSet<QString> explained = QSet<QString>(kept.cbegin(), kept.cend()) +
                                    QSet<QString>(report.failedFiles.cbegin(), report.failedFiles.cend());
    // Example: a kept /opt/K holding the kept help folder and a foreign notes.txt is reported with
    // notes.txt; holding only help, it is not reported.
    for (const QString& folder : kept) {
        const QDir dir(folder);
        RemovalReport::KeptFolder keptFolder{folder, {}};
        const QStringList names =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names) {
            if (!explained.contains(dir.filePath(name)))
                keptFolder.foreignNames.append(name);
        }
        if (!keptFolder.foreignNames.isEmpty())
            report.keptFolders.push_back(keptFolder);
    }
    return report;
}
