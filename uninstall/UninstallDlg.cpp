#include "uninstall/UninstallDlg.h"

#include "core/SettingsTable.h"
#include "install/InstallActions.h"
#include "install/InstallRecord.h"
#include "platform/InstanceLink.h"
#include "platform/RegistryStore.h"
#include "platform/WebLauncher.h"
#include "setup/HeaderBand.h"
#include "ui/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

// The design reads the install folder into a buffer of 1024 characters.
constexpr std::size_t kInstallPathMax = 1024;
// A kept folder's message names at most this many of the things that kept it.
constexpr qsizetype kNamesShown = 5;
// The closing message names at most this many paths of the record that were left alone.
constexpr qsizetype kSkippedShown = 10;

const QString kConfirm = QStringLiteral("Are you sure you want to uninstall Karvola?");
const QString kStillRunning = QStringLiteral("Karvola is still running.Pleasee close it before continuing.");
const QString kComplete = QStringLiteral("Uninstall complete.");

QString FilesNotRemoved(const QString& folder)
{
    return QStringLiteral("Error, some files could not be removed from ") + folder +
           QStringLiteral(" Close all other applications and try deleting the directory manually.");
}

// The closing message; it names what the record held that no install makes.
QString CompleteMessage(const QStringList& skipped)
{
    if (skipped.isEmpty())
        return kComplete;
    QStringList names = skipped.mid(0, kSkippedShown);
    if (skipped.size() > kSkippedShown)
        names.append(QStringLiteral("... and %1 more").arg(skipped.size() - kSkippedShown));
    return kComplete +
           QStringLiteral(
               "\n\nThe record of the install also named these, which an install of Karvola does not "
               "make; they were left alone:\n") +
           names.join(QLatin1Char('\n'));
}

// What Karvola itself keeps for the user outside the install: the locked-down browsers'
// data (their history included) and the settings store's lock file.
void RemoveProgramData()
{
    const QString browsers = LockedDownBrowsersFolder();
    const QFileInfo info(browsers);
    if (info.isSymLink())
        QFile::remove(browsers);  // the link goes, never what it leads to
    else if (info.isDir())
        QDir(browsers).removeRecursively();
    QDir().rmdir(info.absolutePath());  // our data folder, once nothing else is in it
    QFile::remove(RegistryStore::DefaultPath() + QStringLiteral(".lock"));
}

QString FolderKept(const RemovalReport::KeptFolder& kept)
{
    QStringList names = kept.foreignNames.mid(0, kNamesShown);
    if (kept.foreignNames.size() > kNamesShown)
        names.append(QStringLiteral("..."));
    return QStringLiteral("The folder %1 was kept because it holds files that were not installed with Karvola: %2")
               .arg(kept.path, names.join(QStringLiteral(", "))) +
           QLatin1Char('.');
}

}  // namespace

CUninstallDlg::CUninstallDlg(QWidget* parent)
    : CDialog(IDD, parent), m_system(InstallSystem::Current()),
      m_stopProgram([] { return TerminateRunningInstance(QString::fromLatin1(kMainWindowClassName)); })
{
    setWindowTitle(QStringLiteral("Karvola - Uninstall"));
    SetDialogSizeDu(320, 200);

    PlaceHeaderLogo(*this, IDC_LOGO, QRect(252, 6, 57, 38));
    PlaceSeparatorLine(*this, QRect(0, 54, 318, 1));
    PlaceSeparatorLine(*this, QRect(0, 174, 318, 1));
    PlaceControl(IDCANCEL, new QPushButton(QStringLiteral("Cancel"), this), QRect(204, 180, 50, 16));
    PlaceControl(IDOK, new QPushButton(QStringLiteral("Uninstall"), this), QRect(264, 180, 50, 16));
}

bool CUninstallDlg::OnInitDialog()
{
    m_hIcon = InstallerIcon();
    setWindowIcon(m_hIcon);
    m_strHeader = QStringLiteral("Click 'Uninstall' to remove %1\nfrom your system.").arg(QLatin1String(kProductName));
    return true;
}

void CUninstallDlg::OnOK()
{
    OnUninstall();
}

void CUninstallDlg::paintEvent(QPaintEvent* event)
{
    CDialog::paintEvent(event);
    QPainter painter(this);
    PaintHeaderBand(painter, *this, m_strHeader);
}

void CUninstallDlg::OnUninstall()
{
    if (ShowMessage(this, kConfirm, MessageButtons::YesNo) != IDYES)
        return;
    RemoveProduct();
    EndDialog(IDOK);
}

void CUninstallDlg::RemoveProduct()
{
    if (!m_stopProgram || !m_stopProgram())
        ShowMessage(this, kStillRunning);

    const std::string defaultFolder = QFile::encodeName(DefaultInstallFolder(m_system)).toStdString();
    const QString folder = QFile::decodeName(
        QByteArray::fromStdString(ReadSettingString(Setting::InstallPath.name, defaultFolder, kInstallPathMax)));

    // Only what the install made goes; without its record, only the artefacts it makes by
    // name, and folders only once empty. A record names nothing else for removal.
    QStringList skipped;
    const InstallRecord record = InstallRecord::Load()
                                     .value_or(InstallRecord::KnownArtefacts(folder))
                                     .Removable(folder, WindowsFolder(m_system), skipped);
    const RemovalReport report = RemoveRecorded(record);

    const QString inFolder = folder + QLatin1Char('/');
    const bool ourFileStuck = std::any_of(report.failedFiles.cbegin(), report.failedFiles.cend(),
                                          [&](const QString& file) { return file.startsWith(inFolder); });
    const bool folderKeptForUser = std::any_of(report.keptFolders.cbegin(), report.keptFolders.cend(),
                                               [&](const auto& kept) { return kept.path == folder; });
    const bool folderStuck = record.Folders().contains(folder) && QFileInfo(folder).isDir() && !folderKeptForUser;
    if (ourFileStuck || folderStuck)
        ShowMessage(this, FilesNotRemoved(folder));
    // The product's own folders are told about; a general folder the install happened to
    // make (~/.local, say) simply stays while anything else is in it.
    const QString submenu = GetProgramsFolder() + QLatin1Char('/') + QLatin1String(kProductName);
    for (const RemovalReport::KeptFolder& kept : report.keptFolders) {
        if (kept.path == folder || kept.path == submenu)
            ShowMessage(this, FolderKept(kept));
    }

    RemoveProductSettings();
    RemoveUninstallEntry();
    RemoveProgramData();
    ShowMessage(this, CompleteMessage(skipped));
}
