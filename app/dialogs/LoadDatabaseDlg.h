#pragma once

#include "ui/Dialog.h"

#include <string>

// Asks which vault file to open and its password, or creates a new vault on the spot
// ("Create new"). It opens nothing itself: on IDOK the caller reads m_strPath and
// m_strPassword and decrypts the file.
class CLoadDatabaseDlg : public CDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 130;
    static constexpr int IDC_PATH = 1000;
    static constexpr int IDC_BROWSE = 1001;
    static constexpr int IDC_CREATE_NEW = 1002;
    static constexpr int IDC_PASSWORD = 1004;
    // The active keyboard layout, shown while the password holds characters beyond ASCII.
    static constexpr int IDC_KEYBOARD_LAYOUT = 1090;

    explicit CLoadDatabaseDlg(QWidget* parent = nullptr);
    ~CLoadDatabaseDlg() override;

    // Path of the vault file, as the file system names it.
    std::string m_strPath;
    // The vault password, Windows-1252 bytes.
    std::string m_strPassword;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnBrowse();
    void OnCreateNew();
    // Boxes to members; false (after saying why) when a box holds text that cannot be stored.
    bool BoxesToMembers();
    void MembersToBoxes();
};
