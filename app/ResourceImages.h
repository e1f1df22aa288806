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
// The toolbar button of command `commandId`.
QIcon ToolbarIcon(int commandId);
// The program icon (IDI_KARVOLA) in every size it is drawn in.
QIcon ProgramIcon();
