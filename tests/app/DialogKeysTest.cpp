// The keyboard in every dialog: each labelled box and each button has a mnemonic of its own
// (OK and Cancel excepted: Enter and Escape are theirs), the Tab key follows the screen, and
// radio buttons are one group the arrow keys choose in.

#include "AppTestSupport.h"

#include "app/PassPopupDlg.h"
#include "app/dialogs/AskCloseOrHideDlg.h"
#include "app/dialogs/BackupDlg.h"
#include "app/dialogs/ChooseNewEntryTypeDlg.h"
#include "app/dialogs/CreateNewEntryDlg.h"
#include "app/dialogs/ExpiredPasswordDlg.h"
#include "app/dialogs/ImportDlg.h"
#include "app/dialogs/LoadDatabaseDlg.h"
#include "app/dialogs/NewCategoryDlg.h"
#include "app/dialogs/NewCreditCardEntryDlg.h"
#include "app/dialogs/NewDatabaseDlg.h"
#include "app/dialogs/NewPasswordDlg.h"
#include "app/dialogs/OptionsDlg.h"
#include "app/dialogs/RestoreDlg.h"
#include "app/dialogs/WarningDlg.h"
#include "app/print/PrintSelectDlg.h"
#include "core/VaultText.h"
#include "core/VaultTextEncoding.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QButtonGroup>
#include <QKeySequence>
#include <QLabel>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using apptest::AppTest;

// Each case pairs the name shown by SCOPED_TRACE with a factory, so every test builds its own
// fresh dialog and owns it through the unique_ptr; nothing a test checks or changes on one dialog
// carries over to the next test.
struct DialogCase {
    const char* name;
    std::function<std::unique_ptr<CDialog>()> make;
};

// The list is a function-local static, built on the first call and reused by every test after it.
// Only the factories are shared: each call to make constructs a new dialog.
const std::vector<DialogCase>& AllDialogs()
{
    static const std::vector<DialogCase> dialogs = {
        {"load", [] { return std::make_unique<CLoadDatabaseDlg>(); }},
        {"new vault", [] { return std::make_unique<CNewDatabaseDlg>(); }},
        {"change password", [] { return std::make_unique<CNewPasswordDlg>(); }},
        {"logon editor", [] { return std::make_unique<CCreateNewEntryDlg>(); }},
        {"card editor", [] { return std::make_unique<CNewCreditCardEntryDlg>(); }},
        {"entry type", [] { return std::make_unique<CChooseNewEntryTypeDlg>(); }},
        {"options", [] { return std::make_unique<COptionsDlg>(); }},
        {"print items", [] { return std::make_unique<CPrintSelectDlg>(); }},
        {"hide or close", [] { return std::make_unique<CAskCloseOrHideDlg>(); }},
        {"category", [] { return std::make_unique<CNewCategoryDlg>(); }},
        {"backup", [] { return std::make_unique<CBackupDlg>(); }},
        {"restore", [] { return std::make_unique<CRestoreDlg>(); }},
        {"warning", [] { return std::make_unique<CWarningDlg>(); }},
        {"expired", [] { return std::make_unique<CExpiredPasswordDlg>(); }},
        {"popup", [] { return std::make_unique<CPassPopupDlg>([](const std::string&) {}); }},
        {"import",
         [] {
             // The two import cases give the dialog different file names and different CSV header
             // rows, so the keyboard checks cover both forms of the dialog that the case names
             // describe.
             return std::make_unique<CImportDlg>("chromium.csv", "name,url,username,password,note\nA,,me,pw,\n",
                                                 MakeNewVaultText(false), VaultTextEncoding::Utf8);
         }},
        {"import, columns to choose",
         [] {
             return std::make_unique<CImportDlg>("other.csv", "Site,Login,Secret\nA,me,pw\n", MakeNewVaultText(false),
                                                 VaultTextEncoding::Utf8);
         }},
    };
    return dialogs;
}

using apptest::TabOrder;

class DialogKeysTest : public AppTest {};

