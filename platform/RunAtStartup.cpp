#include "platform/RunAtStartup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/ConfigFolder.h"
#include "platform/PlatformMessages.h"
#include "platform/RegistryStore.h"

namespace {

QString AutostartEntryFilePath()
{
    return UserConfigFolder() + QStringLiteral("/autostart/Karvola.desktop");
}

// A string value of a desktop entry: backslash and control characters escaped.
std::string EscapeDesktopString(std::string_view text)
{
    std::string escaped;
    for (const char ch : text) {
        switch (ch) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        default:
            escaped += ch;
        }
    }
    return escaped;
}

std::string AutostartEntry(const std::string& programPath)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Karvola\n"
           "Exec=" +
           QuoteDesktopExecArgument(programPath) + "\n";
}

bool WriteEntry(const QString& path, const std::string& content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto size = static_cast<qint64>(content.size());
    if (file.write(content.data(), size) != size) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace

std::string QuoteDesktopExecArgument(std::string_view argument)
{
    std::string quoted = "\"";
    for (const char ch : argument) {
        if (ch == '"' || ch == '`' || ch == '$' || ch == '\\')
            quoted += '\\';
        if (ch == '%')
            quoted += '%';  // a lone '%' would start a field code
        quoted += ch;
    }
    quoted += '"';
    return EscapeDesktopString(quoted);
}

std::string AutostartEntryPath()
{
    return QFile::encodeName(AutostartEntryFilePath()).toStdString();
}

std::string RunningProgramPath()
{
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                      : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFile::encodeName(path).toStdString();
}

void SetRunAtStartup(bool flag)
{
    const QString entryPath = AutostartEntryFilePath();
    RegistryStore store;
    if (!flag) {
        if (!QFileInfo(entryPath).isDir())
            QFile::remove(entryPath);
        store.DeleteValue(RegistryHive::LocalMachine, kRunKey, kRunValueName);
        return;
    }

    // The autostart folder plays the Run key: when it cannot be had, nothing is shown.
    if (!QDir().mkpath(QFileInfo(entryPath).absolutePath()))
        return;
    const std::string program = RunningProgramPath();
    if (program.empty() || !WriteEntry(entryPath, AutostartEntry(program))) {
        ShowPlatformMessage(std::string(kRunAtStartupFailedMessage));
        return;
    }
    // The entry is what starts the program; the Run value only mirrors it, so a
    // failure to write the mirror does not undo or contradict a working registration.
    store.WriteValue(RegistryHive::LocalMachine, kRunKey, kRunValueName, RegistryValue::String(program));
}
