/*
 * Carries out the disk and store steps that installing and uninstalling share: copying files,
 * writing desktop entries and the submenu's .directory and menu files, writing or deleting the
 * uninstall entry and settings keys, and starting the installed program. Shortcut and submenu
 * actions add each folder and file they make to the caller's InstallRecord. CopyFileReplacing and
 * CreateShortcut leave that recording to their callers. Desktop entry text is built through
 * QuoteExecArgument and EscapeValue, and QSaveFile writes it whole, so a reader never meets half a
 * file. The store actions report nothing, while the file actions and LaunchProgram return whether
 * they succeeded.
 */
#include "install/InstallActions.h"

#include "core/SettingsTable.h"
#include "install/InstallLocations.h"
#include "install/InstallRecord.h"
#include "platform/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QUrl>

namespace {

// Copies move 1 << 20 bytes per read, so a large program file is never held in memory whole.
constexpr qint64 kCopyChunk = 1 << 20;

// A string value of a desktop entry or menu file: the escapes the desktop entry rules
// define for backslashes and line breaks.
QString EscapeValue(const QString& value)
{
    QString escaped;
    // Each escape adds only one character, so the result is at most twice this length; a tab
    // between a and b gives the four characters a, backslash, t, b.
    escaped.reserve(value.size());
    for (const QChar ch : value) {
        switch (ch.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        default:
            escaped += ch;
        }
    }
    return escaped;
}

// One argument of an Exec line, quoted: inside the quotes '"', '`', '$' and '\' take a
// backslash; a '%' is doubled, as field codes begin with it.
QString QuoteExecArgument(const QString& argument)
{
    // Example: the argument 50% $x becomes "50%% \$x", quotes included; the percent sign is
    // doubled and the dollar sign gets a backslash.
    QString quoted = QStringLiteral("\"");
    for (const QChar ch : argument) {
        if (ch == QLatin1Char('"') || ch == QLatin1Char('`') || ch == QLatin1Char('$') || ch == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (ch == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += ch;
    }
    return quoted + QLatin1Char('"');
}

// An address the browser opens rather than a program to run.
bool IsWebAddress(const QString& target)
{
    // Only these three schemes count; a plain path such as /opt/x parses with an empty scheme and
    // is run as a program.
    const QUrl url(target);
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https") ||
                             url.scheme() == QLatin1String("file"));
}

// Writes a small text file whole; true when it is in place (see CopyFileReplacing for its
// permissions).
bool WriteTextFile(const QString& path, const QString& text, QFileDevice::Permissions permissions)
{
    // QSaveFile writes a temporary file beside path and commit renames it over path; a failed
    // write makes commit return false and leaves any old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    file.setPermissions(permissions);
    return file.commit();
}

// Makes the folder of a link when the relative link names one, then writes the entry.
bool CreateShortcutBelow(const QString& folder, const QString& target, const QString& relativeLink,
                         const QString& description, const QString& iconPath, InstallRecord& record,
                         const QString& name, const QString& categories)
{
    if (folder.isEmpty())
        return false;
    // An empty folder is refused above because linkPath would then start with '/' and land below
    // the file system root.
    const QString linkPath = folder + QLatin1Char('/') + relativeLink;
    // Only a link with a folder part needs one made: for Karvola/Karvola.desktop that is
    // <folder>/Karvola, recorded by CreateFolderPath so an uninstall can remove it.
    if (relativeLink.contains(QLatin1Char('/')) && !CreateFolderPath(QFileInfo(linkPath).absolutePath(), record))
        return false;
    if (!CreateShortcut(target, linkPath, description, iconPath, name, categories))
        return false;
    // Recorded only after the write succeeded, so the record never lists an entry that was not
    // made.
    record.AddFile(linkPath);
    return true;
}

// The desktop file id of an entry below the Programs folder: its relative path with "-"
// for "/".
QString DesktopFileId(const char* relativeLink)
{
    // Example: Karvola/help.desktop gives Karvola-help.desktop, the form the menu file's Filename
    // elements use.
    return QString::fromLatin1(relativeLink).replace(QLatin1Char('/'), QLatin1Char('-'));
}

std::string EntryKey(const QString& displayName)
{
    // The display name joins the uninstall key after a backslash, the separator every key path
    // here uses.
    return std::string(kUninstallKey) + '\\' + displayName.toStdString();
}

}  // namespace

void ClearFileAttributes(const QString& path)
{
    const QFileInfo info(path);
    // A symbolic link is skipped because changing its permissions would change the file it points
    // to.
    if (info.isSymLink() || !info.exists())
        return;
    // Permissions are only added, never taken away; a folder also gets owner execute, without
    // which its entries cannot be reached to delete them.
    QFileDevice::Permissions permissions = info.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner;
    if (info.isDir())
        permissions |= QFileDevice::ExeOwner;
    QFile::setPermissions(path, permissions);
}

bool CreateFolderPath(const QString& path, InstallRecord& record)
{
    // A relative path would depend on the working directory, so it is refused.
    if (!QDir::isAbsolutePath(path))
        return false;
    const QString clean = QDir::cleanPath(path);
    // The walk goes from the root down one part at a time: /a/b/c tries /a, then /a/b, then
    // /a/b/c.
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString prefix;
    for (const QString& part : parts) {
        prefix += QLatin1Char('/') + part;
        const QFileInfo info(prefix);
        // A folder that already exists is passed over and not recorded, so an uninstall never
        // claims a folder it did not make.
        if (info.isDir())
            continue;
        // A file or a dangling link where a folder is needed ends the walk, as does a failed
        // mkdir.
        if (info.exists() || info.isSymLink() || !QDir().mkdir(prefix))
            return false;
        record.AddFolder(prefix);
    }
    // Also covers the path "/" alone, where parts is empty and the loop checks nothing.
    return QFileInfo(clean).isDir();
}

bool CopyFileReplacing(const QString& source, const QString& target, QFileDevice::Permissions permissions)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The target itself stays untouched until commit renames the finished copy over it.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kCopyChunk);
        // An empty read before the end means a read error, and a short write means a write error;
        // cancelWriting makes the later commit return false, so both end in false with the target
        // unchanged.
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            break;
        }
    }
    // Returning here drops the QSaveFile uncommitted, which discards its temporary file.
    if (in.error() != QFileDevice::NoError)
        return false;
    // Given before the rename, so the file is never in place with other permissions; a file
    // system that cannot hold them keeps the file with the ones it gives.
    out.setPermissions(permissions);
    return out.commit();
}