TEST_F(DialogKeysTest, EveryLabelledBoxAndButtonHasAMnemonicOfItsOwn)
{
    // Each dialog is checked on its own: taken starts empty for every case, so two different
    // dialogs may use the same letter.
    for (const DialogCase& c : AllDialogs()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CDialog> dialog = c.make();
        std::map<QString, QString> taken;  // key -> text that has it
        // QKeySequence::mnemonic gives the Alt sequence for the letter marked with '&' in the
        // text, and an empty sequence when no letter is marked. For example, "&Browse" gives
        // Alt+B. The key's string form is used as the map key.
        const auto claim = [&](const QString& text) {
            const QKeySequence key = QKeySequence::mnemonic(text);
            EXPECT_FALSE(key.isEmpty()) << text.toStdString() << " has no mnemonic";
            // The early return keeps every unmarked text from being recorded under the empty key
            // and then reported as a clash with the other unmarked texts.
            if (key.isEmpty())
                return;
            // emplace never overwrites an existing entry, so place points at the first text that
            // claimed the key. For example, "&Path" followed by "&Password" both give Alt+P: added
            // is false, and the failure names both texts.
            const auto [place, added] = taken.emplace(key.toString(), text);
            EXPECT_TRUE(added) << text.toStdString() << " and " << place->second.toStdString() << " share "
                               << key.toString().toStdString();
        };
        // Only labels with a buddy are checked, since their mnemonic moves focus to the box they
        // name; a label without a buddy is plain text.
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->buddy())
                claim(label->text());
        }
        // findChildren searches recursively, so buttons inside group boxes and pages are checked
        // as well. Check boxes and radio buttons are QAbstractButtons too, so each of them needs a
        // key of its own.
        for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            // The control ID is used here only to recognise OK and Cancel.
            const int id = dialog->GetDlgCtrlID(button);
            // Buttons without text (a table's corner button) are named, not given keys.
            if (!button->isVisibleTo(dialog.get()) || button->text().isEmpty())
                continue;
            // OK and Cancel answer Enter and Escape; where they carry a key letter too, it is
            // theirs alone.
            if ((id == IDOK || id == IDCANCEL) && QKeySequence::mnemonic(button->text()).isEmpty())
                continue;
            claim(button->text());
        }
    }
}

TEST_F(DialogKeysTest, TabFollowsTheScreen)
{
    {
        SCOPED_TRACE("load: from the path at the top down to the buttons");
        CLoadDatabaseDlg d;
        // The load dialog's whole order is pinned exactly, so adding, removing or reordering any
        // control that takes focus fails this check.
        EXPECT_EQ(TabOrder(d),
                  (std::vector<int>{CLoadDatabaseDlg::IDC_PATH, CLoadDatabaseDlg::IDC_BROWSE,
                                    CLoadDatabaseDlg::IDC_CREATE_NEW, CLoadDatabaseDlg::IDC_PASSWORD, IDOK, IDCANCEL}));
    }
    {
        SCOPED_TRACE("options: each option before the boxes on its line");
        COptionsDlg d;
        const std::vector<int> ids = TabOrder(d);
        // ASSERT_NE inside the lambda returns from the lambda only, so an ID missing from the
        // order ends that one pair check and the remaining pairs still run. EXPECT_EQ(a + 1, b)
        // demands that second comes directly after first, not just somewhere later.
        const auto before = [&](int first, int second) {
            const auto a = std::find(ids.begin(), ids.end(), first);
            const auto b = std::find(ids.begin(), ids.end(), second);
            ASSERT_NE(a, ids.end());
            ASSERT_NE(b, ids.end());
            EXPECT_EQ(a + 1, b) << first << " then " << second;
        };
        before(COptionsDlg::IDC_CLEAR_AFTER, COptionsDlg::IDC_CLEAR_MINUTES);
        before(COptionsDlg::IDC_AUTO_UNLOCK, COptionsDlg::IDC_UNLOCK_MINUTES);
        before(COptionsDlg::IDC_UNLOCK_MINUTES, COptionsDlg::IDC_UNLOCK_SECONDS);
        before(COptionsDlg::IDC_EXPIRES_AFTER, COptionsDlg::IDC_EXPIRE_DAYS);
        // The first and last controls are pinned here. Between them, only the listed pairs are
        // held to order.
        EXPECT_EQ(ids.front(), COptionsDlg::IDC_RUN_AT_STARTUP);
        EXPECT_EQ(ids.back(), IDCANCEL);
    }
    {
        SCOPED_TRACE("logon editor: Save and Cancel where they stand, at the top right");
        CCreateNewEntryDlg d;
        const std::vector<int> ids = TabOrder(d);
        // At least five IDs must be present before the four-element slice at the start and back()
        // are read.
        ASSERT_GE(ids.size(), 5U);
        EXPECT_EQ(
            (std::vector<int>(ids.begin(), ids.begin() + 4)),
            (std::vector<int>{CCreateNewEntryDlg::IDC_CATEGORY, IDOK, IDCANCEL, CCreateNewEntryDlg::IDC_DESCRIPTION}));
        EXPECT_EQ(ids.back(), CCreateNewEntryDlg::IDC_WORD_COUNT);
    }
    {
        SCOPED_TRACE("card editor: the boxes row by row, Save and Cancel below them");
        CNewCreditCardEntryDlg d;
        const std::vector<int> ids = TabOrder(d);
        // With four or more IDs, the front and the last three checked below are distinct controls.
        ASSERT_GE(ids.size(), 4U);
        EXPECT_EQ(ids.front(), CNewCreditCardEntryDlg::IDC_CATEGORY);
        EXPECT_EQ((std::vector<int>(ids.end() - 3, ids.end())),
                  (std::vector<int>{CNewCreditCardEntryDlg::IDC_BILLING_PHONE, IDOK, IDCANCEL}));
    }
}

