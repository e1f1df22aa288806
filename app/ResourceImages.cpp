/*
 * Builds resource paths under ":/res" from numeric ids and loads them as pixmaps or icons, pairing
 * a picture with its "@2x" double-size file where a sharper one is wanted.
 */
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

QString DoubleSizePath(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path + QStringLiteral("@2x") : path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
}

QPixmap LoadPicture(const QString& path, qreal devicePixelRatio)
{
    if (devicePixelRatio > 1.0) {
        QPixmap sharp(DoubleSizePath(path));
        if (!sharp.isNull()) {
            // A ratio of 2 makes a file drawn at twice the size lay out at the single picture's
            // size.
            sharp.setDevicePixelRatio(2.0);
            return sharp;
        }
    }
    return QPixmap(path);
}

QIcon ToolbarIcon(int commandId)
{
    // Both sizes: Qt takes the one that suits the screen's scaling instead of blowing the
    // small one up.
    const QString path = QStringLiteral(":/res/toolbar/%1.png").arg(commandId);
    QIcon icon;
    icon.addFile(path, QSize(16, 16));
    icon.addFile(DoubleSizePath(path), QSize(32, 32));
    return icon;
}

QIcon ProgramIcon()
{
    QIcon icon;
    const QDir resources(QStringLiteral(":/res"));
    // Every file named "icon<IDI_KARVOLA>_*.png" is added; with no size given, each size is taken
    // from the file itself.
    for (const QString& name : resources.entryList({QStringLiteral("icon%1_*.png").arg(IDI_KARVOLA)}, QDir::Files))
        icon.addFile(resources.filePath(name));
    return icon;
}
