// Uninstall Karvola: one dialog; the program ends when it closes.

#include "core/ProcessSafety.h"
#include "platform/RegistrySettings.h"
#include "ui/MessageBox.h"
#include "uninstall/UninstallDlg.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Nothing of this process's memory may end up in a core dump.
    MakeProcessNonDumpable();
    QApplication application(argc, argv);
    // Message boxes carry the product's name as their title; no display name is set, so
    // window titles stay exactly as the dialog gives them.
    QApplication::setApplicationName(QStringLiteral("Karvola"));
    InstallRegistrySettings();
    RoutePlatformMessagesToMessageBoxes();

    CUninstallDlg dialog;
    dialog.DoModal();
    return 0;
}
