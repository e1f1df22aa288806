#pragma once

#include "core/VaultKey.h"
#include "ui/Dialog.h"

#include <memory>

#include <string>

// Gives an existing vault file a new password: reads the file with the current password and
// writes the same text back under the new one. The caller sets m_strVaultPath first; on IDOK
// the file is encrypted with m_strNewPassword.
class CStrengthMeter;

class CNewPasswordDlg : public CDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 197;
    static constexpr int IDC_OLD_PASSWORD = 1047;
    static constexpr int IDC_NEW_PASSWORD = 1048;
    static constexpr int IDC_NEW_PASSWORD_AGAIN = 1049;
    static constexpr int IDC_STRENGTH_METER = 33250;

    explicit CNewPasswordDlg(QWidget* parent = nullptr);
    ~CNewPasswordDlg() override;

    // Passwords, Windows-1252 bytes.
    std::string m_strOldPassword;
    std::string m_strNewPassword;
    std::string m_strNewPasswordAgain;
    // The vault file to re-key, as the file system names it; not shown.
    std::string m_strVaultPath;
    // On IDOK, for a format-2 vault: the key of the new password, so the caller's next read of
    // the vault derives none.
    std::unique_ptr<VaultKey> m_pVaultKey;
    CStrengthMeter* m_pStrengthMeter = nullptr;

protected:
    void OnOK() override;

private:
    bool BoxesToMembers();
};
