/*
 * Checks, through the application's override cursor, that a CWaitCursor shows the wait cursor
 * while it lives, that a CArrowWhileAsking shows the arrow until a CWaitCursor nested in it, and
 * that each shape returns as the objects end.
 */
#include "ui/WaitCursor.h"

#include <QApplication>
#include <QCursor>

#include <gtest/gtest.h>

namespace {

Qt::CursorShape Shown()
{
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::BitmapCursor;  // BitmapCursor: no override
}

}  // namespace

TEST(WaitCursorTest, BusyCursorLastsAsLongAsTheObjectsAndNests)
{
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        CWaitCursor outer;
        EXPECT_EQ(Shown(), Qt::WaitCursor);
        {
            CArrowWhileAsking asking;
            EXPECT_EQ(Shown(), Qt::ArrowCursor);
            CWaitCursor inner;
            EXPECT_EQ(Shown(), Qt::WaitCursor);
        }
        EXPECT_EQ(Shown(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Asking while nothing is busy changes no cursor.
    {
        // With no CWaitCursor alive, asking must push no arrow onto the override stack.
        CArrowWhileAsking asking;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}