QString DesktopExecLine(const QStringList& commandLine)
{
    QStringList quoted;
    // Every argument is quoted, even one without spaces: {/opt/K/Karvola, -x} gives
    // "/opt/K/Karvola" "-x".
    for (const QString& argument : commandLine)
        quoted.append(QuoteExecArgument(argument));
    return quoted.join(QLatin1Char(' '));
}

bool CreateShortcut(const QString& target, const QString& linkPath, const QString& description, const QString& iconPath,
                    const QString& name, const QString& categories)
{
    // A web address is handed to xdg-open as its one argument; any other target runs as a program
    // with no arguments.
    const QStringList command =
        IsWebAddress(target) ? QStringList{QStringLiteral("xdg-open"), target} : QStringList{target};
    // completeBaseName drops only the last suffix, so /x/Karvola.desktop shows as Karvola.
    const QString shownName = name.isEmpty() ? QFileInfo(linkPath).completeBaseName() : name;
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
    text += QStringLiteral("Name=") + EscapeValue(shownName) + QLatin1Char('\n');
    text += QStringLiteral("Comment=") + EscapeValue(description) + QLatin1Char('\n');
    // The quoted line is escaped once more as a string value, so the backslash before a dollar
    // sign is written as two, and a reader undoes the two escapes in turn.
    text += QStringLiteral("Exec=") + EscapeValue(DesktopExecLine(command)) + QLatin1Char('\n');
    if (!iconPath.isEmpty())
        text += QStringLiteral("Icon=") + EscapeValue(iconPath) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    if (!categories.isEmpty())
        text += QStringLiteral("Categories=") + EscapeValue(categories) + QLatin1Char('\n');
    // Written with data permissions; CreateDesktopShortcut adds execute afterwards.
    return WriteTextFile(linkPath, text, kDataPermissions);
}

bool CreateProgramsShortcut(const QString& target, const QString& relativeLink, const QString& description,
                            const QString& iconPath, InstallRecord& record, const QString& name,
                            const QString& categories)
{
    return CreateShortcutBelow(GetProgramsFolder(), target, relativeLink, description, iconPath, record, name,
                               categories);
}

bool CreateDesktopShortcut(const QString& target, const QString& relativeLink, const QString& description,
                           const QString& iconPath, InstallRecord& record, const QString& name,
                           const QString& categories)
{
    if (!CreateShortcutBelow(GetDesktopFolder(), target, relativeLink, description, iconPath, record, name, categories))
        return false;
    // The path is rebuilt just as CreateShortcutBelow built it; when setPermissions fails the call
    // returns false, yet the entry stays written and recorded.
    return QFile::setPermissions(GetDesktopFolder() + QLatin1Char('/') + relativeLink, kProgramPermissions);
}

