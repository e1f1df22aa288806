/*
 * Checks how dialog units turn into pixels, both through the free functions DialogUnitsToPixels
 * and DialogBaseUnits and through a CDialog that maps rectangles, places controls and fixes its
 * own size using the base units of DialogFont. Horizontal units scale by the base width over 4 and
 * vertical units by the base height over 8. Each edge of a rectangle is rounded on its own.
 */
#include "ui/Dialog.h"
#include "ui/DialogUnits.h"

#include <QLineEdit>

#include <gtest/gtest.h>

TEST(DialogUnitsTest, ConversionFollowsTheBaseUnits)
{
    // With base units 6 x 13: 4 units across are 6 pixels, 8 down are 13.
    const QSize base(6, 13);
    // In the second case the left edge is 7*6/4 = 10.5, which rounds to 11, and the right edge is
    // 57*6/4 = 85.5, which rounds to 86, giving a width of 75. The top is 7*13/8 = 11.375, which
    // gives 11, and the bottom is 21*13/8 = 34.125, which gives 34, so the height is 23.
    const struct {
        QRect units;
        QRect pixels;
    } cases[] = {
        {QRect(0, 0, 4, 8), QRect(0, 0, 6, 13)},
        {QRect(7, 7, 50, 14), QRect(11, 11, 75, 23)},  // edges round on their own
        {QRect(0, 0, 316, 113), QRect(0, 0, 474, 184)},
        {QRect(1, 1, 1, 1), QRect(2, 2, 1, 1)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DialogUnitsToPixels(c.units, base), c.pixels)
            << c.units.x() << "," << c.units.y() << " " << c.units.width() << "x" << c.units.height();
    }
    // A size scales the same way with no origin: 153*13/8 = 248.625, which rounds to 249.
    EXPECT_EQ(DialogUnitsToPixels(QSize(290, 153), base), QSize(435, 249));
}

TEST(DialogUnitsTest, AdjacentControlsStayAdjacent)
{
    const QSize base(7, 15);
    for (int x = 0; x < 40; ++x) {
        // Both values come from the same unit coordinate x, so the controls meet only if the width
        // is taken as the difference of the rounded edges rather than rounded by itself.
        const QRect left = DialogUnitsToPixels(QRect(0, 0, x, 10), base);
        const QRect right = DialogUnitsToPixels(QRect(x, 0, 13, 10), base);
        EXPECT_EQ(left.x() + left.width(), right.x()) << x;
    }
}

TEST(DialogUnitsTest, DialogFontGivesPositiveSizesThatGrowWithTheUnits)
{
    const QSize base = DialogBaseUnits(DialogFont());
    EXPECT_GT(base.width(), 0);
    EXPECT_GT(base.height(), base.width());  // text is taller than an average letter is wide

    // The dialog must use the same base units as the free function on the same font, and larger
    // unit rectangles must map to strictly larger pixel rectangles, checked in steps of 10 up to
    // 320.
    CDialog dialog(130);
    EXPECT_EQ(dialog.BaseUnits(), base);
    QSize previous(0, 0);
    for (int units = 10; units <= 320; units += 10) {
        const QRect pixels = dialog.MapDialogRect(QRect(0, 0, units, units));
        EXPECT_GT(pixels.width(), previous.width());
        EXPECT_GT(pixels.height(), previous.height());
        previous = pixels.size();
    }

    // A bigger font gives bigger units.
    QFont big = DialogFont();
    big.setPointSize(16);
    const QSize bigBase = DialogBaseUnits(big);
    EXPECT_GT(bigBase.width(), base.width());
    EXPECT_GT(bigBase.height(), base.height());
}

TEST(DialogUnitsTest, PlacedControlsAndTheDialogTakeTheirPixelSize)
{
    CDialog dialog(130);
    auto* edit = new QLineEdit;
    dialog.PlaceControl(1000, edit, QRect(7, 20, 250, 14));
    EXPECT_EQ(edit->parentWidget(), &dialog);
    EXPECT_EQ(dialog.GetDlgItem(1000), edit);
    EXPECT_EQ(edit->geometry(), dialog.MapDialogRect(QRect(7, 20, 250, 14)));

    // The minimum and maximum sizes are both set to the mapped size, so the dialog cannot be
    // resized.
    dialog.SetDialogSizeDu(316, 113);
    const QSize expected = DialogUnitsToPixels(QSize(316, 113), dialog.BaseUnits());
    EXPECT_EQ(dialog.minimumSize(), expected);
    EXPECT_EQ(dialog.maximumSize(), expected);
}
