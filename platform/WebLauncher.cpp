#include "platform/WebLauncher.h"

#include "core/Cp1252.h"
#include "core/SettingsTable.h"
#include "platform/ConfigFolder.h"
#include "platform/PlatformMessages.h"
#include "platform/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char kHttpHandlerType[] = "x-scheme-handler/http";
constexpr char kDebianBrowserAlternative[] = "/usr/bin/x-www-browser";
constexpr char kHelpPagePath[] = "/Karvola/help.aspx";

// A text value of the store, empty when it is missing, not text, or too long to read.
std::string ReadStoreText(RegistryHive hive, std::string_view key, std::string_view name)
{
    const std::optional<RegistryValue> value = RegistryStore().ReadValue(hive, key, name);
    if (!value || value->type == RegistryType::Dword || value->text.size() > kBrowserValueMax)
        return {};
    // Text values end at their first zero byte, as the registry's readers see them.
    return value->text.substr(0, value->text.find('\0'));
}

// --- Desktop entries and the XDG MIME Applications rules. ---

QString EnvironmentOr(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QStringList SplitFolders(const QString& list)
{
    QStringList folders;
    for (const QString& folder : list.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // The base directory rules accept absolute paths only.
        if (QDir::isAbsolutePath(folder))
            folders << folder;
    }
    return folders;
}

QStringList ConfigDirs()
{
    return SplitFolders(EnvironmentOr("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")));
}

// The applications folders, most important first.
QStringList ApplicationFolders()
{
    QStringList folders{EnvironmentOr("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"))};
    folders << SplitFolders(EnvironmentOr("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")));
    for (QString& folder : folders)
        folder += QStringLiteral("/applications");
    return folders;
}

// Undoes the escapes of a desktop entry string value: \s \n \t \r \\.
QString UnescapeDesktopString(const QString& value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's':
            text += QLatin1Char(' ');
            break;
        case 'n':
            text += QLatin1Char('\n');
            break;
        case 't':
            text += QLatin1Char('\t');
            break;
        case 'r':
            text += QLatin1Char('\r');
            break;
        case '\\':
            text += QLatin1Char('\\');
            break;
        default:
            text += QLatin1Char('\\');
            text += next;
        }
    }
    return text;
}

// Groups of a desktop-entry style file (mimeapps.list, mimeinfo.cache, *.desktop): the
// unlocalised keys of each group with their raw values. The first value of a key counts.
using KeyFileGroups = QHash<QString, QHash<QString, QString>>;

KeyFileGroups ReadKeyFile(const QString& path)
{
    KeyFileGroups groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return groups;
    QString group;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (group.isEmpty() || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        QHash<QString, QString>& values = groups[group];
        if (!values.contains(key))
            values.insert(key, line.mid(equals + 1).trimmed());
    }
    return groups;
}

