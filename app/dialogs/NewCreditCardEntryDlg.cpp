/*
 * Builds or edits a credit-card entry from eighteen text fields, all driven by the kCardFields
 * table. The constructor lays out labels and boxes from the table. OnInitDialog fills the category
 * and card-type lists and, when editing, sets each member from m_strEditEntry by its tag. OnOK
 * reads every box back, checks the values and assembles m_strEntry with MakeCreditCardRecord.
 * m_changes watches every box so that Cancel can ask before edits are lost, and the secret members
 * are wiped when the dialog is destroyed.
 */
#include "app/dialogs/NewCreditCardEntryDlg.h"

#include "app/dialogs/EditorSupport.h"
#include "core/EntryFields.h"
#include "core/SecureWipe.h"
#include "core/VaultText.h"
#include "ui/MessageBox.h"
#include "ui/VaultFieldReader.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <string_view>

namespace {

using StringMember = std::string CNewCreditCardEntryDlg::*;

// One text field of the card: its box, the member it fills, the record tag it is stored under,
// the label beside it, the box's width and column in dialog units, and how messages name it.
struct CardField {
    // Control id; it also selects the two combo boxes and decides where the extra heading and hint
    // go.
    int id;
    // Pointer to member, so one loop can read or write every field.
    StringMember member;
    // Used both to read the field from an edited record and to look up whether the field is
    // secret.
    std::string_view tag;
    const char* label;
    // A width above 144 gives the field a row of its own and a label as wide as its box.
    int width;
    // A right-column field starts at kRightX and ends its row.
    bool rightColumn;
    const char* boxName;
};

using Dlg = CNewCreditCardEntryDlg;

// The eighteen fields in the order of the record, which is also the order of the boxes read
// left to right and top to bottom.
const std::array<CardField, 18> kCardFields = {{
    {Dlg::IDC_CATEGORY, &Dlg::m_strCategory, Tag::Header, "Select or enter a new &category to place this entry in", 168,
     false, "the category box"},
    {Dlg::IDC_DESCRIPTION, &Dlg::m_strDescription, Tag::Description, "Enter a &description", 168, false,
     "the description box"},
    {Dlg::IDC_CARD_TYPE, &Dlg::m_strCardType, Tag::CardType, "Credit card &type", 144, false,
     "the credit card type box"},
    {Dlg::IDC_CARD_NUMBER, &Dlg::m_strCardNumber, Tag::CardNumber, "Credit card &number", 144, true,
     "the credit card number box"},
    {Dlg::IDC_NAME_ON_CARD, &Dlg::m_strNameOnCard, Tag::NameOnCard, "Name &on card", 144, false,
     "the name on card box"},
    {Dlg::IDC_EXPIRE_DATE, &Dlg::m_strExpireDate, Tag::Expiredate, "&Expire date", 48, true, "the expire date box"},
    {Dlg::IDC_CCV_NUMBER, &Dlg::m_strCCVNumber, Tag::CCVNumber, "Credit card &verification number", 36, false,
     "the credit card verification number box"},
    {Dlg::IDC_BANK_NAME, &Dlg::m_strBankName, Tag::BankName, "&Bank name on card", 144, true, "the bank name box"},
    {Dlg::IDC_BILLING_NAME, &Dlg::m_strBillingName, Tag::BillingName, "&Full name", 144, false, "the full name box"},
    {Dlg::IDC_BILLING_COMPANY, &Dlg::m_strBillingCompany, Tag::BillingCompany, "Compan&y", 144, true,
     "the company box"},
    {Dlg::IDC_BILLING_ADDRESS1, &Dlg::m_strBillingAddress1, Tag::BillingAddress1, "Billing address line &1", 144, false,
     "the billing address line 1 box"},
    {Dlg::IDC_BILLING_ADDRESS2, &Dlg::m_strBillingAddress2, Tag::BillingAddress2, "Billing address line &2", 144, true,
     "the billing address line 2 box"},
    {Dlg::IDC_BILLING_CITY, &Dlg::m_strBillingCity, Tag::BillingCity, "C&ity", 144, false, "the city box"},
    {Dlg::IDC_BILLING_STATE, &Dlg::m_strBillingState, Tag::BillingState, "St&ate", 144, true, "the state box"},
    {Dlg::IDC_BILLING_POSTCODE, &Dlg::m_strBillingPostcode, Tag::BillingPostcode, "&Postcode", 144, false,
     "the postcode box"},
    {Dlg::IDC_BILLING_COUNTRY, &Dlg::m_strBillingCountry, Tag::BillingCountry, "Count&ry", 144, true,
     "the country box"},
    {Dlg::IDC_BILLING_EMAIL, &Dlg::m_strBillingEmail, Tag::BillingEmail, "E&mail address", 144, false,
     "the email address box"},
    {Dlg::IDC_BILLING_PHONE, &Dlg::m_strBillingPhone, Tag::BillingPhone, "P&hone number", 144, true,
     "the phone number box"},
}};

// Geometry in dialog units: each box stands below its label; rows follow at a fixed pitch.
constexpr int kLeftX = 6;
constexpr int kRightX = 162;
constexpr int kTopY = 7;
// The pitch of 28 holds the label, the box 10 below it (kBoxOffset), 12 of box height (kBoxHeight)
// and a gap of 6.
constexpr int kRowPitch = 28;
constexpr int kLabelHeight = 8;
constexpr int kBoxOffset = 10;
constexpr int kBoxHeight = 12;
constexpr int kBillingHeadingHeight = 12;

QComboBox* MakeSortedDropDown(QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    // Typing a new name and pressing Enter must not add it to the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

}  // namespace

CNewCreditCardEntryDlg::CNewCreditCardEntryDlg(QWidget* parent) : CDialog(IDD, parent)
{
    setWindowTitle(QStringLiteral("Karvola - New Credit Card Entry"));

    // Trace: y starts at 7. The two wide rows end at 35 and 63, and the three card rows at 91, 119
    // and 147. The billing heading moves y to 159, and the five billing rows end at 187 through
    // 299, where the buttons go.
    int y = kTopY;
    for (std::size_t i = 0; i < kCardFields.size(); ++i) {
        const CardField& field = kCardFields[i];
        if (field.id == IDC_BILLING_NAME) {
            QLabel* heading = AddLabel(QStringLiteral("Billing information"));
            // The heading spans both columns, from x 6 to 162 + 144, so its width is 300.
            heading->setGeometry(MapDialogRect(QRect(kLeftX, y, kRightX + 144 - kLeftX, kLabelHeight)));
            y += kBillingHeadingHeight;
        }
        const int x = field.rightColumn ? kRightX : kLeftX;
        QLabel* label = AddLabel(QString::fromLatin1(field.label));
        // Labels are at least 144 wide; the two 168-wide fields get labels as wide as their boxes.
        label->setGeometry(MapDialogRect(QRect(x, y, field.width > 144 ? field.width : 144, kLabelHeight)));

        QWidget* box = nullptr;
        int boxHeight = kBoxHeight;
        if (field.id == IDC_CATEGORY || field.id == IDC_CARD_TYPE) {
            QComboBox* combo = MakeSortedDropDown(this);
            (field.id == IDC_CATEGORY ? m_comboCategory : m_comboCardType) = combo;
            box = combo;
            // Combo boxes are 14 high, two more than a line edit.
            boxHeight = 14;
        } else {
            box = new QLineEdit(this);
        }
        PlaceControl(field.id, box, QRect(x, y + kBoxOffset, field.width, boxHeight));
        label->setBuddy(box);

        if (field.id == IDC_CCV_NUMBER) {
            QLabel* hint = AddLabel(QStringLiteral("(Last few digits on back of card)"));
            // The hint sits right of the 36-wide box: x is 6 + 36 + 4 = 46 and width is 162 - 6 -
            // 36 - 8 = 112, which ends short of the right column.
            hint->setGeometry(MapDialogRect(
                QRect(kLeftX + field.width + 4, y + kBoxOffset + 2, kRightX - kLeftX - field.width - 8, kLabelHeight)));
        }

        // A row ends after a right-hand box, and after the two wide boxes that stand alone.
        const bool rowEnds = field.rightColumn || field.width > 144;
        if (rowEnds)
            y += kRowPitch;
    }

    QPushButton* save = AddPushButton(IDOK, QStringLiteral("&Save"));
    QPushButton* cancel = AddPushButton(IDCANCEL, QStringLiteral("Cancel"));
    save->setGeometry(MapDialogRect(QRect(206, y, 50, 14)));
    cancel->setGeometry(MapDialogRect(QRect(260, y, 50, 14)));

    // A height of 318 dialog units leaves room below the 14-high buttons placed at y 299.
    SetDialogSizeDu(316, 318);
}

CNewCreditCardEntryDlg::~CNewCreditCardEntryDlg()
{
    // The card number and its verification number are as secret as a password.
    SecureWipe(m_strCardNumber);
    SecureWipe(m_strCCVNumber);
    // m_strEditEntry and m_strEntry hold the whole record, card number included.
    SecureWipe(m_strEditEntry);
    SecureWipe(m_strEntry);
}

bool CNewCreditCardEntryDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    if (m_pCategories) {
        // Without m_pCategories, the category list stays empty and m_strCategory keeps whatever
        // the caller set.
        FillCategoryCombo(*m_comboCategory, m_pCategories);
        m_strCategory = m_strSelectedCategory;
    }

