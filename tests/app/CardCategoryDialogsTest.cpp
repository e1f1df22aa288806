// The credit card entry editor and the category name dialog, driven through the test script
// on the offscreen platform.

#include "AppTestSupport.h"
#include "app/dialogs/NewCategoryDlg.h"
#include "app/dialogs/NewCreditCardEntryDlg.h"
#include "core/VaultText.h"
#include "ui/UiScript.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>
#include <string>
#include <vector>

using apptest::ComboItems;
using apptest::ExpectNoProblems;
using apptest::LabelTexts;
using apptest::TabOrder;

namespace {

using Dlg = CNewCreditCardEntryDlg;

// The sixteen boxes after the category and the description, in id order.
const std::vector<int> kCardBoxes = {
    Dlg::IDC_CARD_TYPE,        Dlg::IDC_CARD_NUMBER,      Dlg::IDC_NAME_ON_CARD,  Dlg::IDC_EXPIRE_DATE,
    Dlg::IDC_CCV_NUMBER,       Dlg::IDC_BANK_NAME,        Dlg::IDC_BILLING_NAME,  Dlg::IDC_BILLING_COMPANY,
    Dlg::IDC_BILLING_ADDRESS1, Dlg::IDC_BILLING_ADDRESS2, Dlg::IDC_BILLING_CITY,  Dlg::IDC_BILLING_STATE,
    Dlg::IDC_BILLING_POSTCODE, Dlg::IDC_BILLING_COUNTRY,  Dlg::IDC_BILLING_EMAIL, Dlg::IDC_BILLING_PHONE};

// A record list of three categories, two of them differing in case only, and an entry.
const std::vector<std::string> kRecords = {
    "<Header>Web sites</Header>",
    "<Header>credit cards</Header>",
    "<Header>Banking</Header>",
    "<Header>Credit Cards</Header><Description>Visa gold</Description><CreditCard>TRUE</CreditCard>",
};

// --- The card editor ---

TEST(CardEntryDialogTest, NewEntryOpensWithMasterCardTheSortedTypesAndTheSelectedCategory)
{
    // The handler given to OnDialog runs with the open dialog while DoModal below is running, so
    // every check in it sees the live controls; the script has to be set up before DoModal is
    // called.
    UiScript script;
    script.OnDialog(Dlg::IDD, [&](CDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Karvola - New Credit Card Entry"));
        // kRecords has "credit cards" before "Credit Cards", and only the first of the two is
        // listed. The order ignores case: Banking, credit cards, Web sites. A case-sensitive sort
        // would put both capitalised names before "credit cards".
        EXPECT_EQ(
            ComboItems(dialog, Dlg::IDC_CATEGORY),
            (QStringList{QStringLiteral("Banking"), QStringLiteral("credit cards"), QStringLiteral("Web sites")}));
        // The box text is the selected category exactly as it was given, "Credit Cards", even
        // though the list item spelt in the other case is "credit cards".
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_CATEGORY), QStringLiteral("Credit Cards"));
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_DESCRIPTION), QString());
        EXPECT_EQ(ComboItems(dialog, Dlg::IDC_CARD_TYPE),
                  (QStringList{QStringLiteral("American Express"), QStringLiteral("Discover"),
                               QStringLiteral("MasterCard"), QStringLiteral("Visa")}));
        // A new entry starts with MasterCard chosen, while every other card box starts empty.
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_CARD_TYPE), QStringLiteral("MasterCard"));
        for (int id : kCardBoxes) {
            // The card type is skipped here because its MasterCard default is checked above.
            if (id != Dlg::IDC_CARD_TYPE) {
                EXPECT_EQ(dialog.GetDlgItemText(id), QString()) << id;
            }
        }
        // Both lists take a typed value too.
        EXPECT_TRUE(dialog.GetDlgItemAs<QComboBox>(Dlg::IDC_CATEGORY)->isEditable());
        EXPECT_TRUE(dialog.GetDlgItemAs<QComboBox>(Dlg::IDC_CARD_TYPE)->isEditable());

        // The expected tab order is category, description, the sixteen card boxes in id order,
        // then Save and Cancel: twenty controls in all.
        std::vector<int> expectedOrder = {Dlg::IDC_CATEGORY, Dlg::IDC_DESCRIPTION};
        expectedOrder.insert(expectedOrder.end(), kCardBoxes.begin(), kCardBoxes.end());
        expectedOrder.insert(expectedOrder.end(), {IDOK, IDCANCEL});
        EXPECT_EQ(TabOrder(dialog), expectedOrder);
        auto* save = dialog.GetDlgItemAs<QPushButton>(IDOK);
        ASSERT_NE(save, nullptr);
        // The text is compared without its mnemonic marker, so moving the accelerator letter does
        // not break this check.
        EXPECT_EQ(WithoutMnemonic(save->text()), QStringLiteral("Save"));
        // As the default button, Save is what Enter presses.
        EXPECT_TRUE(save->isDefault());
        EXPECT_EQ(dialog.GetDlgItemText(IDCANCEL), QStringLiteral("Cancel"));
        // The labels are checked by containment, so their order and any extra static text do not
        // matter.
        const QStringList labels = LabelTexts(dialog);
        for (const char* label : {"Select or enter a new category to place this entry in",
                                  "Enter a description",
                                  "Credit card type",
                                  "Credit card number",
                                  "Name on card",
                                  "Expire date",
                                  "Credit card verification number",
                                  "(Last few digits on back of card)",
                                  "Bank name on card",
                                  "Billing information",
                                  "Full name",
                                  "Company",
                                  "Billing address line 1",
                                  "Billing address line 2",
                                  "City",
                                  "State",
                                  "Postcode",
                                  "Country",
                                  "Email address",
                                  "Phone number"})
            EXPECT_TRUE(labels.contains(QString::fromLatin1(label))) << label;
        // The size is given in dialog units and mapped through the dialog's own MapDialogRect, so
        // the check follows the font's scale rather than fixed pixels.
        EXPECT_EQ(dialog.size(), dialog.MapDialogRect(QRect(0, 0, 316, 318)).size());
        dialog.PressButton(IDCANCEL);
    });
    Dlg dlg;
    // The categories are read through this pointer, which must stay valid for the whole of
    // DoModal; kRecords is a namespace-level constant, so it does.
    dlg.m_pCategories = &kRecords;
    dlg.m_strSelectedCategory = "Credit Cards";
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Cancel produces no record, so m_strEntry stays empty.
    EXPECT_TRUE(dlg.m_strEntry.empty());
    ExpectNoProblems(script);
}

