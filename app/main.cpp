#include "app/Fonts.h"
#include "app/KarvolaApp.h"
#include "platform/MemoryTuning.h"
#include "platform/RegistrySettings.h"
#include "ui/MessageBox.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    KeepFreedMemoryForReuse();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Karvola"));
    QApplication::setApplicationDisplayName(QStringLiteral("Karvola"));
    InstallRegistrySettings();
    // What the platform layer has to tell the user (a failed autostart entry) shows in a box.
    RoutePlatformMessagesToMessageBoxes();
    InstallFontSubstitutes();

    CKarvolaApp app;
    if (!app.InitInstance())
        return 0;
    return QApplication::exec();
}
