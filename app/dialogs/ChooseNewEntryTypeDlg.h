#pragma once

#include "ui/Dialog.h"

// Asks which kind of entry to create: a logon entry (user name and password) or a credit
// card entry. On IDOK exactly one of the two flags is 1.
class CChooseNewEntryTypeDlg : public CDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 208;
    static constexpr int IDC_LOGON_ENTRY = 1115;
    static constexpr int IDC_CARD_ENTRY = 1116;

    explicit CChooseNewEntryTypeDlg(QWidget* parent = nullptr);

    int m_bLogonEntry = 0;
    int m_bCardEntry = 0;

protected:
    bool OnInitDialog() override;

private:
    void OnLogonEntry();
    void OnCardEntry();
};
