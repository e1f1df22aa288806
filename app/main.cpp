#include "app/Fonts.h"
#include "app/KarvolaApp.h"
#include "platform/MemoryTuning.h"
#include "platform/RegistrySettings.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    KeepFreedMemoryForReuse();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Karvola"));
    InstallRegistrySettings();
    InstallFontSubstitutes();

    CKarvolaApp app;
    if (!app.InitInstance())
        return 0;
    return QApplication::exec();
}
