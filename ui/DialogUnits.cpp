/*
 * Converts layouts given in dialog units into pixels. DialogFont picks the font and
 * DialogBaseUnits measures its average letter width and line height. DialogUnitsToPixels then
 * scales each edge by base/4 across and base/8 down, with half-away-from-zero rounding; the size
 * overload goes through a rectangle at the origin so that sizes round the same way.
 */
#include "ui/DialogUnits.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>

namespace {

// x * numerator / denominator, rounded half away from zero, as dialog-unit mapping rounds.
int MulDivRounded(int x, int numerator, int denominator)
{
    // The product is taken in long long so a large coordinate times a base unit cannot overflow
    // int. For x = -3, numerator 7 and denominator 4: product -21, half 2, -((21 + 2) / 4) = -5,
    // which is -5.25 rounded.
    const long long product = static_cast<long long>(x) * numerator;
    const long long half = denominator / 2;
    const long long rounded = product >= 0 ? (product + half) / denominator : -((-product + half) / denominator);
    return static_cast<int>(rounded);
}

}  // namespace

QFont DialogFont()
{
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}

QSize DialogBaseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int alphabetWidth =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The average of the 52 letters, rounded to the nearest pixel.
    const int averageWidth = (alphabetWidth / 26 + 1) / 2;
    return {std::max(averageWidth, 1), std::max(metrics.height(), 1)};
}

QRect DialogUnitsToPixels(const QRect& dialogUnits, const QSize& baseUnits)
{
    const int left = MulDivRounded(dialogUnits.x(), baseUnits.width(), 4);
    const int top = MulDivRounded(dialogUnits.y(), baseUnits.height(), 8);
    // The right and bottom edges come from x + width rather than width alone. For x = 3, width 5
    // and base width 7: left = 5 and right = 14, so the width is 9, and a control starting at x =
    // 8 begins exactly at pixel 14.
    const int right = MulDivRounded(dialogUnits.x() + dialogUnits.width(), baseUnits.width(), 4);
    const int bottom = MulDivRounded(dialogUnits.y() + dialogUnits.height(), baseUnits.height(), 8);
    return {QPoint(left, top), QSize(right - left, bottom - top)};
}

QSize DialogUnitsToPixels(const QSize& dialogUnits, const QSize& baseUnits)
{
    return DialogUnitsToPixels(QRect(QPoint(0, 0), dialogUnits), baseUnits).size();
}