QStringList DesktopIds(const QString& list)
{
    return list.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// The file of a desktop id: "foo-bar.desktop" may also live as "foo/bar.desktop".
QString DesktopFileOf(const QString& id)
{
    if (id.contains(QLatin1Char('/')) || !id.endsWith(QStringLiteral(".desktop")))
        return {};
    for (const QString& folder : ApplicationFolders()) {
        QString relative = id;
        while (true) {
            const QString candidate = folder + QLatin1Char('/') + relative;
            if (QFileInfo(candidate).isFile())
                return candidate;
            const qsizetype dash = relative.indexOf(QLatin1Char('-'));
            if (dash < 0)
                break;
            relative[dash] = QLatin1Char('/');
        }
    }
    return {};
}

// The Exec line of an installed, visible application entry, empty otherwise.
QString ExecOfDesktopId(const QString& id)
{
    const QString path = DesktopFileOf(id);
    if (path.isEmpty())
        return {};
    const QHash<QString, QString> entry = ReadKeyFile(path).value(QStringLiteral("Desktop Entry"));
    if (entry.value(QStringLiteral("Hidden")) == QStringLiteral("true"))
        return {};
    const QString type = entry.value(QStringLiteral("Type"), QStringLiteral("Application"));
    if (type != QStringLiteral("Application"))
        return {};
    return UnescapeDesktopString(entry.value(QStringLiteral("Exec")));
}

// The mimeapps.list files, most important first.
QStringList MimeAppsLists()
{
    QStringList desktops;
    for (const QString& name : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops << name.toLower();

    QStringList folders{UserConfigFolder()};
    folders << ConfigDirs() << ApplicationFolders();

    QStringList lists;
    for (const QString& folder : folders) {
        for (const QString& desktop : desktops)
            lists << folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list");
        lists << folder + QStringLiteral("/mimeapps.list");
    }
    return lists;
}

}  // namespace

// --- The lookup. ---

std::string FindDesktopBrowserCommand()
{
    const QString type = QString::fromLatin1(kHttpHandlerType);
    QList<KeyFileGroups> lists;
    for (const QString& path : MimeAppsLists())
        lists << ReadKeyFile(path);

    // The first installed default wins.
    for (const KeyFileGroups& list : lists) {
        for (const QString& id : DesktopIds(list.value(QStringLiteral("Default Applications")).value(type))) {
            const QString exec = ExecOfDesktopId(id);
            if (!exec.isEmpty())
                return exec.toStdString();
        }
    }

    // Then the associations: the added ones, then the cached ones, less every removal made
    // by an equally or more important file.
    QSet<QString> removed;
    const auto tryIds = [&removed](const QStringList& ids) -> QString {
        for (const QString& id : ids) {
            if (removed.contains(id))
                continue;
            const QString exec = ExecOfDesktopId(id);
            if (!exec.isEmpty())
                return exec;
        }
        return {};
    };
    for (const KeyFileGroups& list : lists) {
        for (const QString& id : DesktopIds(list.value(QStringLiteral("Removed Associations")).value(type)))
            removed.insert(id);
        const QString exec = tryIds(DesktopIds(list.value(QStringLiteral("Added Associations")).value(type)));
        if (!exec.isEmpty())
            return exec.toStdString();
    }
    for (const QString& folder : ApplicationFolders()) {
        const KeyFileGroups cache = ReadKeyFile(folder + QStringLiteral("/mimeinfo.cache"));
        const QString exec = tryIds(DesktopIds(cache.value(QStringLiteral("MIME Cache")).value(type)));
        if (!exec.isEmpty())
            return exec.toStdString();
    }
    return {};
}

std::string FindBrowserCommand()
{
    // A browser pinned in the store comes first; the second value is a path alone.
    std::string command = ReadStoreText(RegistryHive::ClassesRoot, kBrowserCommandKey, "");
    if (command.empty())
        command = ReadStoreText(RegistryHive::LocalMachine, kBrowserAppPathKey, "");
    if (command.empty())
        command = FindDesktopBrowserCommand();
    if (command.empty() && QFileInfo(QString::fromLatin1(kDebianBrowserAlternative)).isExecutable())
        command = kDebianBrowserAlternative;
    return command;
}

// --- Command lines. ---

std::optional<QStringList> SplitExecLine(const QString& exec, const QString& address, bool& addressUsed)
{
    addressUsed = false;
    QStringList arguments;
    QString current;
    bool inArgument = false;   // something, even an empty pair of quotes, started an argument
    bool dropIfEmpty = false;  // only dropped codes made this argument

    const auto finish = [&] {
        if (inArgument && !(current.isEmpty() && dropIfEmpty))
            arguments << current;
        current.clear();
        inArgument = false;
        dropIfEmpty = false;
    };

    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar ch = exec[i];
        if (ch == QLatin1Char(' ') || ch == QLatin1Char('\t') || ch == QLatin1Char('\n')) {
            finish();
            continue;
        }
        if (ch == QLatin1Char('"')) {
            inArgument = true;
            for (++i; i < exec.size() && exec[i] != QLatin1Char('"'); ++i) {
                if (exec[i] == QLatin1Char('\\') && i + 1 < exec.size() &&
                    QStringLiteral("\"`$\\").contains(exec[i + 1]))
                    ++i;
                current += exec[i];
            }
            if (i >= exec.size())
                return std::nullopt;  // unterminated quote
            continue;
        }
        if (ch == QLatin1Char('%') && i + 1 < exec.size()) {
            const char code = exec[i + 1].toLatin1();
            if (code == '%') {
                current += QLatin1Char('%');
                inArgument = true;
                ++i;
                continue;
            }
            if (std::string_view("uUfF").find(code) != std::string_view::npos) {
                ++i;
                inArgument = true;
                // An address alone as an argument is dropped when there is no address.
                if (address.isEmpty() && current.isEmpty())
                    dropIfEmpty = true;
                current += address;
                addressUsed = true;
                continue;
            }
            if (std::string_view("ickdDnNvm").find(code) != std::string_view::npos) {
                ++i;
                inArgument = true;
                if (current.isEmpty())
                    dropIfEmpty = true;
                continue;
            }
        }
        inArgument = true;
        dropIfEmpty = false;
        current += ch;
    }
    finish();
    if (arguments.isEmpty() || arguments.front().isEmpty())
        return std::nullopt;
    return arguments;
}

