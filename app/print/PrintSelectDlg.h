#pragma once

#include "ui/Dialog.h"

// Asks what to print (the selected entry, every entry, or entries chosen from a list) and
// which columns. The three choices are buttons of their own: a choice holds 0 when it is
// taken; read back from an unchecked button it holds -1.
class CPrintSelectDlg : public CDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 196;
    static constexpr int IDC_PRINT_CURRENT = 1039;
    static constexpr int IDC_PRINT_ALL = 1040;
    static constexpr int IDC_PRINT_CHOSEN = 1041;
    static constexpr int IDC_DESCRIPTION = 1042;
    static constexpr int IDC_USERNAME = 1043;
    static constexpr int IDC_PASSWORD = 1044;
    static constexpr int IDC_WEB_SITE = 1045;
    static constexpr int IDC_CATEGORY = 1046;
    static constexpr int IDC_PRINT_DATABASE_PASSWORD = 1054;

    explicit CPrintSelectDlg(QWidget* parent = nullptr);

    int m_nPrintCurrent = 1;
    int m_nPrintChosen = 1;
    int m_nPrintAll = 0;
    int m_bDescription = 1;
    int m_bUsername = 1;
    int m_bPassword = 1;
    int m_bWebSite = 1;
    int m_bCategory = 1;
    // Printing the vault password on every page is the user's deliberate choice.
    int m_bPrintDatabasePassword = 0;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // Members to controls (false) or controls to members (true).
    void UpdateData(bool save);
    void OnChoice(int id);
};