    m_comboCardType->clear();
    m_comboCardType->addItems({QStringLiteral("MasterCard"), QStringLiteral("Visa"), QStringLiteral("Discover"),
                               QStringLiteral("American Express")});
    // Sorted after adding, so the list reads American Express, Discover, MasterCard, Visa.
    m_comboCardType->model()->sort(0);
    // This is the default card type; an edited entry overwrites it from its record below.
    m_strCardType = "MasterCard";

    if (!m_strEditEntry.empty()) {
        setWindowTitle(QStringLiteral("Karvola - Edit Credit Card Entry"));
        for (const CardField& field : kCardFields)
            this->*field.member = GetTagValue(m_strEditEntry, field.tag);
    }

    MembersToBoxes();
    // Lets reject ask before throwing away edits in any of the eighteen boxes.
    m_changes.Watch(*this, {IDC_CATEGORY, IDC_DESCRIPTION, IDC_CARD_TYPE, IDC_CARD_NUMBER, IDC_NAME_ON_CARD,
                            IDC_EXPIRE_DATE, IDC_CCV_NUMBER, IDC_BANK_NAME, IDC_BILLING_NAME, IDC_BILLING_COMPANY,
                            IDC_BILLING_ADDRESS1, IDC_BILLING_ADDRESS2, IDC_BILLING_CITY, IDC_BILLING_STATE,
                            IDC_BILLING_POSTCODE, IDC_BILLING_COUNTRY, IDC_BILLING_EMAIL, IDC_BILLING_PHONE});
    return true;
}

