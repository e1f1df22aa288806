/*
 * Runs Karvola Setup's three-page wizard. OnInitDialog loads the licence text and the default
 * folder and shows page 1. From there, OK goes through OnOK to OnNext, which steps m_nPage
 * forward, and Back steps it down. Each Show...Page method sets m_strHeader, the default button's
 * label and which controls are visible, and paintEvent draws the header band from m_strHeader and
 * m_nPage. On page 3, Install takes the folder from the box and refuses bad ones. It then copies
 * the program, icon, uninstaller and guide, makes shortcuts, registers the uninstaller, saves an
 * InstallRecord of what it made, launches the program and closes.
 */
#include "setup/SetupDlg.h"

#include "core/SettingsTable.h"
#include "install/InstallActions.h"
#include "install/InstallRecord.h"
#include "platform/WebLauncher.h"
#include "setup/HeaderBand.h"
#include "ui/FileChooser.h"
#include "ui/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The licence box holds at most this many characters.
constexpr int kLicenceMax = 4023;

const QString kFolderRefused = QStringLiteral("Error, install directory is not valid.");
const QString kCopyFailed = QStringLiteral(
    "Error, failed to copy install file, check disk space free and uninstall any old versions of this software.");
const QString kUninstallerCopyFailed = QStringLiteral(
    "Error, failed to copy uninstaller, check disk space free and uninstall any old versions of this software.");
const QString kLaunchFailed = QStringLiteral("Error, failed to launch application.");

}  // namespace

// The setters in the header can replace the system, source folder and launcher defaults taken
// here, as long as they are called before DoModal. The licence box, the folder box and Browse all
// sit in the area below the header, so the page shown decides which of them is visible.
CSetupDlg::CSetupDlg(QWidget* parent)
    : CDialog(IDD, parent), m_system(InstallSystem::Current()),
      m_strSourceFolder(QCoreApplication::applicationDirPath()), m_launchProgram(LaunchProgram)
{
    setWindowTitle(QStringLiteral("Karvola Setup"));
    SetDialogSizeDu(320, 200);

    PlaceHeaderLogo(*this, IDC_LOGO, QRect(258, 6, 57, 38));
    PlaceSeparatorLine(*this, QRect(0, 54, 319, 1));

    auto* licence = new QPlainTextEdit(this);
    licence->setReadOnly(true);
    licence->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    PlaceControl(IDC_LICENCE, licence, QRect(0, 60, 319, 114));
    SetWantsReturn(IDC_LICENCE);
    PlaceControl(IDC_FOLDER, new QLineEdit(this), QRect(12, 72, 224, 14));
    PlaceControl(IDC_BROWSE, new QPushButton(QStringLiteral("Browse"), this), QRect(246, 72, 50, 14));
    PlaceSeparatorLine(*this, QRect(1, 174, 319, 1));
    PlaceControl(IDCANCEL, new QPushButton(QStringLiteral("Cancel"), this), QRect(156, 183, 50, 15));
    PlaceControl(IDC_BACK, new QPushButton(QStringLiteral("< Back"), this), QRect(210, 183, 50, 15));
    PlaceControl(IDOK, new QPushButton(QStringLiteral("Next >"), this), QRect(264, 182, 50, 16));

    // OK is not connected here; it reaches OnNext through the OnOK override.
    connect(GetDlgItemAs<QPushButton>(IDC_BACK), &QPushButton::clicked, this, &CSetupDlg::OnBack);
    connect(GetDlgItemAs<QPushButton>(IDC_BROWSE), &QPushButton::clicked, this, &CSetupDlg::OnBrowse);
}

// ShowWelcomePage runs before UpdateData(false), so the hidden folder box already holds the
// default folder when page 3 shows it.
bool CSetupDlg::OnInitDialog()
{
    m_hIcon = InstallerIcon();
    setWindowIcon(m_hIcon);

    m_strLicence = LicenceText(kLicenceMax);
    SetDlgItemText(IDC_LICENCE, m_strLicence);
    m_fontLicence = QFont(QStringLiteral("Times New Roman"));
    m_fontLicence.setPointSize(12);
    GetDlgItem(IDC_LICENCE)->setFont(m_fontLicence);

    m_strInstallFolder = DefaultInstallFolder(m_system);
    ShowWelcomePage();
    UpdateData(false);
    return true;
}

// Install reads the box with true before it checks the folder. OnBrowse and Install write with
// false, so the box always shows the folder the wizard holds.
void CSetupDlg::UpdateData(bool save)
{
    if (save)
        m_strInstallFolder = GetDlgItemText(IDC_FOLDER);
    else
        SetDlgItemText(IDC_FOLDER, m_strInstallFolder);
}

// --- Pages. ---

