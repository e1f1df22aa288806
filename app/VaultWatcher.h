#pragma once

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

// Tells when the open vault file may have changed on disk. It watches the file and its
// folder: a sync tool or karvola-cli replaces the file by renaming a new one over it, which
// gives it a new inode and drops it from a watch on the file alone, so the file is watched
// again after every such change. A burst of changes (a rename, its folder, a temporary file)
// comes out as one signal. Whether the file really differs is for the receiver to decide.
class CVaultWatcher : public QObject {
    Q_OBJECT

public:
    explicit CVaultWatcher(QObject* parent = nullptr);

    // Watches the file at `path` (a path in the file system's bytes); an empty path stops.
    void Watch(const QString& path);
    QString WatchedPath() const { return m_strPath; }

signals:
    void FileMayHaveChanged();

private:
    void OnSomethingChanged();
    void Rearm();

    QFileSystemWatcher* m_pWatcher;
    QTimer* m_pSettle;
    QString m_strPath;
    QString m_strFolder;
};