void CNewCreditCardEntryDlg::reject()
{
    // Cancel and Escape close the dialog only when MayDiscardEditorChanges agrees.
    if (MayDiscardEditorChanges(this, m_changes))
        CDialog::reject();
}

bool CNewCreditCardEntryDlg::BoxesToMembers()
{
    // Every box is read before anything is said: one message names every field refused, the
    // card's secrets by name only.
    VaultFieldReader reader(*this);
    for (const CardField& field : kCardFields) {
        const EntryDisplayField* shown = FindEntryDisplayField(field.tag);
        // A field that the display table marks secret is read with ReadSecret; a tag the table
        // does not know is read as plain text.
        if (shown && shown->secret)
            reader.ReadSecret(field.id, QString::fromLatin1(field.boxName), this->*field.member);
        else
            reader.Read(field.id, QString::fromLatin1(field.boxName), this->*field.member);
    }
    return reader.Finish();
}

void CNewCreditCardEntryDlg::MembersToBoxes()
{
    for (const CardField& field : kCardFields)
        SetDlgItemVaultText(field.id, this->*field.member);
}

void CNewCreditCardEntryDlg::OnOK()
{
    if (!BoxesToMembers())
        return;
    // The description is the only field that must be filled.
    if (m_strDescription.empty()) {
        ShowMessage(this, QStringLiteral("Error, you must enter a description."));
        return;
    }
    // A value holding the vault's own tags would split or misread the record when read back.
    for (const CardField& field : kCardFields) {
        if (RefuseVaultMarkup(this, this->*field.member, QString::fromLatin1(field.boxName)))
            return;
    }

    // Copies the members into the record's fields; MakeCreditCardRecord decides how the record is
    // laid out.
    CreditCardFields fields;
    fields.header = m_strCategory;
    fields.description = m_strDescription;
    fields.cardType = m_strCardType;
    fields.cardNumber = m_strCardNumber;
    fields.nameOnCard = m_strNameOnCard;
    fields.expireDate = m_strExpireDate;
    fields.ccvNumber = m_strCCVNumber;
    fields.bankName = m_strBankName;
    fields.billingName = m_strBillingName;
    fields.billingCompany = m_strBillingCompany;
    fields.billingAddress1 = m_strBillingAddress1;
    fields.billingAddress2 = m_strBillingAddress2;
    fields.billingCity = m_strBillingCity;
    fields.billingState = m_strBillingState;
    fields.billingPostcode = m_strBillingPostcode;
    fields.billingCountry = m_strBillingCountry;
    fields.billingEmail = m_strBillingEmail;
    fields.billingPhone = m_strBillingPhone;
    m_strEntry = MakeCreditCardRecord(fields);
    // The struct's copies of the card secrets are wiped at once; the members keep theirs until the
    // destructor.
    SecureWipe(fields.cardNumber);
    SecureWipe(fields.ccvNumber);
    EndDialog(IDOK);
}
