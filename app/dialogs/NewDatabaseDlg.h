#pragma once

#include "core/VaultKey.h"
#include "ui/Dialog.h"

#include <memory>

#include <QString>

#include <string>

// Creates a new vault file: asks for its path and password (twice), then writes a new vault,
// with or without the three default categories, before it closes. On IDOK the file exists at
// m_strPath, encrypted with m_strPassword.
class CStrengthMeter;

class CNewDatabaseDlg : public CDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 134;
    static constexpr int IDC_PATH = 1005;
    static constexpr int IDC_BROWSE = 1007;
    static constexpr int IDC_PASSWORD = 1008;
    static constexpr int IDC_PASSWORD_AGAIN = 1009;
    static constexpr int IDC_DEFAULT_CATEGORIES = 1117;
    static constexpr int IDC_STRENGTH_METER = 33250;

    explicit CNewDatabaseDlg(QWidget* parent = nullptr);
    ~CNewDatabaseDlg() override;

    // Path of the new vault file, as the file system names it.
    std::string m_strPath;
    // The password and its repetition, Windows-1252 bytes.
    std::string m_strPassword;
    std::string m_strPasswordAgain;
    // 1: the new vault starts with the default categories.
    int m_bDefaultCategories = 0;
    // On IDOK, for a format-2 vault (the default; the setting VaultFormat "legacy" asks for the
    // legacy format): the key it was written with, so the caller's read of it derives none.
    std::unique_ptr<VaultKey> m_pVaultKey;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnBrowse();
    bool BoxesToMembers();
    void MembersToBoxes();
    // Whether the vault may be written at m_strPath: a file there that the save chooser has
    // not already offered to replace is only replaced when the user says so.
    bool MayReplaceExistingFile();

    CStrengthMeter* m_pStrengthMeter = nullptr;
    // The path the save chooser last gave (it asked before an existing file was chosen).
    QString m_strChosenPath;
};
