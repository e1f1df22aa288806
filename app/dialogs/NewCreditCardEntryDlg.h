#pragma once

#include "app/dialogs/EditorSupport.h"
#include "ui/Dialog.h"

#include <string>
#include <vector>

class QComboBox;

// Creates or edits a credit card entry: the card's data and a billing address, eighteen text
// fields. In create mode (m_strEditEntry empty) the boxes start empty with "MasterCard" as the
// card type; in edit mode they show the values of m_strEditEntry. On IDOK m_strEntry holds the
// whole finished record.
class CNewCreditCardEntryDlg : public CDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 207;
    static constexpr int IDC_CATEGORY = 1010;
    static constexpr int IDC_DESCRIPTION = 1011;
    static constexpr int IDC_CARD_TYPE = 1098;
    static constexpr int IDC_CARD_NUMBER = 1099;
    static constexpr int IDC_NAME_ON_CARD = 1101;
    static constexpr int IDC_EXPIRE_DATE = 1102;
    static constexpr int IDC_CCV_NUMBER = 1103;
    static constexpr int IDC_BANK_NAME = 1104;
    static constexpr int IDC_BILLING_NAME = 1105;
    static constexpr int IDC_BILLING_COMPANY = 1106;
    static constexpr int IDC_BILLING_ADDRESS1 = 1107;
    static constexpr int IDC_BILLING_ADDRESS2 = 1108;
    static constexpr int IDC_BILLING_CITY = 1109;
    static constexpr int IDC_BILLING_STATE = 1110;
    static constexpr int IDC_BILLING_POSTCODE = 1111;
    static constexpr int IDC_BILLING_COUNTRY = 1112;
    static constexpr int IDC_BILLING_EMAIL = 1113;
    static constexpr int IDC_BILLING_PHONE = 1114;

    explicit CNewCreditCardEntryDlg(QWidget* parent = nullptr);
    ~CNewCreditCardEntryDlg() override;

    QComboBox* m_comboCategory = nullptr;
    std::string m_strCategory;
    std::string m_strDescription;
    QComboBox* m_comboCardType = nullptr;
    std::string m_strCardType;
    std::string m_strCardNumber;
    std::string m_strNameOnCard;
    std::string m_strExpireDate;
    std::string m_strCCVNumber;
    std::string m_strBankName;
    std::string m_strBillingName;
    std::string m_strBillingCompany;
    std::string m_strBillingAddress1;
    std::string m_strBillingAddress2;
    std::string m_strBillingCity;
    std::string m_strBillingState;
    std::string m_strBillingPostcode;
    std::string m_strBillingCountry;
    std::string m_strBillingEmail;
    std::string m_strBillingPhone;

    // The caller's record list, for the category box; none leaves the box empty.
    const std::vector<std::string>* m_pCategories = nullptr;
    // The text of the entry being edited ("<Entry>...</Entry>"); empty to create a new one.
    std::string m_strEditEntry;
    // The finished record ("<Entry>...</Entry>"), set when the dialog ends with IDOK.
    std::string m_strEntry;
    // The category shown when the dialog opens.
    std::string m_strSelectedCategory;

    // Escape and closing the window ask before typed changes are thrown away.
    void reject() override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    bool BoxesToMembers();
    void MembersToBoxes();

    CEditorChanges m_changes;
};
