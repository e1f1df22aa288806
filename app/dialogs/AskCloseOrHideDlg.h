#pragma once

#include "ui/Dialog.h"

// Asks what closing the main window should do: hide it in the tray or end the program. OK
// stores the answer in "MinimizeOnClose" and, with the box ticked, stops asking
// ("AskCloseOrHide" 0). Closing it any other way writes nothing.
class CAskCloseOrHideDlg : public CDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 217;
    static constexpr int IDC_HIDE = 1119;   // first of the radio group: choice 0
    static constexpr int IDC_CLOSE = 1120;  // choice 1
    static constexpr int IDC_DONT_SHOW_AGAIN = 1121;

    static constexpr int kChoiceHide = 0;
    static constexpr int kChoiceClose = 1;

    explicit CAskCloseOrHideDlg(QWidget* parent = nullptr);
    ~CAskCloseOrHideDlg() override;

    // Bound to box 1121.
    int m_bDontShowAgain = 0;
    // The chosen radio button of the group starting at 1119; -1 when none is chosen.
    int m_nChoice = kChoiceHide;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};