void CSetupDlg::ShowWelcomePage()
{
    // m_nPage is the state that OnNext, OnBack and paintEvent switch on. Back is disabled because
    // nothing comes before page 1.
    m_nPage = 1;
    m_strHeader = QStringLiteral("Welcome to the Karvola setup wizard.");
    SetDlgItemText(IDOK, QStringLiteral("Next >"));
    EnableDlgItem(IDC_BACK, false);
    GetDlgItem(IDC_FOLDER)->hide();
    GetDlgItem(IDC_BROWSE)->hide();
    GetDlgItem(IDC_LICENCE)->hide();
    FocusDefaultButtonInsteadOfOthers();
    // update() only schedules a paint, which is enough here because the event loop is free while
    // the user reads the page.
    update();
}

void CSetupDlg::ShowLicencePage()
{
    // Back is enabled again, so it can return to the welcome page after page 1 disabled it.
    m_nPage = 2;
    m_strHeader = QStringLiteral("Please read and accept the license agreement\nto continue.");
    SetDlgItemText(IDOK, QStringLiteral("I Agree"));
    EnableDlgItem(IDC_BACK, true);
    GetDlgItem(IDC_FOLDER)->hide();
    GetDlgItem(IDC_BROWSE)->hide();
    GetDlgItem(IDC_LICENCE)->show();
    FocusDefaultButtonInsteadOfOthers();
    update();
}

void CSetupDlg::ShowFolderPage()
{
    // OnNext reaches this page from page 2, where Back was already enabled, so this method leaves
    // Back as it is.
    m_nPage = 3;
    m_strHeader = QStringLiteral("Please select the installation folder.");
    SetDlgItemText(IDOK, QStringLiteral("Finished"));
    GetDlgItem(IDC_FOLDER)->show();
    GetDlgItem(IDC_BROWSE)->show();
    GetDlgItem(IDC_LICENCE)->hide();
    FocusDefaultButtonInsteadOfOthers();
    update();
}

void CSetupDlg::OnOK()
{
    // Pressing OK moves the wizard a page forward instead of ending the dialog. The dialog ends
    // with OK only through Install's EndDialog.
    OnNext();
}

void CSetupDlg::OnNext()
{
    // Before OnInitDialog, m_nPage is 0, so the default case does nothing.
    switch (m_nPage) {
    case 1:
        ShowLicencePage();
        break;
    case 2:
        ShowFolderPage();
        break;
    case 3:
        Install();
        break;
    default:
        break;
    }
}

void CSetupDlg::OnBack()
{
    // On page 1 Back is disabled, and a call here does nothing.
    if (m_nPage == 3)
        ShowLicencePage();
    else if (m_nPage == 2)
        ShowWelcomePage();
}

void CSetupDlg::OnBrowse()
{
    const auto chosen = ChooseFolder(this, QStringLiteral("Select a Directory"), QDir::homePath());
    // A cancelled chooser or an empty path leaves m_strInstallFolder unchanged.
    if (chosen && !chosen->isEmpty()) {
        m_strInstallFolder = *chosen;
        // The product always gets a folder of its own inside the one picked.
        const QString productFolder = QLatin1Char('/') + QLatin1String(kProductName);
        // If the user picks "/opt", the folder becomes "/opt/" followed by kProductName. A pick
        // that already ends in that name, in any letter case, gets nothing added.
        if (!m_strInstallFolder.endsWith(productFolder, Qt::CaseInsensitive))
            m_strInstallFolder += productFolder;
        m_strInstallFolder = CollapseSeparators(m_strInstallFolder);
    }
    // Also after a cancel: the box shows the folder the wizard holds.
    UpdateData(false);
}

void CSetupDlg::paintEvent(QPaintEvent* event)
{
    // The base dialog paints first, and the header band is drawn over it. Only page 1 gets the
    // second line of header text.
    CDialog::paintEvent(event);
    QPainter painter(this);
    PaintHeaderBand(painter, *this, m_strHeader,
                    m_nPage == 1 ? QStringLiteral("Click 'Next' to continue.") : QString());
}

// --- Installing. ---

bool CSetupDlg::IsRefusedFolder(const QString& folder) const
{
    // Folder names compare ignoring case, so no spelling of these gets through.
    const auto same = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    // Install passes a folder it has already cleaned, and the program-files folder is cleaned here
    // too, so a trailing separator on either side does not slip past the comparison. An empty or
    // relative path is refused before any folder is made.
    return folder.isEmpty() || !QDir::isAbsolutePath(folder) || same(folder, QStringLiteral("/")) ||
           same(folder, QDir::cleanPath(ProgramFilesDir(m_system)));
}

bool CSetupDlg::CopyUninstaller(const QString& source, const QString& target)
{
    // The uninstaller stays after an uninstall, so the folder made for it is not recorded.
    InstallRecord notKept;
    // The parent folder is made with a record that is thrown away. CopyFileReplacing then writes
    // over an uninstaller already there, after its attributes are cleared.
    if (!CreateFolderPath(QFileInfo(target).absolutePath(), notKept))
        return false;
    ClearFileAttributes(target);
    return CopyFileReplacing(source, target, kProgramPermissions);
}

