// The window on one device of the two-device sync test: Karvola's main frame, on Qt's
// offscreen platform, with VAULT open (its password is the first line of standard input). It
// runs until standard input ends, and prints each message the window shows on a line of its
// own ("message: ...", line breaks as " | "), so that the test sees what the user was told.
//
//   sync-window VAULT

#include "app/AppMessages.h"
#include "app/KarvolaApp.h"
#include "app/MainFrame.h"
#include "app/dialogs/LoadDatabaseDlg.h"
#include "platform/RegistrySettings.h"
#include "ui/MessageBox.h"
#include "ui/UiScript.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <iostream>
#include <memory>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: sync-window VAULT\n";
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string password;
    std::getline(std::cin, password);

    QApplication application(argc, argv);
    SetApplicationTitle(QStringLiteral("Karvola"));
    InstallRegistrySettings();
    InitAppResources();

    // Answers the load dialog; every message is answered with OK and kept.
    UiScript script;
    const QString path = QString::fromLocal8Bit(argv[1]);
    script.OnDialog(CLoadDatabaseDlg::IDD, [&](CDialog& dialog) {
        dialog.SetDlgItemText(CLoadDatabaseDlg::IDC_PATH, path);
        dialog.SetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD, QString::fromUtf8(password));
        dialog.PressButton(IDOK);
    });
    auto frame = std::make_unique<CMainFrame>();
    frame->InitialUpdateFrame();
    QCoreApplication::removePostedEvents(frame.get(), AppEventType(WM_STARTUP_STEP));
    if (!frame->OpenDatabase()) {
        std::cerr << "sync-window: " << argv[1] << " does not open\n";
        return 3;
    }
    std::cout << "opened" << std::endl;

    std::size_t told = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QStringList messages = script.MessageTexts();
        for (; told < static_cast<std::size_t>(messages.size()); ++told) {
            QString line = messages[static_cast<qsizetype>(told)];
            std::cout << "message: " << line.replace(QLatin1Char('\n'), QStringLiteral(" | ")).toStdString()
                      << std::endl;
        }
    });
    poll.start(100);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) <= 0)
            QTimer::singleShot(200, &application, &QCoreApplication::quit);  // the last messages first
    });
    const int result = QApplication::exec();
    frame.reset();
    return result;
}
