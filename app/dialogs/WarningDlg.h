#pragma once

#include "ui/Dialog.h"

#include <QString>

#include <string>

// A warning chosen by its caller, with a box that silences it for good: OK with the box
// ticked writes 1 to the number setting the caller names. Closing it any other way writes
// nothing.
class CWarningDlg : public CDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 201;
    static constexpr int IDC_DONT_SHOW_AGAIN = 1052;
    static constexpr int IDC_TEXT = 1053;

    explicit CWarningDlg(QWidget* parent = nullptr);
    ~CWarningDlg() override;

    // Bound to box 1052.
    int m_bDontShowAgain = 0;
    // The warning; set by the caller.
    QString m_strMessage;
    // The number setting that silences this warning; set by the caller.
    std::string m_strSettingName;
    // Shown in label 1053.
    QString m_strText;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};
