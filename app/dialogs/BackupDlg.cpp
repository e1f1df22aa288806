/*
 * Writes a backup of the open vault to a file the user picks. The caller fills the public members
 * before the dialog runs, and OnInitDialog shows the suggested backup path. Browse replaces that
 * path through a save chooser. OnOK reads the vault, either through the caller's reader or from
 * m_strVaultPath, turns its text into backup text that carries the vault's path, and writes it
 * with the same password, format and key. Each plaintext buffer is wiped as soon as it has been
 * used.
 */
#include "app/dialogs/BackupDlg.h"

#include "app/dialogs/EditorSupport.h"
#include "app/dialogs/VaultFileChooser.h"
#include "core/SecureWipe.h"
#include "core/VaultEdits.h"
#include "core/VaultFile.h"
#include "core/VaultText.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"
#include "ui/WaitCursor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CBackupDlg::CBackupDlg(QWidget* parent) : CDialog(IDD, parent)
{
    setWindowTitle(QStringLiteral("Karvola - Backup"));

    QLabel* label = AddLabel(QStringLiteral("Select backup &location"));
    QLineEdit* path = AddEdit(IDC_BACKUP_PATH);
    QPushButton* browse = AddPushButton(IDC_BROWSE, QStringLiteral("&Browse"));
    QPushButton* backup = AddPushButton(IDOK, QStringLiteral("Backup"));
    QPushButton* cancel = AddPushButton(IDCANCEL, QStringLiteral("Cancel"));
    label->setBuddy(path);

    label->setGeometry(MapDialogRect(QRect(7, 7, 200, 8)));
    path->setGeometry(MapDialogRect(QRect(7, 18, 200, 14)));
    browse->setGeometry(MapDialogRect(QRect(214, 18, 50, 14)));
    backup->setGeometry(MapDialogRect(QRect(160, 41, 50, 14)));
    cancel->setGeometry(MapDialogRect(QRect(214, 41, 50, 14)));
    SetDialogSizeDu(271, 62);

    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

CBackupDlg::~CBackupDlg()
{
    // The password stays in this public member for as long as the dialog lives, so it is wiped
    // here when the dialog is destroyed.
    SecureWipe(m_strVaultPassword);
}

bool CBackupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_BACKUP_PATH, FromFileSystem(m_strBackupPath));
    return true;
}

void CBackupDlg::OnBrowse()
{
    const std::optional<QString> chosen =
        ChooseVaultFileToSave(this, VaultFileName(FromFileSystem(m_strSuggestedName)));
    if (!chosen)
        return;
    m_strBackupPath = ToFileSystem(*chosen);
    SetDlgItemText(IDC_BACKUP_PATH, *chosen);
}

void CBackupDlg::OnOK()
{
    // The box is read again so that a path typed by hand is used, not only one picked with Browse.
    m_strBackupPath = ToFileSystem(GetDlgItemText(IDC_BACKUP_PATH));
    if (m_strBackupPath.empty()) {
        ShowMessage(this, QStringLiteral("Error, you must select a path to save the backup file."));
        return;
    }
    if (!MakeFolderOfPath(m_strBackupPath)) {
        ShowMessage(this, QStringLiteral("Error, failed to create file please try again or select another location."));
        return;
    }

    CWaitCursor wait;
    std::string text;
    // The backup is written in the vault's own format.
    const VaultRead read =
        m_readVault ? m_readVault(text) : ReadVaultFile(m_strVaultPath, m_strVaultPassword, text, m_pVaultKey);
    // When the caller supplied a reader, a failed read ends the dialog with IDCANCEL and no
    // message, and the caller explains. Only the dialog's own read reports a failure here.
    if (m_readVault && !read.IsRead()) {
        SecureWipe(text);
        EndDialog(IDCANCEL);
        return;
    }
    if (!read.IsRead()) {
        SecureWipe(text);
        ShowMessage(this, QStringLiteral("Error, failed to read database... ") + FromFileSystem(m_strVaultPath));
        return;
    }
    // The path goes into the text unescaped; one holding the vault's tags would be misread.
    if (RefuseVaultMarkup(this, m_strVaultPath, QStringLiteral("the database path"))) {
        SecureWipe(text);
        return;
    }
    std::string backup = MakeBackupText(text, m_strVaultPath);
    SecureWipe(text);
    // Written with the same password, the format the read found and the caller's key, if there is
    // one, so the backup opens the same way the vault does.
    const bool saved = WriteVaultFile(m_strBackupPath, m_strVaultPassword, backup, read.format, m_pVaultKey).IsOk();
    SecureWipe(backup);
    if (!saved) {
        ShowMessage(this, QStringLiteral("Error, failed to backup database... ") + FromFileSystem(m_strBackupPath));
        return;
    }
    ShowMessage(this, QStringLiteral("Backup completed OK... "));
    EndDialog(IDOK);
}