void CSetupDlg::CopyGuide(const QString& source, const QString& target, InstallRecord& record)
{
    // Only plain files are listed, in name order, so subfolders of the guide are not copied. If
    // the list is empty, the target folder is never created. A page that fails to copy is skipped
    // and not recorded.
    const QStringList pages = QDir(source).entryList(QDir::Files, QDir::Name);
    if (pages.isEmpty() || !CreateFolderPath(target, record))
        return;
    for (const QString& page : pages) {
        const QString copy = target + QLatin1Char('/') + page;
        if (CopyFileReplacing(source + QLatin1Char('/') + page, copy, kDataPermissions))
            record.AddFile(copy);
    }
}

void CSetupDlg::Install()
{
    UpdateData(true);
    // repaint() paints at once, because the copies that follow keep the event loop busy until the
    // dialog closes.
    repaint();

    const QString typed = m_strInstallFolder;
    // Empty text stays empty so that IsRefusedFolder refuses it as no folder at all. Any other
    // text is cleaned first: "/opt//Karvola/" becomes "/opt/Karvola".
    const QString clean = typed.isEmpty() ? typed : QDir::cleanPath(typed);
    InstallRecord record;
    if (IsRefusedFolder(clean) || !CreateFolderPath(clean, record)) {
        // CreateFolderPath may have made some parent folders before failing, so those are saved to
        // the record too.
        record.SaveMerged();  // folders made before a failure stay, and so does their record
        ShowMessage(this, kFolderRefused);
        return;
    }
    // The cleaned folder replaces the typed text, both in the member and in the box.
    m_strInstallFolder = clean;
    UpdateData(false);
    const QString folder = clean + QLatin1Char('/');

    m_strHeader = QStringLiteral("Please wait while installation completes...");
    repaint();

    // The path is stored as the file system's bytes, not as display text.
    WriteSettingString(Setting::InstallPath, QFile::encodeName(clean).toStdString());

    const QString source = m_strSourceFolder + QLatin1Char('/');
    const QString program = folder + QLatin1String(kProgramFileName);
    // If the copy fails but a program file is already at the target, the install goes on. That
    // file is not recorded, because this install did not write it.
    if (CopyFileReplacing(source + QLatin1String(kProgramFileName), program, kProgramPermissions)) {
        record.AddFile(program);
    } else if (!QFileInfo::exists(program)) {
        record.SaveMerged();
        ShowMessage(this, kCopyFailed);
        return;
    }
    const QString icon = folder + QLatin1String(kIconFileName);
    // The resources must be registered before the ":/" path below can be read. A failed icon copy
    // is ignored, and the shortcuts still name the icon's path.
    InitInstallerResources();
    if (CopyFileReplacing(QStringLiteral(":/install/icon256.png"), icon, kDataPermissions))
        record.AddFile(icon);

    // The uninstaller goes to the system folder, not the install folder. A failed copy only warns,
    // and only when no uninstaller is there already; the install then goes on.
    const QString uninstaller = WindowsFolder(m_system) + QLatin1Char('/') + QLatin1String(kUninstallerFileName);
    if (!CopyUninstaller(source + QLatin1String(kUninstallerFileName), uninstaller) && !QFileInfo::exists(uninstaller))
        ShowMessage(this, kUninstallerCopyFailed);

    CopyGuide(source + QLatin1String(kGuideFolderName), folder + QLatin1String(kGuideFolderName), record);
    const QString help = QString::fromStdString(HelpPageAddress(clean));
    const QString categories = QStringLiteral("Utility;");
    CreateProgramsShortcut(uninstaller, QLatin1String(kUninstallLink),
                           QStringLiteral("Remove Karvola from this computer; your vaults stay"), icon, record,
                           QStringLiteral("Uninstall Karvola"), categories);
    CreateProgramsShortcut(help, QLatin1String(kHelpLink), QStringLiteral("Read the Karvola user guide"), icon, record,
                           QStringLiteral("Karvola Help"), QStringLiteral("Utility;Documentation;"));
    const QString programComment = QStringLiteral("Keep your passwords in an encrypted vault");
    CreateProgramsShortcut(program, QLatin1String(kProgramLink), programComment, icon, record, {}, categories);
    CreateProgramsSubmenu(icon, record);
    CreateDesktopShortcut(program, QLatin1String(kDesktopLink), programComment, icon, record, {}, categories);

    // The record is saved once, after every item has been added. The failure paths above save it
    // before they return, so no path out of Install after the record exists leaves it unsaved.
    RegisterUninstaller(uninstaller, QLatin1String(kProductName));
    record.SaveMerged();

    // A missing launcher counts as a failed launch. The message does not stop the dialog from
    // closing below.
    if (!m_launchProgram || !m_launchProgram(program))
        ShowMessage(this, kLaunchFailed);
    // The help page opens only when an opener was set.
    if (m_openHelpPage)
        m_openHelpPage(help.toStdString());
    EndDialog(IDOK);
}
