/*
 * Sets the application name, attaches the settings store and routes platform messages into message
 * boxes.
 */
#include "setup/InstallerProgram.h"

#include "platform/RegistrySettings.h"
#include "ui/MessageBox.h"

#include <QApplication>

void PrepareInstallerProgram()
{
    QApplication::setApplicationName(QStringLiteral("Karvola"));
    InstallRegistrySettings();
    RoutePlatformMessagesToMessageBoxes();
}
