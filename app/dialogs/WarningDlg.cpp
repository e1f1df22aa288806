/*
 * Shows a caller's warning with a box that silences it. OnInitDialog fills the label and box from
 * the members. OnOK reads them back and, when the box is ticked and a setting is named, writes 1
 * to that setting before closing with IDOK.
 */
#include "app/dialogs/WarningDlg.h"

#include "core/Settings.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

CWarningDlg::CWarningDlg(QWidget* parent) : CDialog(IDD, parent)
{
    setWindowTitle(QStringLiteral("Karvola - Warning"));
    SetDialogSizeDu(270, 62);

    QLabel* text = AddLabel(QString());
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PlaceControl(IDC_TEXT, text, QRect(7, 7, 194, 20));
    PlaceControl(IDOK, AddPushButton(IDOK, QStringLiteral("OK")), QRect(213, 7, 50, 14));
    PlaceControl(IDC_DONT_SHOW_AGAIN,
                 AddCheckBox(IDC_DONT_SHOW_AGAIN, QStringLiteral("&Don't show me this message again")),
                 QRect(7, 42, 194, 10));
}

CWarningDlg::~CWarningDlg() = default;

bool CWarningDlg::OnInitDialog()
{
    // A non-empty m_strMessage takes precedence over m_strText.
    if (!m_strMessage.isEmpty())
        m_strText = m_strMessage;
    SetDlgItemText(IDC_TEXT, m_strText);
    CheckDlgButton(IDC_DONT_SHOW_AGAIN, m_bDontShowAgain != 0);
    return CDialog::OnInitDialog();
}

void CWarningDlg::OnOK()
{
    m_bDontShowAgain = IsDlgButtonChecked(IDC_DONT_SHOW_AGAIN) ? 1 : 0;
    // The label text is read back so that m_strText holds what was shown.
    m_strText = GetDlgItemText(IDC_TEXT);
    // A setting that cannot be written only means the warning comes again.
    if (m_bDontShowAgain && !m_strSettingName.empty())
        WriteSettingDword(m_strSettingName, 1);
    EndDialog(IDOK);
}
