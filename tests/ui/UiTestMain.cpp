#include "ui/MessageBox.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// The window layer needs a QApplication; every test runs on the offscreen platform, so no
// window ever reaches a screen.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("karvola-ui-tests"));
    SetApplicationTitle(QStringLiteral("Karvola"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
