// The main program's tests run on Qt's offscreen platform (unless QT_QPA_PLATFORM names
// another, as the tests on a virtual X display do), with HOME, the XDG folders and
// the settings store in a temporary folder, so no test touches the real home folder or
// meets a running copy of the program.

#include "app/KarvolaApp.h"
#include "platform/RegistrySettings.h"
#include "tests/support/TempHome.h"
#include "ui/MessageBox.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const testsupport::TempHome home;
    if (!home.IsValid())
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication application(argc, argv);
    SetApplicationTitle(QStringLiteral("Karvola"));
    InstallRegistrySettings();
    InitAppResources();

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
