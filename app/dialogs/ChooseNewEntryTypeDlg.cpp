/*
 * Asks which kind of entry to create. The two radio buttons share one exclusive group. A click on
 * either one runs a handler that sets its flag to 1, sets the other to 0 and checks the buttons to
 * match. OnInitDialog starts on the logon entry, so once the dialog has opened one flag is always
 * set.
 */
#include "app/dialogs/ChooseNewEntryTypeDlg.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

CChooseNewEntryTypeDlg::CChooseNewEntryTypeDlg(QWidget* parent) : CDialog(IDD, parent)
{
    setWindowTitle(QStringLiteral("Karvola - Choose Entry Type"));

    // One group: the arrow keys move between the two and choose as they go.
    auto* logon = new QRadioButton(QStringLiteral("&Username and password logon entry"), this);
    auto* card = new QRadioButton(QStringLiteral("C&redit card details entry"), this);
    auto* group = new QButtonGroup(this);
    group->addButton(logon);
    group->addButton(card);
    QLabel* label = AddLabel(QStringLiteral("Type of entry you wish to create"));
    label->setGeometry(MapDialogRect(QRect(7, 7, 150, 8)));
    PlaceControl(IDC_LOGON_ENTRY, logon, QRect(17, 22, 150, 10));
    PlaceControl(IDC_CARD_ENTRY, card, QRect(17, 36, 150, 10));
    QPushButton* ok = AddPushButton(IDOK, QStringLiteral("OK"));
    QPushButton* cancel = AddPushButton(IDCANCEL, QStringLiteral("Cancel"));
    ok->setGeometry(MapDialogRect(QRect(187, 7, 50, 14)));
    cancel->setGeometry(MapDialogRect(QRect(187, 24, 50, 14)));
    SetDefaultButton(IDOK);

    connect(logon, &QRadioButton::clicked, this, [this] { OnLogonEntry(); });
    connect(card, &QRadioButton::clicked, this, [this] { OnCardEntry(); });

    SetDialogSizeDu(244, 67);
}

bool CChooseNewEntryTypeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // This sets the flags, not just the button, so a dialog confirmed without any click still
    // returns a logon entry.
    OnLogonEntry();
    return true;
}

void CChooseNewEntryTypeDlg::OnLogonEntry()
{
    m_bLogonEntry = 1;
    m_bCardEntry = 0;
    // Both buttons are set explicitly, so the controls match the flags even when this runs from
    // OnInitDialog before any click.
    CheckDlgButton(IDC_LOGON_ENTRY, true);
    CheckDlgButton(IDC_CARD_ENTRY, false);
}

void CChooseNewEntryTypeDlg::OnCardEntry()
{
    m_bLogonEntry = 0;
    m_bCardEntry = 1;
    CheckDlgButton(IDC_LOGON_ENTRY, false);
    CheckDlgButton(IDC_CARD_ENTRY, true);
}
