/*
 * Turns a backup vault back into a vault file. BoxesToMembers and MembersToBoxes move the paths
 * and password between the boxes and the members, and each handler stops when reading the boxes
 * fails. OnOK reads the backup with the password, builds the restored text, and writes it in the
 * backup's format with the key left by the read, under the file's lock. It then records the path
 * as LastDataPath. Every plain copy of the vault text is wiped as soon as it is no longer needed.
 */
#include "app/dialogs/RestoreDlg.h"

#include "app/dialogs/VaultFileChooser.h"
#include "core/SecureWipe.h"
#include "core/SettingsTable.h"
#include "core/VaultEdits.h"
#include "core/VaultFile.h"
#include "core/VaultFileGuard.h"
#include "core/VaultText.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"
#include "ui/VaultFieldReader.h"
#include "ui/WaitCursor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The "OriginalPath" of the backup at path, when the password opens it.
std::optional<std::string> ReadOriginalPath(const std::string& path, const std::string& password)
{
    std::string text;
    std::unique_ptr<VaultKey> key;
    std::optional<std::string> originalPath;
    // A failed read gives no path; the text is wiped on both outcomes before returning, and the
    // key is dropped.
    if (ReadVaultFile(path, password, text, key).IsRead())
        originalPath = BackupOriginalPath(text);
    SecureWipe(text);
    return originalPath;
}

}  // namespace

CRestoreDlg::CRestoreDlg(QWidget* parent) : CDialog(IDD, parent)
{
    setWindowTitle(QStringLiteral("Karvola - Restore"));

    QLabel* backupLabel = AddLabel(QStringLiteral("Select database to &restore"));
    QLineEdit* backupPath = AddEdit(IDC_BACKUP_PATH);
    QPushButton* browseBackup = AddPushButton(IDC_BROWSE_BACKUP, QStringLiteral("&Browse"));
    QLabel* restoreLabel = AddLabel(QStringLiteral("Select &location to save restored database"));
    QLineEdit* restorePath = AddEdit(IDC_RESTORE_PATH);
    QPushButton* readLocation = AddPushButton(IDC_READ_LOCATION, QStringLiteral("Read location from &database"));
    QPushButton* browseRestore = AddPushButton(IDC_BROWSE_RESTORE, QStringLiteral("Br&owse"));
    QLabel* passwordLabel = AddLabel(QStringLiteral("Enter the &password for this database"));
    QLineEdit* password = AddEdit(IDC_PASSWORD, true);
    QPushButton* restore = AddPushButton(IDOK, QStringLiteral("Restore"));
    QPushButton* cancel = AddPushButton(IDCANCEL, QStringLiteral("Cancel"));
    // Buddies let each label's & mnemonic move focus to its box.
    backupLabel->setBuddy(backupPath);
    restoreLabel->setBuddy(restorePath);
    passwordLabel->setBuddy(password);

    // Positions are in dialog units mapped to pixels, in a dialog of 292 by 132 units.
    backupLabel->setGeometry(MapDialogRect(QRect(7, 7, 222, 8)));
    backupPath->setGeometry(MapDialogRect(QRect(7, 18, 222, 14)));
    browseBackup->setGeometry(MapDialogRect(QRect(235, 18, 50, 14)));
    restoreLabel->setGeometry(MapDialogRect(QRect(7, 40, 222, 8)));
    restorePath->setGeometry(MapDialogRect(QRect(7, 51, 222, 14)));
    readLocation->setGeometry(MapDialogRect(QRect(7, 69, 120, 14)));
    browseRestore->setGeometry(MapDialogRect(QRect(235, 51, 50, 14)));
    passwordLabel->setGeometry(MapDialogRect(QRect(7, 89, 222, 8)));
    password->setGeometry(MapDialogRect(QRect(7, 100, 120, 14)));
    restore->setGeometry(MapDialogRect(QRect(181, 111, 50, 14)));
    cancel->setGeometry(MapDialogRect(QRect(235, 111, 50, 14)));
    SetDialogSizeDu(292, 132);

    // Restore and Cancel carry IDOK and IDCANCEL and get no connection here.
    connect(browseBackup, &QPushButton::clicked, this, [this] { OnBrowseBackup(); });
    connect(browseRestore, &QPushButton::clicked, this, [this] { OnBrowseRestore(); });
    connect(readLocation, &QPushButton::clicked, this, [this] { OnReadLocation(); });
}

CRestoreDlg::~CRestoreDlg()
{
    // The password typed or read stays in the member until here, so it is wiped when the dialog
    // dies.
    SecureWipe(m_strPassword);
}

bool CRestoreDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // By default a restore replaces the open vault's file.
    if (!m_strCurrentVaultPath.empty())
        m_strRestorePath = m_strCurrentVaultPath;
    // What the caller put in the members reaches the boxes here; a caller's restore path survives
    // only when no vault is open.
    MembersToBoxes();
    return true;
}

bool CRestoreDlg::BoxesToMembers()
{
    m_strBackupPath = ToFileSystem(GetDlgItemText(IDC_BACKUP_PATH));
    m_strRestorePath = ToFileSystem(GetDlgItemText(IDC_RESTORE_PATH));
    // Any password: the core gives the backup's format the bytes it needs.
    VaultFieldReader reader(*this, VaultTextEncoding::Utf8);
    reader.ReadVaultPassword(IDC_PASSWORD, QStringLiteral("the password box"), m_strPassword);
    // A false result makes every caller return before any file is touched.
    return reader.Finish();
}

