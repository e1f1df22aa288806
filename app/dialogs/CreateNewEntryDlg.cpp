#include "app/dialogs/CreateNewEntryDlg.h"

#include "core/SecureWipe.h"

CCreateNewEntryDlg::CCreateNewEntryDlg(QWidget* parent) : CDialog(IDD, parent)
{
    setWindowTitle(QStringLiteral("Karvola - Create New Entry"));
}

CCreateNewEntryDlg::~CCreateNewEntryDlg()
{
    SecureWipe(m_strPasswordOld);
    SecureWipe(m_strPasswordAtOpen);
    SecureWipe(m_strEditEntry);
    SecureWipe(m_strEntry);
}

bool CCreateNewEntryDlg::OnInitDialog()
{
    return CDialog::OnInitDialog();
}

void CCreateNewEntryDlg::OnOK() {}
void CCreateNewEntryDlg::OnShowPassword() {}
void CCreateNewEntryDlg::OnShowPasswordOld() {}
void CCreateNewEntryDlg::OnNeverExpires() {}
void CCreateNewEntryDlg::OnGeneratePassword() {}
bool CCreateNewEntryDlg::BoxesToMembers() { return true; }
void CCreateNewEntryDlg::MembersToBoxes() {}
