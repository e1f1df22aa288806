/*
 * Asks whether closing the main window should hide the program or end it. The constructor lays out
 * two radio buttons in one exclusive group, the "do not show again" box and OK. OnInitDialog
 * copies the public members into these controls, and OnOK reads them back, writes the settings and
 * closes.
 */
#include "app/dialogs/AskCloseOrHideDlg.h"

#include "core/SettingsTable.h"
#include "ui/DialogUnits.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

CAskCloseOrHideDlg::CAskCloseOrHideDlg(QWidget* parent) : CDialog(IDD, parent)
{
    setWindowTitle(QStringLiteral("Karvola - Hide or Close Application"));
    setMinimumSize(DialogUnitsToPixels(QSize(256, 76), BaseUnits()));

    DialogColumn column(*this);
    column.AddText(QStringLiteral("When you close Karvola would you like to:"));
    auto* group = new QButtonGroup(this);
    for (const auto& [id, text] : {std::pair{IDC_HIDE, "&Hide it in the notification area."},
                                   std::pair{IDC_CLOSE, "&Close and exit the application."}}) {
        auto* radio = new QRadioButton(QString::fromLatin1(text), this);
        RegisterControl(id, radio);
        group->addButton(radio);
        column.AddWidget(radio);
    }
    column.AddWidget(AddCheckBox(IDC_DONT_SHOW_AGAIN, QStringLiteral("Do not &show this dialog again")));
    column.AddStretch();
    column.AddButtons({AddPushButton(IDOK, QStringLiteral("OK"))});
}

CAskCloseOrHideDlg::~CAskCloseOrHideDlg() = default;

bool CAskCloseOrHideDlg::OnInitDialog()
{
    CheckDlgButton(IDC_HIDE, m_nChoice == kChoiceHide);
    CheckDlgButton(IDC_CLOSE, m_nChoice == kChoiceClose);
    CheckDlgButton(IDC_DONT_SHOW_AGAIN, m_bDontShowAgain != 0);
    return CDialog::OnInitDialog();
}

void CAskCloseOrHideDlg::OnOK()
{
    m_bDontShowAgain = IsDlgButtonChecked(IDC_DONT_SHOW_AGAIN) ? 1 : 0;
    // Hide is tested first. With neither button checked the choice is -1, which the write below
    // stores as MinimizeOnClose 0, the same as choosing Close.
    m_nChoice = IsDlgButtonChecked(IDC_HIDE) ? kChoiceHide : IsDlgButtonChecked(IDC_CLOSE) ? kChoiceClose : -1;

    // Only a ticked box writes AskCloseOrHide; an unticked one leaves whatever value is stored.
    if (m_bDontShowAgain)
        WriteSettingDword(Setting::AskCloseOrHide, 0);
    WriteSettingDword(Setting::MinimizeOnClose, m_nChoice == kChoiceHide ? 1 : 0);
    EndDialog(IDOK);
}
