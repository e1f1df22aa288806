#pragma once

#include "core/VaultFile.h"
#include "core/VaultKey.h"
#include "ui/Dialog.h"

#include <functional>
#include <memory>
#include <string>

// Writes a copy of the open vault file to a file of the user's choice. The copy is a vault
// encrypted with the same password whose "OriginalPath" field holds the vault's path, so that
// a restore can put it back where it came from.
class CBackupDlg : public CDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 154;
    static constexpr int IDC_BACKUP_PATH = 1032;
    static constexpr int IDC_BROWSE = 1001;

    explicit CBackupDlg(QWidget* parent = nullptr);
    ~CBackupDlg() override;

    // The file name the chooser offers, without extension (file system bytes).
    std::string m_strSuggestedName;
    // Where the backup goes (file system bytes).
    std::string m_strBackupPath;
    // The open vault's password (Windows-1252 bytes).
    std::string m_strVaultPassword;
    // The open vault's path (file system bytes).
    std::string m_strVaultPath;
    // Reads the open vault as its file is now; when it no longer opens with the password the
    // dialog closes with IDCANCEL for the caller to say why. Unset, the dialog reads the file
    // at m_strVaultPath itself.
    std::function<VaultRead(std::string& text)> m_readVault;
    // The open vault's key when it is format 2, set by the caller: the backup is read and
    // written with it (a new nonce), so no key is derived.
    std::unique_ptr<VaultKey> m_pVaultKey;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnBrowse();
};
