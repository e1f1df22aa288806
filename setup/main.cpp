// Karvola Setup: the install wizard, one dialog; the program ends when it closes.

#include "platform/RegistrySettings.h"
#include "setup/SetupDlg.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QProcess>

namespace {

// The help page opens in the desktop's web browser; the address is one argument, never
// read by a shell.
void OpenInBrowser(const std::string& url)
{
    QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(url)});
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Message boxes carry the product's name as their title; no display name is set, so
    // window titles stay exactly as the dialog gives them.
    QApplication::setApplicationName(QStringLiteral("Karvola"));
    InstallRegistrySettings();
    RoutePlatformMessagesToMessageBoxes();

    CSetupDlg dialog;
    dialog.SetHelpOpener(OpenInBrowser);
    dialog.DoModal();
    return 0;
}
