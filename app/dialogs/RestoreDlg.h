#pragma once

#include "core/VaultKey.h"
#include "ui/Dialog.h"

#include <memory>

#include <string>

// Turns a backup into a vault file again, by default in the place of the open vault. On IDOK
// the vault at m_strRestorePath is encrypted with m_strPassword and "LastDataPath" points at it.
class CRestoreDlg : public CDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 155;
    static constexpr int IDC_BACKUP_PATH = 1032;
    static constexpr int IDC_BROWSE_BACKUP = 1001;
    static constexpr int IDC_RESTORE_PATH = 1034;
    static constexpr int IDC_READ_LOCATION = 1037;
    static constexpr int IDC_BROWSE_RESTORE = 1003;
    static constexpr int IDC_PASSWORD = 1004;

    explicit CRestoreDlg(QWidget* parent = nullptr);
    ~CRestoreDlg() override;

    // The backup file to restore from (file system bytes).
    std::string m_strBackupPath;
    // The open vault's path, empty when none is open (file system bytes).
    std::string m_strCurrentVaultPath;
    // Where the restored vault goes (file system bytes).
    std::string m_strRestorePath;
    // The backup's password (Windows-1252 bytes).
    std::string m_strPassword;
    // On IDOK, for a format-2 backup: the key the restored vault was written with, so the
    // caller's read of it derives none.
    std::unique_ptr<VaultKey> m_pVaultKey;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    bool BoxesToMembers();
    void MembersToBoxes();
    void OnBrowseBackup();
    void OnBrowseRestore();
    void OnReadLocation();
};
