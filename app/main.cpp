#include "app/CommandLine.h"
#include "app/DisplaySession.h"
#include "app/Fonts.h"
#include "app/KarvolaApp.h"
#include "core/ProcessSafety.h"
#include "platform/MemoryTuning.h"
#include "platform/RegistrySettings.h"
#include "ui/MessageBox.h"

#include <QApplication>

#include <iostream>

int main(int argc, char* argv[])
{
    // Passwords and vault texts never reach a core dump or another process.
    MakeProcessNonDumpable();
    KeepFreedMemoryForReuse();
    // Answered before Qt starts, so that they work without a display.
    if (const auto exitCode = AnswerInformationOption(argc, argv, std::cout))
        return *exitCode;
    SelectDisplayPlatform();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Karvola"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopEntryId));
    InstallRegistrySettings();
    // What the platform layer has to tell the user (a failed autostart entry) shows in a box.
    RoutePlatformMessagesToMessageBoxes();
    InstallFontSubstitutes();

    CKarvolaApp app;
    if (!app.InitInstance())
        return 0;
    return QApplication::exec();
}
