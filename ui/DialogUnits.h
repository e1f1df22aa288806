#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

// Dialog units: the design places controls in units of the dialog font, a quarter of its
// average character width across and an eighth of its height down, so that dialogs scale
// with the font.

// The font of every dialog: the application's font family at 8 points.
QFont DialogFont();

// The base units of a font: width = average width of "A".."Z" and "a".."z" (rounded),
// height = the font's line height. Both are at least 1.
QSize DialogBaseUnits(const QFont& font);

// A rectangle in dialog units as pixels: x * base.width / 4 and y * base.height / 8, each
// edge converted on its own and rounded, so that adjacent controls stay adjacent.
QRect DialogUnitsToPixels(const QRect& dialogUnits, const QSize& baseUnits);
QSize DialogUnitsToPixels(const QSize& dialogUnits, const QSize& baseUnits);
