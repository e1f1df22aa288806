#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The one place that turns a resource id of the program (Resources.h) into its picture among
// the compiled-in resources (res/karvola.qrc). A picture the program does not carry loads null.

// The path of bitmap `bitmapId`: ":/res/bitmap<id>.png".
QString BitmapPath(int bitmapId);
QPixmap LoadBitmap(int bitmapId);
// The tree's image strip (IDB_TREE_IMAGES) with real transparency.
QPixmap TreeImageStrip();
// The path of the same picture drawn at twice its size: "NAME@2x.png" for "NAME.png".
QString DoubleSizePath(const QString& path);
// The picture at path for a screen that scales by devicePixelRatio: above 1 its double-size
// version where the program carries one (with that ratio set, so it shows at the same size),
// else the picture itself.
QPixmap LoadPicture(const QString& path, qreal devicePixelRatio);
// The toolbar button of command `commandId`, in both sizes.
QIcon ToolbarIcon(int commandId);
// The program icon (IDI_KARVOLA) in every size it is drawn in.
QIcon ProgramIcon();