BrowserFamily BrowserFamilyOf(const QString& program)
{
    static const QSet<QString> chromium{
        QStringLiteral("chromium"),
        QStringLiteral("chromium-browser"),
        QStringLiteral("google-chrome"),
        QStringLiteral("google-chrome-stable"),
        QStringLiteral("google-chrome-beta"),
        QStringLiteral("google-chrome-unstable"),
        QStringLiteral("chrome"),
        QStringLiteral("brave"),
        QStringLiteral("brave-browser"),
        QStringLiteral("microsoft-edge"),
        QStringLiteral("microsoft-edge-stable"),
        QStringLiteral("vivaldi"),
        QStringLiteral("vivaldi-stable"),
        QStringLiteral("opera"),
    };
    static const QSet<QString> firefox{
        QStringLiteral("firefox"),   QStringLiteral("firefox-esr"), QStringLiteral("firefox-bin"),
        QStringLiteral("iceweasel"), QStringLiteral("librewolf"),   QStringLiteral("waterfox"),
        QStringLiteral("icecat"),    QStringLiteral("floorp"),
    };

    // The name as written, then the file it leads to (x-www-browser, say, is a link).
    QStringList names{QFileInfo(program).fileName()};
    const QString found = QDir::isAbsolutePath(program) ? program : QStandardPaths::findExecutable(program);
    if (!found.isEmpty()) {
        const QString target = QFileInfo(found).canonicalFilePath();
        if (!target.isEmpty())
            names << QFileInfo(target).fileName();
    }
    for (const QString& name : names) {
        if (chromium.contains(name))
            return BrowserFamily::Chromium;
        if (firefox.contains(name))
            return BrowserFamily::Firefox;
    }
    return BrowserFamily::Other;
}

QString LockedDownBrowsersFolder()
{
    QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return dataHome + QStringLiteral("/karvola/locked-browser");
}

QString LockedDownBrowserFolder(BrowserFamily family)
{
    const QString name =
        family == BrowserFamily::Firefox ? QStringLiteral("firefox-profile") : QStringLiteral("chromium-data");
    return LockedDownBrowsersFolder() + QLatin1Char('/') + name;
}

