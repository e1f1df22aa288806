// Uninstall Karvola: one dialog; the program ends when it closes.

#include "platform/RegistrySettings.h"
#include "ui/MessageBox.h"
#include "uninstall/UninstallDlg.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Uninstall Karvola"));
    QApplication::setApplicationDisplayName(QStringLiteral("Karvola"));
    InstallRegistrySettings();
    RoutePlatformMessagesToMessageBoxes();

    CUninstallDlg dialog;
    dialog.DoModal();
    return 0;
}