TEST(CardEntryDialogTest, EditShowsEveryValueAndSavesTheSameRecord)
{
    // The values include non-ASCII bytes, a free-form expire date and a card type that is not one
    // of the four listed. Editing must keep text the lists do not offer.
    CreditCardFields fields{"Credit Cards",
                            "Travel card",
                            "Diners Club",
                            "3056 9309 0259 04",
                            "J. S\xE9verin",
                            "next spring",
                            "123",
                            "First Bank",
                            "Jean S\xE9verin",
                            "Acme",
                            "1 Main St",
                            "Floor 2",
                            "Lyon",
                            "Rh\xF4ne",
                            "69001",
                            "France",
                            "js@example.org",
                            "+33 4 00"};
    const std::string record = MakeCreditCardRecord(fields);
    // The values are in the same order as the ids built below, so the check loop pairs them index
    // by index.
    const std::vector<std::string> values = {
        fields.header,          fields.description,     fields.cardType,    fields.cardNumber,   fields.nameOnCard,
        fields.expireDate,      fields.ccvNumber,       fields.bankName,    fields.billingName,  fields.billingCompany,
        fields.billingAddress1, fields.billingAddress2, fields.billingCity, fields.billingState, fields.billingPostcode,
        fields.billingCountry,  fields.billingEmail,    fields.billingPhone};
    std::vector<int> ids = {Dlg::IDC_CATEGORY, Dlg::IDC_DESCRIPTION};
    ids.insert(ids.end(), kCardBoxes.begin(), kCardBoxes.end());

    UiScript script;
    script.OnDialog(Dlg::IDD, [&](CDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Karvola - Edit Credit Card Entry"));
        // This guards the index loop against lists of different length; each list has eighteen
        // items, the two leading boxes plus sixteen.
        ASSERT_EQ(ids.size(), values.size());
        for (std::size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(dialog.GetDlgItemText(ids[i]), QString::fromLatin1(values[i].c_str())) << ids[i];
        dialog.PressButton(IDOK);
    });
    Dlg dlg;
    dlg.m_pCategories = &kRecords;
    dlg.m_strSelectedCategory = "Banking";  // edit mode shows the entry's own category
    dlg.m_strEditEntry = record;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Saving without changes gives back the same record byte for byte, non-ASCII bytes included.
    EXPECT_EQ(dlg.m_strEntry, record);
    // The CCV number is also handed back on its own, apart from the record.
    EXPECT_EQ(dlg.m_strCCVNumber, "123");
    ExpectNoProblems(script);
}

TEST(CardEntryDialogTest, EditOfAnEntryWithoutCardFieldsLeavesThemEmptyTypeIncluded)
{
    UiScript script;
    script.OnDialog(Dlg::IDD, [&](CDialog& dialog) {
        // The category list is not set here; only the entry's own fields are checked.
        EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_DESCRIPTION), QStringLiteral("Old card"));
        // In edit mode the card type is not given the MasterCard default: a record without card
        // fields leaves all sixteen boxes empty.
        for (int id : kCardBoxes)
            EXPECT_EQ(dialog.GetDlgItemText(id), QString()) << id;
        dialog.PressButton(IDCANCEL);
    });
    Dlg dlg;
    dlg.m_strEditEntry =
        "<Entry><Header>Cards</Header><Description>Old card</Description>"
        "<CreditCard>TRUE</CreditCard></Entry>";
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ExpectNoProblems(script);
}

