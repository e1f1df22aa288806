#include "app/ResourceImages.h"

#include "app/Resources.h"

#include <QDir>
#include <QStringList>

QString BitmapPath(int bitmapId)
{
    return QStringLiteral(":/res/bitmap%1.png").arg(bitmapId);
}

QPixmap LoadBitmap(int bitmapId)
{
    return QPixmap(BitmapPath(bitmapId));
}

QPixmap TreeImageStrip()
{
    return QPixmap(QStringLiteral(":/res/bitmap%1_alpha.png").arg(IDB_TREE_IMAGES));
}

QIcon ToolbarIcon(int commandId)
{
    return QIcon(QStringLiteral(":/res/toolbar/%1.png").arg(commandId));
}

QIcon ProgramIcon()
{
    QIcon icon;
    const QDir resources(QStringLiteral(":/res"));
    for (const QString& name : resources.entryList({QStringLiteral("icon%1_*.png").arg(IDI_KARVOLA)}, QDir::Files))
        icon.addFile(resources.filePath(name));
    return icon;
}