bool CreateProgramsSubmenu(const QString& iconPath, InstallRecord& record)
{
    const QString product = QLatin1String(kProductName);

    const QString directoryFolder = MenuDirectoriesFolder();
    const QString directoryPath = directoryFolder + QLatin1Char('/') + QLatin1String(kMenuDirectoryFile);
    QString directory =
        QStringLiteral("[Desktop Entry]\nType=Directory\nVersion=1.0\nName=") + product + QLatin1Char('\n');
    if (!iconPath.isEmpty())
        directory += QStringLiteral("Icon=") + EscapeValue(iconPath) + QLatin1Char('\n');
    // The .directory file is written and recorded first; if the menu file then fails, it stays in
    // place and recorded.
    if (!CreateFolderPath(directoryFolder, record) || !WriteTextFile(directoryPath, directory, kDataPermissions))
        return false;
    record.AddFile(directoryPath);

    // The Programs folder and the folder of .directory files are named in the menu, so the
    // submenu finds its entries also where the store moved the Programs folder.
    const QString menuFolder = MergedMenusFolder();
    const QString menuPath = menuFolder + QLatin1Char('/') + QLatin1String(kMergedMenuFile);
    // Menu readers need no document type: the elements alone say what the file merges.
    QString menu = QStringLiteral(
        "<Menu>\n"
        "  <Name>Applications</Name>\n"
        "  <Menu>\n");
    menu += QStringLiteral("    <Name>%1</Name>\n").arg(product);
    // Folder paths are escaped for XML, as a path can hold characters such as & or <.
    menu += QStringLiteral("    <AppDir>%1</AppDir>\n").arg(GetProgramsFolder().toHtmlEscaped());
    menu += QStringLiteral("    <DirectoryDir>%1</DirectoryDir>\n").arg(directoryFolder.toHtmlEscaped());
    menu += QStringLiteral("    <Directory>%1</Directory>\n").arg(QLatin1String(kMenuDirectoryFile));
    menu += QStringLiteral("    <Include>\n");
    // Filename elements take desktop file ids, so each relative link is turned into its id.
    for (const char* link : {kProgramLink, kHelpLink, kUninstallLink})
        menu += QStringLiteral("      <Filename>%1</Filename>\n").arg(DesktopFileId(link));
    menu += QStringLiteral("    </Include>\n  </Menu>\n</Menu>\n");
    if (!CreateFolderPath(menuFolder, record) || !WriteTextFile(menuPath, menu, kDataPermissions))
        return false;
    record.AddFile(menuPath);
    return true;
}

void RegisterUninstaller(const QString& uninstallerPath, const QString& displayName)
{
    RegistryStore store;
    const std::string key = EntryKey(displayName);
    // If the key cannot be made, no value is attempted.
    if (!store.CreateKey(RegistryHive::LocalMachine, key))
        return;
    // encodeName gives the path in the file system's byte encoding, the same form InstallRecord
    // stores paths in.
    const std::string path = QFile::encodeName(uninstallerPath).toStdString();
    store.WriteValue(RegistryHive::LocalMachine, key, "DisplayName", RegistryValue::String(displayName.toStdString()));
    store.WriteValue(RegistryHive::LocalMachine, key, "UninstallString", RegistryValue::String(path));
    // The uninstaller's own path serves as the entry's icon.
    store.WriteValue(RegistryHive::LocalMachine, key, "DisplayIcon", RegistryValue::String(path));
}

void RemoveUninstallEntry()
{
    RegistryStore store;
    // The entry is deleted only when its parent key can be opened or made; the deleted entry is
    // the one named after kProductName.
    if (store.CreateKey(RegistryHive::LocalMachine, kUninstallKey))
        store.DeleteKeyTree(RegistryHive::LocalMachine, EntryKey(QLatin1String(kProductName)));
}

void RemoveProductSettings()
{
    RegistryStore store;
    // Only the product's key below kMakerKey is deleted, so the maker's key itself stays.
    if (store.CreateKey(RegistryHive::LocalMachine, kMakerKey))
        store.DeleteKeyTree(RegistryHive::LocalMachine, std::string(kMakerKey) + '\\' + kProductName);
}

bool LaunchProgram(const QString& path)
{
    // An empty path returns false without trying to start anything.
    if (path.isEmpty())
        return false;
    // startDetached gets no arguments, and the child keeps running after this process ends.
    return QProcess::startDetached(path, {});
}