TEST(CardEntryDialogTest, OnlyADescriptionGivesTheWholeRecordWithEmptyFieldsAndTabRuns)
{
    UiScript script;
    script.OnDialog(Dlg::IDD, [&](CDialog& dialog) {
        dialog.SetDlgItemText(Dlg::IDC_DESCRIPTION, QStringLiteral("Spare card"));
        // The MasterCard default is cleared on purpose; otherwise CardType in the record below
        // would hold MasterCard instead of being empty.
        dialog.SetDlgItemText(Dlg::IDC_CARD_TYPE, QString());
        dialog.PressButton(IDOK);
    });
    Dlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Every tag is written even when its value is empty, and a run of six tabs and a space follows
    // BillingName, BillingAddress2 and BillingCountry. The comparison is exact, so the layout of
    // the record cannot change without failing here.
    EXPECT_EQ(dlg.m_strEntry,
              "<Entry><Header></Header><Description>Spare card</Description><CreditCard>TRUE</CreditCard>"
              "<CardType></CardType><CardNumber></CardNumber><NameOnCard></NameOnCard><Expiredate></Expiredate>"
              "<CCVNumber></CCVNumber><BankName></BankName><BillingName></BillingName>\t\t\t\t\t\t "
              "<BillingCompany></BillingCompany><BillingAddress1></BillingAddress1>"
              "<BillingAddress2></BillingAddress2>\t\t\t\t\t\t <BillingCity></BillingCity>"
              "<BillingState></BillingState><BillingPostcode></BillingPostcode><BillingCountry></BillingCountry>"
              "\t\t\t\t\t\t <BillingEmail></BillingEmail><BillingPhone></BillingPhone></Entry>");
    ExpectNoProblems(script);
}

