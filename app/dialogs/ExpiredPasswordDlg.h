#pragma once

#include "ui/Dialog.h"

// Tells the user that some passwords have expired and how to renew one. OK with the box
// ticked stops it for good ("DontShowExpireDlg" 1); closing it any other way writes nothing.
class CExpiredPasswordDlg : public CDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 203;
    static constexpr int IDC_DONT_SHOW_AGAIN = 1052;

    explicit CExpiredPasswordDlg(QWidget* parent = nullptr);
    ~CExpiredPasswordDlg() override;

    // Bound to box 1052; clear every time the dialog opens.
    int m_bDontShowAgain = 0;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};
