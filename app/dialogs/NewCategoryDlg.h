#pragma once

#include "ui/Dialog.h"

#include <string>

// Asks for the name of a new category, or a new name for the category m_strOldName. Returns
// the name only; the caller decides what changes in the vault.
class CNewCategoryDlg : public CDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 136;
    static constexpr int IDC_NAME = 1026;

    explicit CNewCategoryDlg(QWidget* parent = nullptr);

    // The category name, Windows-1252 bytes.
    std::string m_strName;
    // The current name of the category to rename; empty for a new category.
    std::string m_strOldName;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};
