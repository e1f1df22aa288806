/*
 * Builds and runs the expired-password notice. The constructor lays the instructions, a tick box
 * and OK out in one column; OnInitDialog clears the box each time the dialog opens, and OnOK
 * stores the setting only when the box is ticked.
 */
#include "app/dialogs/ExpiredPasswordDlg.h"

#include "core/SettingsTable.h"
#include "ui/DialogUnits.h"

#include <QCheckBox>
#include <QPushButton>

CExpiredPasswordDlg::CExpiredPasswordDlg(QWidget* parent) : CDialog(IDD, parent)
{
    setWindowTitle(QStringLiteral("Karvola - Expired Passwords"));
    // The minimum size is given in dialog units and converted with the base units, so it follows
    // the dialog's font.
    setMinimumSize(DialogUnitsToPixels(QSize(292, 145), BaseUnits()));

    DialogColumn column(*this);
    for (const char* line : {
             "Warning some of your passwords have expired.",
             "Expired passwords have a red X on their icon.",
             "You should",
             "1. Select an expired password entry.",
             "2. Select 'Edit Selected Entry' from the 'Edit' menu.",
             "3. Generate or type in a new password.",
             "4. Click the 'Save' button.",
             "5. Your new password is now displayed.",
             "6. Your old password is also displayed allowing you to logon and update your password.",
         }) {
        column.AddText(QString::fromLatin1(line));
    }
    column.AddStretch();
    column.AddWidget(AddCheckBox(IDC_DONT_SHOW_AGAIN, QStringLiteral("Do not &show this dialog again")));
    column.AddButtons({AddPushButton(IDOK, QStringLiteral("OK"))});
}

CExpiredPasswordDlg::~CExpiredPasswordDlg() = default;

bool CExpiredPasswordDlg::OnInitDialog()
{
    // Clears both the member and the box, so a tick left from an earlier showing never carries
    // over.
    m_bDontShowAgain = 0;
    CheckDlgButton(IDC_DONT_SHOW_AGAIN, false);
    return CDialog::OnInitDialog();
}

void CExpiredPasswordDlg::OnOK()
{
    m_bDontShowAgain = IsDlgButtonChecked(IDC_DONT_SHOW_AGAIN) ? 1 : 0;
    // Only a tick writes; an unticked OK leaves any stored "DontShowExpireDlg" value as it was.
    if (m_bDontShowAgain)
        WriteSettingDword(Setting::DontShowExpireDlg, 1);
    EndDialog(IDOK);
}