bool FirefoxProfileInUse(const QString& profileFolder)
{
    // A running Firefox holds a write lock on the whole file; the kernel drops it when the
    // browser ends, so a crashed browser leaves no lock behind.
    const QByteArray path = QFile::encodeName(profileFolder + QStringLiteral("/.parentlock"));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool locked = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

namespace {

// Makes the locked-down browser's folder, readable by its owner alone. The browser is given
// the folder even when this fails: it then makes it itself, or says so.
void PrepareLockedDownFolder(const QString& folder)
{
    if (QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList LockDownOptions(const QString& program)
{
    const BrowserFamily family = BrowserFamilyOf(program);
    const QString folder = LockedDownBrowserFolder(family);
    switch (family) {
    case BrowserFamily::Chromium:
        // A running browser ignores the switch unless this start has a data folder of its own.
        PrepareLockedDownFolder(folder);
        return {QStringLiteral("--disable-extensions"), QStringLiteral("--user-data-dir=") + folder};
    case BrowserFamily::Firefox:
        // A profile of our own never had an add-on installed. The first start is a new
        // instance, so the address never goes to a browser on another profile; while that
        // instance runs, a start on its profile hands the address to it.
        PrepareLockedDownFolder(folder);
        if (FirefoxProfileInUse(folder))
            return {QStringLiteral("--profile"), folder};
        return {QStringLiteral("--new-instance"), QStringLiteral("--profile"), folder};
    case BrowserFamily::Other:
        break;
    }
    return {};
}

QString AddressText(const std::string& address)
{
    return QString::fromStdString(Cp1252ToUtf8(address));
}

// The arguments of a command line started with the address, program first.
std::optional<QStringList> CommandArguments(const std::string& commandLine, const QString& address, bool& addressUsed)
{
    // Doubled quotes in a registered command stand for one; the address is never touched.
    QString command = QString::fromLocal8Bit(commandLine);
    command.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return SplitExecLine(command, address, addressUsed);
}

}  // namespace

std::optional<BrowserInvocation> BuildBrowserInvocation(const std::string& commandLine, const std::string& address)
{
    const QString addressText = AddressText(address);
    bool addressUsed = false;
    std::optional<QStringList> arguments = CommandArguments(commandLine, addressText, addressUsed);
    if (!arguments)
        return std::nullopt;
    if (!addressUsed && !addressText.isEmpty())
        arguments->append(addressText);

    BrowserInvocation invocation;
    invocation.program = arguments->takeFirst();
    if (BrowserExtensionsLockedDown())
        invocation.arguments = LockDownOptions(invocation.program);
    invocation.arguments << *arguments;
    return invocation;
}

bool StartBrowserCommand(const std::string& commandLine, const std::string& address)
{
    const std::optional<BrowserInvocation> invocation = BuildBrowserInvocation(commandLine, address);
    if (!invocation)
        return false;
    // Started directly, never through a shell, with our environment and current folder.
    return QProcess::startDetached(invocation->program, invocation->arguments);
}

bool IsRefusedWebAddress(const std::string& address)
{
    return !address.empty() && address.front() == '-';
}

void LaunchWebSite(const std::string& address)
{
    if (IsRefusedWebAddress(address)) {
        ShowPlatformMessage(kRefusedWebAddressMessage);
        return;
    }
    if (StartBrowserCommand(FindBrowserCommand(), address))
        return;
    // The desktop's own opener is the last resort; its failure is not reported.
    QProcess::startDetached(QStringLiteral("xdg-open"), {AddressText(address)});
}

// --- The extension switch. ---

std::string ReadBrowserExtensionsValue()
{
    return ReadStoreText(RegistryHive::CurrentUser, kBrowserMainKey, kEnableBrowserExtensions);
}

bool WriteBrowserExtensionsValue(const std::string& value)
{
    return RegistryStore().WriteValue(RegistryHive::CurrentUser, kBrowserMainKey, kEnableBrowserExtensions,
                                      RegistryValue::String(value));
}

std::string CurrentBrowserExtensionsSwitch()
{
    if (!RegistryStore().ReadValue(RegistryHive::CurrentUser, kBrowserMainKey, kEnableBrowserExtensions))
        return "yes";
    return ReadBrowserExtensionsValue();
}

BrowserFamily DefaultBrowserFamily()
{
    bool addressUsed = false;
    const std::optional<QStringList> arguments = CommandArguments(FindBrowserCommand(), QString(), addressUsed);
    return arguments ? BrowserFamilyOf(arguments->front()) : BrowserFamily::Other;
}

bool BrowserExtensionsLockedDown()
{
    return ReadBrowserExtensionsValue() == "no";
}

std::string OnlineHelpAddress()
{
    std::string host = ReadSettingString(Setting::OnlineHelpHost);
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    if (host.empty())
        host = Setting::OnlineHelpHost.defaultValue;
    return host + kHelpPagePath;
}

QString HelpPageFile(const QString& programFolder)
{
    return programFolder + QStringLiteral("/help/index.html");
}

std::string HelpPageAddress(const QString& programFolder)
{
    if (!ReadSettingString(Setting::OnlineHelpHost.name, "", kSettingTextMax).empty())
        return OnlineHelpAddress();
    // Percent-encoded, so the address is plain ASCII whatever the folder's name.
    return QUrl::fromLocalFile(HelpPageFile(programFolder)).toEncoded().toStdString();
}
