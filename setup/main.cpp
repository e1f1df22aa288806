// Karvola Setup: the install wizard, one dialog; the program ends when it closes.

#include "core/ProcessSafety.h"
#include "platform/WebLauncher.h"
#include "setup/InstallerProgram.h"
#include "setup/SetupDlg.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Nothing of this process's memory may end up in a core dump.
    MakeProcessNonDumpable();
    QApplication application(argc, argv);
    PrepareInstallerProgram();

    CSetupDlg dialog;
    dialog.SetHelpOpener([](const std::string& url) { LaunchWebSite(url); });
    dialog.DoModal();
    return 0;
}
