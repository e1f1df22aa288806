/*
 * Asks for a category name. When m_strOldName is set, the dialog becomes a rename and the box
 * starts with the old name. OK accepts only a non-empty name that holds no vault markup.
 */
#include "app/dialogs/NewCategoryDlg.h"

#include "app/dialogs/EditorSupport.h"
#include "ui/MessageBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CNewCategoryDlg::CNewCategoryDlg(QWidget* parent) : CDialog(IDD, parent)
{
    setWindowTitle(QStringLiteral("Karvola - Enter New Category"));

    QLabel* prompt = AddLabel(QStringLiteral("Enter new category &name"));
    QLineEdit* name = AddEdit(IDC_NAME);
    QLabel* example = AddLabel(QStringLiteral("(eg. 'Email accounts')"));
    QPushButton* ok = AddPushButton(IDOK, QStringLiteral("OK"));
    QPushButton* cancel = AddPushButton(IDCANCEL, QStringLiteral("Cancel"));
    prompt->setBuddy(name);

    // Positions are in dialog units: the box sits under its label, and OK and Cancel stand in a
    // column at the right.
    prompt->setGeometry(MapDialogRect(QRect(7, 7, 170, 8)));
    name->setGeometry(MapDialogRect(QRect(7, 18, 174, 14)));
    example->setGeometry(MapDialogRect(QRect(7, 36, 170, 8)));
    ok->setGeometry(MapDialogRect(QRect(188, 7, 50, 14)));
    cancel->setGeometry(MapDialogRect(QRect(188, 24, 50, 14)));
    SetDialogSizeDu(245, 65);
}

bool CNewCategoryDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // A non-empty m_strOldName replaces any m_strName the caller set.
    if (!m_strOldName.empty()) {
        setWindowTitle(QStringLiteral("Karvola - Edit Category"));
        m_strName = m_strOldName;
    }
    SetDlgItemVaultText(IDC_NAME, m_strName);
    return true;
}

void CNewCategoryDlg::OnOK()
{
    // Returns without closing when the box's text cannot be read as vault text.
    if (!GetDlgItemVaultText(IDC_NAME, QStringLiteral("the category name box"), m_strName))
        return;
    if (m_strName.empty()) {
        ShowMessage(this, QStringLiteral("Error you must enter a name."));
        return;
    }
    // A name holding the vault's own tags would break the category record it goes into.
    if (RefuseVaultMarkup(this, m_strName, QStringLiteral("the category name box")))
        return;
    EndDialog(IDOK);
}