TEST_F(DialogKeysTest, RadioButtonsReachAssistiveTechnologyAsRadioButtons)
{
    // (Down on the first choice, then Enter, making a credit card entry, is walked on a real
    // display by the accessibility check, tests/a11y.)
    // Every radio button reaches assistive technology as one, in every dialog that has them.
    for (const DialogCase& c : AllDialogs()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CDialog> dialog = c.make();
        // A dialog without radio buttons passes this check without testing anything.
        for (QRadioButton* radio : dialog->findChildren<QRadioButton*>()) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(radio);
            // This ASSERT ends the whole test on a missing interface, so the dialogs after it in
            // the list go unchecked.
            ASSERT_NE(accessible, nullptr);
            EXPECT_EQ(accessible->role(), QAccessible::RadioButton) << radio->text().toStdString();
        }
    }
}

// The test builds a bare CDialog with two radio buttons, so it depends only on how CheckDlgButton
// handles an exclusive group.
TEST_F(DialogKeysTest, OptionsStillClearEveryChoiceOfARowWithNoStoredChoice)
{
    // An unknown mode selects none of the three: the exclusive group lets the dialog clear it.
    CDialog dialog(999);
    // The group is parented to the dialog and is freed with it. A QButtonGroup is exclusive unless
    // set otherwise.
    auto* group = new QButtonGroup(&dialog);
    for (int id : {11, 12}) {
        auto* radio = new QRadioButton(QStringLiteral("choice"), &dialog);
        group->addButton(radio);
        // Registering the buttons under IDs 11 and 12 lets CheckDlgButton and IsDlgButtonChecked
        // find them.
        dialog.RegisterControl(id, radio);
    }
    dialog.CheckDlgButton(11, true);
    // Qt refuses setChecked(false) on the checked button of an exclusive group. This step
    // therefore proves that CheckDlgButton still leaves neither choice checked.
    dialog.CheckDlgButton(11, false);
    EXPECT_FALSE(dialog.IsDlgButtonChecked(11));
    EXPECT_FALSE(dialog.IsDlgButtonChecked(12));
    // Checking 12 afterwards shows that the group still selects normally once it has been cleared.
    dialog.CheckDlgButton(12, true);
    EXPECT_TRUE(dialog.IsDlgButtonChecked(12));
    // The group must still be exclusive after the clear, so choosing one button keeps unchecking
    // the other.
    EXPECT_TRUE(group->exclusive());
}

}  // namespace