void CRestoreDlg::MembersToBoxes()
{
    SetDlgItemText(IDC_BACKUP_PATH, FromFileSystem(m_strBackupPath));
    SetDlgItemText(IDC_RESTORE_PATH, FromFileSystem(m_strRestorePath));
    SetDlgItemText(IDC_PASSWORD, VaultPasswordText(m_strPassword));
}

void CRestoreDlg::OnBrowseBackup()
{
    // A password typed before Browse counts.
    if (!BoxesToMembers())
        return;
    // Cancelling the chooser keeps the members just read from the boxes.
    const std::optional<QString> chosen = ChooseVaultFileToOpen(this, QString());
    if (!chosen)
        return;
    m_strBackupPath = ToFileSystem(*chosen);
    // With no vault open the backup may tell where it came from; a file that cannot be read
    // simply tells nothing.
    if (m_strCurrentVaultPath.empty() && !m_strPassword.empty()) {
        if (std::optional<std::string> originalPath = ReadOriginalPath(m_strBackupPath, m_strPassword))
            m_strRestorePath = std::move(*originalPath);
    }
    // The boxes are rewritten so the chosen backup, and any location found in it, appear.
    MembersToBoxes();
}

void CRestoreDlg::OnBrowseRestore()
{
    const std::optional<QString> chosen = ChooseVaultFileToSave(this, QString());
    if (!chosen)
        return;
    m_strRestorePath = ToFileSystem(*chosen);
    // Only this box changes, because the members were not read from the other boxes first.
    SetDlgItemText(IDC_RESTORE_PATH, *chosen);
}

void CRestoreDlg::OnReadLocation()
{
    if (!BoxesToMembers())
        return;
    // The path is checked before the password, so with both missing only the path message shows.
    if (m_strBackupPath.empty()) {
        ShowMessage(this, QStringLiteral("Please enter the location of the backed up database first."));
        return;
    }
    if (m_strPassword.empty()) {
        ShowMessage(this, QStringLiteral("Please enter the password of the backed up database first."));
        return;
    }

    CWaitCursor wait;
    std::optional<std::string> originalPath = ReadOriginalPath(m_strBackupPath, m_strPassword);
    // Any empty result from ReadOriginalPath gets the read-failure message, and the restore path
    // is left as it was.
    if (!originalPath) {
        ShowMessage(this, QStringLiteral("Error, failed to read database... ") + FromFileSystem(m_strBackupPath));
        return;
    }
    m_strRestorePath = std::move(*originalPath);
    MembersToBoxes();
}

void CRestoreDlg::OnOK()
{
    if (!BoxesToMembers())
        return;
    // The checks run in order: a backup is named, it exists, and the restore path's folder can be
    // made. Any failure leaves the dialog open.
    if (m_strBackupPath.empty()) {
        ShowMessage(this, QStringLiteral("Error, you must enter a file to restore from."));
        return;
    }
    if (!FileExists(m_strBackupPath)) {
        ShowMessage(this,
                    QStringLiteral("Error, ") + FromFileSystem(m_strBackupPath) + QStringLiteral(" does not exist."));
        return;
    }
    if (!MakeFolderOfPath(m_strRestorePath)) {
        ShowMessage(this, QStringLiteral("Error, failed to retsore file please try again or select another "
                                         "location to save the restored database."));
        return;
    }

    CWaitCursor wait;
    std::string text;
    // The restored vault is written in the backup's format (found by its first bytes).
    m_pVaultKey.reset();
    const VaultRead read = ReadVaultFile(m_strBackupPath, m_strPassword, text, m_pVaultKey);
    if (!read.IsRead()) {
        SecureWipe(text);
        ShowMessage(this, QStringLiteral("Error, failed to read database... ") + FromFileSystem(m_strBackupPath));
        return;
    }
    // A restored vault is no backup: it keeps the element, with no path in it.
    std::string restored = MakeRestoredText(text);
    // The backup's text is wiped as soon as the restored copy exists.
    SecureWipe(text);
    bool saved = false;
    {
        // The restored vault replaces the file under the lock every writer of it takes.
        const VaultFileLock lock(m_strRestorePath, VaultFileLock::kPatience);
        // A lock still busy after its wait counts as a failed write; the braces release the lock
        // right after writing.
        saved =
            !lock.Busy() && WriteVaultFile(m_strRestorePath, m_strPassword, restored, read.format, m_pVaultKey).IsOk();
    }
    // The restored text is wiped whether or not the write succeeded.
    SecureWipe(restored);
    if (!saved) {
        ShowMessage(this, QStringLiteral("Error, failed to restore database... ") + FromFileSystem(m_strRestorePath));
        return;
    }
    // LastDataPath changes only after a successful write.
    WriteSettingString(Setting::LastDataPath, m_strRestorePath);
    ShowMessage(this, QStringLiteral("Restored database OK... "));
    // m_strPassword and m_pVaultKey stay set for the caller.
    EndDialog(IDOK);
}
