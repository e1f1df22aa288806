/*
 * Returns Qt's generic configuration location, or .config under the home folder when Qt gives
 * none.
 */
#include "platform/ConfigFolder.h"

#include <QDir>
#include <QStandardPaths>

QString UserConfigFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.config");
    return folder;
}
