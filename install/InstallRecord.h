#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// What an install created: every file it wrote and every folder it made. The installer
// keeps it in the product's uninstall entry, and the uninstaller removes exactly these,
// a folder only once it is empty, so that nothing the user put into the install folder
// (a vault, say) is ever deleted with the program.
class InstallRecord {
public:
    void AddFile(const QString& path);
    void AddFolder(const QString& path);
    const QStringList& Files() const { return m_files; }
    const QStringList& Folders() const { return m_folders; }
    bool IsEmpty() const { return m_files.isEmpty() && m_folders.isEmpty(); }
    // Adds what the other record holds and this one does not.
    void Merge(const InstallRecord& other);

    // The record kept in the uninstall entry; nothing when none is kept there.
    static std::optional<InstallRecord> Load();
    // Keeps this record together with the one kept already (an earlier install, or an
    // attempt that stopped half-way); false when the store could not be written.
    bool SaveMerged() const;

    // What an install makes by name, for an install that left no record: the two files
    // in the install folder, the desktop entries and the menu files; the install folder
    // and the submenu folder as folders, so they go only when nothing else is in them.
    static InstallRecord KnownArtefacts(const QString& installFolder);

    // The part of this record an install into installFolder can have made: the files of
    // KnownArtefacts, and the folders that are the install folder, the submenu folder, the
    // menu and desktop folders or uninstallerFolder, or that hold one of them (an install
    // makes every missing folder on the way). Paths are compared as written, with "." and
    // ".." resolved and no link followed. Every other path, a relative one included, goes
    // to `skipped`: a record edited by someone else names nothing else for removal.
    InstallRecord Removable(const QString& installFolder, const QString& uninstallerFolder, QStringList& skipped) const;

private:
    QStringList m_files;
    QStringList m_folders;
};

// How a removal went.
struct RemovalReport {
    // A folder of ours that stays because it holds things the install did not make.
    struct KeptFolder {
        QString path;
        QStringList foreignNames;  // what in it is not ours
    };
    QStringList failedFiles;  // files of ours that are still there
    std::vector<KeptFolder> keptFolders;
};

// Removes the recorded files (owner write permission given first, to the file and to a
// recorded folder holding it), then the recorded folders that are empty, deepest first.
// A recorded folder that is no folder any more, and a symbolic link put where a folder
// was, are left alone.
RemovalReport RemoveRecorded(const InstallRecord& record);
