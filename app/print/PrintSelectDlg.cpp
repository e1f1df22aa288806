/*
 * Builds the print-options dialog and moves its state between int members and controls through
 * UpdateData: three radio choices decide which entries are printed, and six check boxes decide
 * which fields. OnInitDialog writes the members into the controls. Each radio click reads every
 * control, marks the clicked choice 0 and the others 1, and writes them back. OnOK reads the
 * controls once more before closing with IDOK, so the members hold the user's answer only after
 * the dialog is accepted.
 */
#include "app/print/PrintSelectDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

CPrintSelectDlg::CPrintSelectDlg(QWidget* parent) : CDialog(IDD, parent)
{
    setWindowTitle(QStringLiteral("Karvola - Print Items"));

    PlaceControl(IDC_STATIC, AddLabel(QStringLiteral("Choose items to print")), QRect(7, 5, 90, 8));
    struct Choice {
        int id;
        const char* text;
        int top;
    };
    // The three choices are one group: the arrow keys move between them and choose.
    auto* choices = new QButtonGroup(this);
    // Choices stack 12 units apart at tops 16, 28 and 40 under the label; the & in each text marks
    // its access key.
    for (const Choice& choice :
         {Choice{IDC_PRINT_CURRENT, "Print c&urrent item", 16}, Choice{IDC_PRINT_ALL, "Print &all items", 28},
          Choice{IDC_PRINT_CHOSEN, "C&hoose items to print", 40}}) {
        auto* radio = new QRadioButton(QString::fromLatin1(choice.text), this);
        choices->addButton(radio);
        PlaceControl(choice.id, radio, QRect(7, choice.top, 90, 10));
        // The id is captured by value, so each button reports its own choice to OnChoice.
        connect(radio, &QRadioButton::clicked, this, [this, id = choice.id] { OnChoice(id); });
    }

    PlaceControl(IDC_STATIC, AddLabel(QStringLiteral("Choose information to print")), QRect(102, 5, 105, 8));
    struct Box {
        int id;
        const char* text;
        QRect rect;
    };
    for (const Box& box : {Box{IDC_CATEGORY, "Ca&tegory", QRect(102, 16, 52, 10)},
                           Box{IDC_DESCRIPTION, "&Description", QRect(102, 28, 52, 10)},
                           Box{IDC_USERNAME, "User&name", QRect(102, 40, 52, 10)},
                           Box{IDC_PASSWORD, "&Password", QRect(158, 16, 50, 10)},
                           Box{IDC_WEB_SITE, "&Web site", QRect(158, 28, 50, 10)},
                           Box{IDC_PRINT_DATABASE_PASSWORD, "Print data&base password", QRect(158, 40, 100, 10)}})
        AddCheckBox(box.id, QString::fromLatin1(box.text))->setGeometry(MapDialogRect(box.rect));

    AddPushButton(IDOK, QStringLiteral("Print"))->setGeometry(MapDialogRect(QRect(212, 7, 45, 14)));
    AddPushButton(IDCANCEL, QStringLiteral("Cancel"))->setGeometry(MapDialogRect(QRect(212, 24, 45, 14)));
    SetDialogSizeDu(262, 60);
}

bool CPrintSelectDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // With the members' starting values, "Print all items" shows checked, and so does every box
    // except the database-password one.
    UpdateData(false);
    return true;
}

void CPrintSelectDlg::OnChoice(int id)
{
    // The boxes are written back below: read first, so that each keeps what the user made it.
    UpdateData(true);
    // Only 0 checks a choice when loaded, so the 1 given to the others shows them unchecked, just
    // as -1 would.
    m_nPrintCurrent = id == IDC_PRINT_CURRENT ? 0 : 1;
    m_nPrintAll = id == IDC_PRINT_ALL ? 0 : 1;
    m_nPrintChosen = id == IDC_PRINT_CHOSEN ? 0 : 1;
    UpdateData(false);
}

void CPrintSelectDlg::UpdateData(bool save)
{
    struct Choice {
        int id;
        int& member;
    };
    for (const Choice& choice : {Choice{IDC_PRINT_CURRENT, m_nPrintCurrent}, Choice{IDC_PRINT_ALL, m_nPrintAll},
                                 Choice{IDC_PRINT_CHOSEN, m_nPrintChosen}}) {
        if (save)
            choice.member = IsDlgButtonChecked(choice.id) ? 0 : -1;
        else
            CheckDlgButton(choice.id, choice.member == 0);
    }
    // Choice is reused here with a reference member, so saving writes straight into the dialog's
    // fields; any nonzero box value loads as checked.
    for (const Choice& box :
         {Choice{IDC_DESCRIPTION, m_bDescription}, Choice{IDC_USERNAME, m_bUsername}, Choice{IDC_PASSWORD, m_bPassword},
          Choice{IDC_WEB_SITE, m_bWebSite}, Choice{IDC_CATEGORY, m_bCategory},
          Choice{IDC_PRINT_DATABASE_PASSWORD, m_bPrintDatabasePassword}}) {
        if (save)
            box.member = IsDlgButtonChecked(box.id) ? 1 : 0;
        else
            CheckDlgButton(box.id, box.member != 0);
    }
}

void CPrintSelectDlg::OnOK()
{
    // Reading here keeps the members right even when no radio button was clicked.
    UpdateData(true);
    EndDialog(IDOK);
}
