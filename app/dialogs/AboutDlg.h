#pragma once

#include "ui/Dialog.h"

// The About box: the product picture, the version, and OK.
class CAboutDlg : public CDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 100;
    // Where the product picture (70 by 50 pixels) lives among the program's resources.

    explicit CAboutDlg(QWidget* parent = nullptr);
};
