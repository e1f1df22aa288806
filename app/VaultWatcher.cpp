#include "app/VaultWatcher.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace {

// Lets a writer finish before the file is looked at, and folds the several notices one
// replacement gives into one.
constexpr int kSettleMs = 150;

}  // namespace

CVaultWatcher::CVaultWatcher(QObject* parent)
    : QObject(parent), m_pWatcher(new QFileSystemWatcher(this)), m_pSettle(new QTimer(this))
{
    m_pSettle->setSingleShot(true);
    m_pSettle->setInterval(kSettleMs);
    connect(m_pWatcher, &QFileSystemWatcher::fileChanged, this, &CVaultWatcher::OnSomethingChanged);
    connect(m_pWatcher, &QFileSystemWatcher::directoryChanged, this, &CVaultWatcher::OnSomethingChanged);
    connect(m_pSettle, &QTimer::timeout, this, [this] {
        Rearm();
        emit FileMayHaveChanged();
    });
}

void CVaultWatcher::Watch(const QString& path)
{
    const QStringList watched = m_pWatcher->files() + m_pWatcher->directories();
    if (!watched.isEmpty())
        m_pWatcher->removePaths(watched);
    m_pSettle->stop();
    m_strPath = path;
    m_strFolder = path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
    Rearm();
}

void CVaultWatcher::OnSomethingChanged()
{
    if (m_strPath.isEmpty())
        return;
    Rearm();
    m_pSettle->start();
}

void CVaultWatcher::Rearm()
{
    if (m_strPath.isEmpty())
        return;
    if (!m_pWatcher->directories().contains(m_strFolder) && QFileInfo(m_strFolder).isDir())
        m_pWatcher->addPath(m_strFolder);
    // A file renamed over the vault is a new file: the watch on the old one is gone, or lasts
    // on the old inode while someone still holds it open. The path is watched afresh.
    if (m_pWatcher->files().contains(m_strPath))
        m_pWatcher->removePath(m_strPath);
    if (QFileInfo::exists(m_strPath))
        m_pWatcher->addPath(m_strPath);
}
