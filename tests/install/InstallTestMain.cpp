// The install programs' tests run on Qt's offscreen platform. Each test gets its own home,
// XDG folders, store and system root (InstallTestSupport.h); nothing touches the real ones.

#include "platform/RegistrySettings.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Karvola"));
    InstallRegistrySettings();

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
