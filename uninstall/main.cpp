// Uninstall Karvola: one dialog; the program ends when it closes.

#include "core/ProcessSafety.h"
#include "setup/InstallerProgram.h"
#include "uninstall/UninstallDlg.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Nothing of this process's memory may end up in a core dump.
    MakeProcessNonDumpable();
    QApplication application(argc, argv);
    PrepareInstallerProgram();

    CUninstallDlg dialog;
    dialog.DoModal();
    return 0;
}
