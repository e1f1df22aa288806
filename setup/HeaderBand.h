#pragma once

#include <QIcon>
#include <QString>

class CDialog;
class QPainter;
class QRect;
class QWidget;

// What Karvola Setup and Uninstall Karvola share on screen: the white band across the top
// of their one dialog with a header text in it, the logo, the program icon, and the pictures
// and licence text they carry (res/install.qrc, under ":/install").

// Registers the installer pictures and texts; safe to call more than once.
void InitInstallerResources();

// The program icon in all its sizes (icon 130 of the design).
QIcon InstallerIcon();
// The logo at the right of the header band (bitmap 129), scaled into its place.
QPixmap InstallerLogo(const QSize& size);
// The licence agreement (string 131), at most maxLength characters.
QString LicenceText(int maxLength);

// The band is this many pixels high.
inline constexpr int kHeaderBandHeight = 88;

// Fills the band white and draws the header text in Times New Roman 14 pt from (10, 10) to
// (380, 100), breaking lines only at its own line breaks; a non-empty note goes in Times New
// Roman 12 pt, word-wrapped, from (10, 100) to (475, 288).
void PaintHeaderBand(QPainter& painter, const QWidget& window, const QString& header, const QString& note = {});

// The logo picture, placed at this rectangle of dialog units under the control id.
void PlaceHeaderLogo(CDialog& dialog, int id, const QRect& dialogUnits);
// An etched horizontal line at this rectangle of dialog units (below the band, above the buttons).
void PlaceSeparatorLine(CDialog& dialog, const QRect& dialogUnits);