TEST(CardEntryDialogTest, SaveIsRefusedWithoutADescriptionOrWithTheVaultsOwnTags)
{
    // Each case names one box, the text typed into it and the single message that refusing the
    // save must show.
    struct Case {
        int id;
        QString value;
        QString message;
    };
    // The first case leaves the description empty. In the others, one box holds one of the vault's
    // tags, and the message names that box and that tag.
    const std::vector<Case> cases = {
        {Dlg::IDC_DESCRIPTION, QString(), QStringLiteral("Error, you must enter a description.")},
        {Dlg::IDC_CATEGORY, QStringLiteral("Cards</Header>"),
         QStringLiteral("The text in the category box holds \"</Header>\", which Karvola uses to mark its "
                        "fields. Please remove it.")},
        {Dlg::IDC_EXPIRE_DATE, QStringLiteral("12<Entry>"),
         QStringLiteral("The text in the expire date box holds \"<Entry>\", which Karvola uses to mark its "
                        "fields. Please remove it.")},
        {Dlg::IDC_BILLING_PHONE, QStringLiteral("<Notes>x"),
         QStringLiteral("The text in the phone number box holds \"<Notes>\", which Karvola uses to mark its "
                        "fields. Please remove it.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        UiScript script;
        // The expected message box is registered before the dialog opens, because it appears while
        // Save is being handled inside DoModal.
        script.ExpectMessage(c.message);
        script.OnDialog(Dlg::IDD, [&](CDialog& dialog) {
            // A description is typed first so that each case fails only on its own box. In the
            // description case, the next line overwrites it with empty text.
            dialog.SetDlgItemText(Dlg::IDC_DESCRIPTION, QStringLiteral("Card"));
            dialog.SetDlgItemText(c.id, c.value);
            dialog.PressButton(IDOK);
            // The dialog stays open with everything typed.
            EXPECT_FALSE(dialog.HasEnded());
            // The refused text is kept as typed, not stripped of the tag.
            EXPECT_EQ(dialog.GetDlgItemText(c.id), c.value);
            dialog.PressButton(IDCANCEL);
        });
        Dlg dlg;
        // Cancel after a refused save still ends the dialog with IDCANCEL and no record.
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(dlg.m_strEntry.empty());
        ExpectNoProblems(script);
    }
}

// --- The category dialog ---

TEST(CategoryDialogTest, NewAndRenameShowTheirCaptionAndNameAndReturnTheNameUntrimmed)
{
    // oldName is given to the dialog. typed is what gets entered, and nullopt means the shown text
    // is kept. caption and shown are the expected title and starting text, and name is the
    // expected result.
    struct Case {
        std::string oldName;
        std::optional<QString> typed;
        QString caption;
        QString shown;
        std::string name;
    };
    // An empty old name gives the new-category caption and an empty box; a non-empty one gives the
    // edit caption with the old name shown. The last two cases show that leading and trailing
    // spaces survive, and that a name made only of spaces is accepted.
    const std::vector<Case> cases = {
        {"", QStringLiteral("Email accounts"), QStringLiteral("Karvola - Enter New Category"), QString(),
         "Email accounts"},
        {"Web sites", std::nullopt, QStringLiteral("Karvola - Edit Category"), QStringLiteral("Web sites"),
         "Web sites"},
        {"Web sites", QStringLiteral("  Sites \xE0 moi "), QStringLiteral("Karvola - Edit Category"),
         QStringLiteral("Web sites"), "  Sites \xE0 moi "},
        {"", QStringLiteral("   "), QStringLiteral("Karvola - Enter New Category"), QString(), "   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oldName + " / " + c.name);
        UiScript script;
        script.OnDialog(CNewCategoryDlg::IDD, [&](CDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), c.caption);
            EXPECT_EQ(dialog.GetDlgItemText(CNewCategoryDlg::IDC_NAME), c.shown);
            const QStringList labels = LabelTexts(dialog);
            EXPECT_TRUE(labels.contains(QStringLiteral("Enter new category name")));
            EXPECT_TRUE(labels.contains(QStringLiteral("(eg. 'Email accounts')")));
            EXPECT_EQ(TabOrder(dialog), (std::vector<int>{CNewCategoryDlg::IDC_NAME, IDOK, IDCANCEL}));
            // Without typing, Save returns the old name unchanged.
            if (c.typed)
                dialog.SetDlgItemText(CNewCategoryDlg::IDC_NAME, *c.typed);
            dialog.PressButton(IDOK);
        });
        CNewCategoryDlg dlg;
        dlg.m_strOldName = c.oldName;
        EXPECT_EQ(dlg.DoModal(), IDOK);
        // m_strName holds the text exactly as it stood in the box, spaces included.
        EXPECT_EQ(dlg.m_strName, c.name);
        ExpectNoProblems(script);
    }
}

TEST(CategoryDialogTest, AnEmptyNameOrOneWithTheVaultsTagsKeepsTheDialogOpen)
{
    struct Case {
        QString typed;
        QString message;
    };
    // The second text holds two tags, but the message names only "</Header>", the first one in the
    // text.
    const std::vector<Case> cases = {
        {QString(), QStringLiteral("Error you must enter a name.")},
        {QStringLiteral("Mail</Header><Entry>"),
         QStringLiteral("The text in the category name box holds \"</Header>\", which Karvola uses to mark its "
                        "fields. Please remove it.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        UiScript script;
        script.ExpectMessage(c.message);
        script.OnDialog(CNewCategoryDlg::IDD, [&](CDialog& dialog) {
            // Typing replaces the old name "Web sites" that the box starts with, so the first case
            // really submits empty text.
            dialog.SetDlgItemText(CNewCategoryDlg::IDC_NAME, c.typed);
            dialog.PressButton(IDOK);
            // After a refused name the dialog is still open, and only Cancel ends it.
            EXPECT_FALSE(dialog.HasEnded());
            dialog.PressButton(IDCANCEL);
        });
        CNewCategoryDlg dlg;
        dlg.m_strOldName = "Web sites";
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        ExpectNoProblems(script);
    }
}

}  // namespace
