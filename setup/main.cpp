// Karvola Setup: the install wizard, one dialog; the program ends when it closes.

#include "core/ProcessSafety.h"
#include "platform/RegistrySettings.h"
#include "platform/WebLauncher.h"
#include "setup/SetupDlg.h"
#include "ui/MessageBox.h"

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

    CSetupDlg dialog;
    dialog.SetHelpOpener([](const std::string& url) { LaunchWebSite(url); });
    dialog.DoModal();
    return 0;
}
