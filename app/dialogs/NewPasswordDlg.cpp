/*
 * Builds a dialog that asks for a vault's current password and a new one typed twice, then re-keys
 * the vault file named by m_strVaultPath. OnOK reads the boxes and checks the new passwords. Under
 * a VaultFileLock it then reads the vault with the current password and writes the same text back
 * under the new one, keeping the vault's format. Three flags record how far that work got, and the
 * message shown is chosen only after the lock and the wait cursor are released. On IDOK,
 * m_pVaultKey carries a format-2 vault's new key out to the caller.
 */
#include "app/dialogs/NewPasswordDlg.h"

#include "app/StrengthMeter.h"
#include "app/VaultFileMessages.h"
#include "core/PasswordStrength.h"
#include "core/SecureWipe.h"
#include "core/VaultFile.h"
#include "core/VaultFileGuard.h"
#include "core/VaultText.h"
#include "ui/MessageBox.h"
#include "ui/VaultFieldReader.h"
#include "ui/WaitCursor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CNewPasswordDlg::CNewPasswordDlg(QWidget* parent) : CDialog(IDD, parent)
{
    setWindowTitle(QStringLiteral("Karvola - Change Database Password"));

    QLineEdit* oldPassword = AddEdit(IDC_OLD_PASSWORD, true);
    QLineEdit* newPassword = AddEdit(IDC_NEW_PASSWORD, true);
    QLineEdit* newPasswordAgain = AddEdit(IDC_NEW_PASSWORD_AGAIN, true);
    QPushButton* save = AddPushButton(IDOK, QStringLiteral("&Save"));
    QPushButton* cancel = AddPushButton(IDCANCEL, QStringLiteral("Cancel"));
    QLabel* oldLabel = AddLabel(QStringLiteral("Enter &current password"));
    QLabel* newLabel = AddLabel(QStringLiteral("Enter &new password"));
    QLabel* againLabel = AddLabel(QStringLiteral("Re&peat new password"));
    oldLabel->setBuddy(oldPassword);
    newLabel->setBuddy(newPassword);
    againLabel->setBuddy(newPasswordAgain);
    setTabOrder(oldPassword, newPassword);
    setTabOrder(newPassword, newPasswordAgain);
    setTabOrder(newPasswordAgain, save);
    setTabOrder(save, cancel);

    auto* column = new QVBoxLayout(this);
    column->addWidget(oldLabel);
    column->addWidget(oldPassword);
    column->addWidget(newLabel);
    column->addWidget(newPassword);
    // The meter rates the new password with the vault's file name counted as weak.
    m_pStrengthMeter = new CStrengthMeter(this);
    RegisterControl(IDC_STRENGTH_METER, m_pStrengthMeter);
    column->addWidget(m_pStrengthMeter);
    // Captures this and reads m_strVaultPath at each rating, so a path the caller sets after
    // construction is still used.
    m_pStrengthMeter->Watch(newPassword, [this] { return VaultPasswordWeakWords(m_strVaultPath); });
    column->addWidget(againLabel);
    column->addWidget(newPasswordAgain);
    column->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    column->addLayout(buttons);

    // Size in dialog units, 242 by 102, mapped to pixels for the dialog's font.
    resize(MapDialogRect(QRect(0, 0, 242, 102)).size());
}

CNewPasswordDlg::~CNewPasswordDlg()
{
    // All three copies are wiped when the dialog is destroyed, whichever way it ended.
    SecureWipe(m_strOldPassword);
    SecureWipe(m_strNewPassword);
    SecureWipe(m_strNewPasswordAgain);
}

bool CNewPasswordDlg::BoxesToMembers()
{
    // The new password must be one the vault can hold: a legacy vault's Windows-1252.
    VaultFieldReader reader(*this, IsFormat2Path(m_strVaultPath) ? VaultTextEncoding::Utf8 : VaultTextEncoding::Cp1252);
    reader.ReadVaultPassword(IDC_OLD_PASSWORD, QStringLiteral("the current password box"), m_strOldPassword);
    reader.ReadVaultPassword(IDC_NEW_PASSWORD, QStringLiteral("the new password box"), m_strNewPassword);
    reader.ReadVaultPassword(IDC_NEW_PASSWORD_AGAIN, QStringLiteral("the repeat new password box"),
                             m_strNewPasswordAgain);
    return reader.Finish();
}

void CNewPasswordDlg::OnOK()
{
    if (!BoxesToMembers())
        return;
    if (m_strNewPassword != m_strNewPasswordAgain) {
        ShowMessage(this, QStringLiteral("Error, new passwords do not match. Please try again."));
        return;
    }
    if (m_strNewPassword.empty()) {
        ShowMessage(this, QStringLiteral("Error, passwords cannot be empty"));
        return;
    }
    // Runs only after the two new copies agree and are non-empty.
    if (!AcceptVaultPassword(this, m_strNewPassword, m_strVaultPath))
        return;

    // All three start false and are set only inside the locked block; together they decide which
    // message is shown below.
    bool locked = false;
    bool readable = false;
    bool saved = false;
    {
        CWaitCursor wait;
        // Read and re-keyed under the lock every writer of the file takes, so no change made
        // meanwhile by another program is written over.
        const VaultFileLock lock(m_strVaultPath, VaultFileLock::kPatience);
        // A busy lock skips the read, which leaves readable and saved false.
        locked = !lock.Busy();
        std::string text;
        std::unique_ptr<VaultKey> oldKey;
        // A wrong password, a changed or a damaged file: the file stays as it is.
        const VaultRead read = locked ? ReadVaultFile(m_strVaultPath, m_strOldPassword, text, oldKey) : VaultRead{};
        // readable also requires the lock, so the default VaultRead from a skipped read never
        // counts as read.
        readable = locked && read.IsRead();
        if (readable) {
            // The vault keeps its format; a format-2 vault gets a new salt, with figures no
            // weaker than it had.
            if (read.format == VaultFormat::Format2)
                m_pVaultKey =
                    NewVaultKey(m_strNewPassword, StrongerKdfFigures(oldKey->Figures(), ConfiguredKdfFigures()));
            // A legacy vault is written without a key; a format-2 vault is written only when
            // NewVaultKey returned one, otherwise saved stays false.
            if (read.format == VaultFormat::Legacy || m_pVaultKey)
                saved = WriteVaultFile(m_strVaultPath, m_strNewPassword, text, read.format, m_pVaultKey).IsOk();
        }
        // The decrypted text is wiped on every way out of the block, whether or not it was
        // written.
        SecureWipe(text);
    }
    // Checked in the order the work went (lock, then read, then write), so the first step that
    // failed picks the message.
    if (!locked) {
        ShowMessage(this, VaultFileBusyMessage());
        return;
    }
    if (!readable) {
        ShowMessage(this, QStringLiteral("Error, database password incorrect, please try again."));
        return;
    }
    if (!saved) {
        // Dropped so that a key for a password that was never written cannot reach the caller.
        m_pVaultKey.reset();
        ShowMessage(this, QStringLiteral("Error saving new password."));
        return;
    }
    ShowMessage(this, QStringLiteral("New password saved OK"));
    // Reached only after a good write, so m_strNewPassword is now the vault's password.
    EndDialog(IDOK);
}
