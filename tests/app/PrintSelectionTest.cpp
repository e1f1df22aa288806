// The two dialogs that ask what to print: the choices and columns, and the list of entries to
// pick from, with its own row drawing.

#include "AppTestSupport.h"

#include "app/print/PrintSelectDlg.h"
#include "app/print/SelectPrintItemsDlg.h"
#include "ui/Dialog.h"
#include "ui/UiScript.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>

using namespace apptest;

namespace {

using Select = CPrintSelectDlg;

// Gives the dialog's three choice values, then its five column flags, then the database password
// flag, in the same order as Checked reads the buttons, so index k in both vectors refers to the
// same control.
std::vector<int> Members(const CPrintSelectDlg& d)
{
    return {d.m_nPrintCurrent, d.m_nPrintAll, d.m_nPrintChosen,          d.m_bCategory, d.m_bDescription, d.m_bUsername,
            d.m_bPassword,     d.m_bWebSite,  d.m_bPrintDatabasePassword};
}

// Reads the checked state of the nine buttons in the order Members uses: the three choices first,
// then the column boxes, then the database password box.
std::vector<bool> Checked(const CDialog& d)
{
    std::vector<bool> checked;
    for (const int id : {Select::IDC_PRINT_CURRENT, Select::IDC_PRINT_ALL, Select::IDC_PRINT_CHOSEN,
                         Select::IDC_CATEGORY, Select::IDC_DESCRIPTION, Select::IDC_USERNAME, Select::IDC_PASSWORD,
                         Select::IDC_WEB_SITE, Select::IDC_PRINT_DATABASE_PASSWORD})
        checked.push_back(d.IsDlgButtonChecked(id));
    return checked;
}

// The dialog is accepted without a click, so what it shows and what it returns are its starting
// state.
TEST(PrintSelectDlgTest, OpensOnAllItemsWithEveryColumnButNotTheVaultPassword)
{
    UiScript script;
    std::vector<bool> shown;
    // The script runs this callback while DoModal shows the dialog; it records what is checked and
    // presses OK, which closes the dialog so that DoModal returns.
    script.OnDialog(Select::IDD, [&](CDialog& d) {
        shown = Checked(d);
        d.PressButton(IDOK);
    });
    CPrintSelectDlg dialog;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // Only the "all" choice is checked, and every column box but the database password is checked.
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true, true, true, true, true, false}));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Karvola - Print Items"));
    // Choices not taken read back as -1.
    EXPECT_EQ(Members(dialog), (std::vector<int>{-1, 0, -1, 1, 1, 1, 1, 1, 0}));
    ExpectNoProblems(script);
}

// The three choices behave as one group, while each column box toggles on its own.
TEST(PrintSelectDlgTest, ExactlyTheLastClickedChoiceIsChecked)
{
    UiScript script;
    std::vector<bool> afterFirst;
    std::vector<bool> afterSecond;
    script.OnDialog(Select::IDD, [&](CDialog& d) {
        d.PressButton(Select::IDC_PRINT_CURRENT);
        afterFirst = Checked(d);
        d.PressButton(Select::IDC_PRINT_CHOSEN);
        // Clicking the checked choice again leaves it checked.
        d.PressButton(Select::IDC_PRINT_CHOSEN);
        // Password starts checked, so this press clears it; the next press ticks the database
        // password box, which starts clear.
        d.PressButton(Select::IDC_PASSWORD);
        d.PressButton(Select::IDC_PRINT_DATABASE_PASSWORD);
        afterSecond = Checked(d);
        d.PressButton(IDOK);
    });
    CPrintSelectDlg dialog;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(afterFirst, (std::vector<bool>{true, false, false, true, true, true, true, true, false}));
    EXPECT_EQ(afterSecond, (std::vector<bool>{false, false, true, true, true, true, false, true, true}));
    // After OK the taken choice reads 0 and the other two read -1; the column flags follow the
    // boxes, Password 0 and database password 1.
    EXPECT_EQ(Members(dialog), (std::vector<int>{-1, -1, 0, 1, 1, 1, 0, 1, 1}));
    ExpectNoProblems(script);
}

// Cancel closes the dialog, so nothing is read back after the callback and the values it records
// are the handler's alone.
TEST(PrintSelectDlgTest, AClickSetsTheChoicesAsTheDialogShowsThem)
{
    // The click handler's own values, before Print reads the buttons back.
    UiScript script;
    std::vector<int> members;
    script.OnDialogAs<CPrintSelectDlg>(Select::IDD, [&](CPrintSelectDlg& d) {
        d.PressButton(Select::IDC_PRINT_CURRENT);
        d.PressButton(Select::IDC_PRINT_CHOSEN);
        members = {d.m_nPrintCurrent, d.m_nPrintChosen, d.m_nPrintAll};
        d.PressButton(IDCANCEL);
    });
    CPrintSelectDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // After clicking current and then chosen, the last clicked choice reads 0 and the other two
    // read 1.
    EXPECT_EQ(members, (std::vector<int>{1, 0, 1}));
    ExpectNoProblems(script);
}

// Each choice is tried in a fresh dialog, so no box state carries over from one pass to the next.
TEST(PrintSelectDlgTest, AChoiceClickKeepsTheBoxesAsTheUserSetThem)
{
    // The user clears Password and Category and ticks the vault password, then picks a choice.
    for (const int choice : {Select::IDC_PRINT_CURRENT, Select::IDC_PRINT_ALL, Select::IDC_PRINT_CHOSEN}) {
        UiScript script;
        std::vector<bool> shown;
        script.OnDialog(Select::IDD, [&](CDialog& d) {
            d.PressButton(Select::IDC_PASSWORD);
            d.PressButton(Select::IDC_CATEGORY);
            d.PressButton(Select::IDC_PRINT_DATABASE_PASSWORD);
            d.PressButton(choice);
            shown = Checked(d);
            d.PressButton(IDOK);
        });
        CPrintSelectDlg dialog;
        ASSERT_EQ(dialog.DoModal(), IDOK);
        // Box order is category, description, username, password, web site, database password: the
        // two cleared boxes show false and the ticked one true.
        const std::vector<bool> boxes{false, true, true, false, true, true};
        std::vector<bool> expected{choice == Select::IDC_PRINT_CURRENT, choice == Select::IDC_PRINT_ALL,
                                   choice == Select::IDC_PRINT_CHOSEN};
        expected.insert(expected.end(), boxes.begin(), boxes.end());
        EXPECT_EQ(shown, expected) << choice;
        const std::vector<int> members = Members(dialog);
        // Members from index 3 on are the column flags, which must match the boxes whichever
        // choice was clicked.
        EXPECT_EQ(std::vector<int>(members.begin() + 3, members.end()), (std::vector<int>{0, 1, 1, 0, 1, 1})) << choice;
        ExpectNoProblems(script);
    }
}

// Entries to choose from: categories, credit cards and an entry whose card mark is not
// exactly "TRUE".
std::vector<std::string> ChoosableRecords()
{
    return {
        Entry("work", "VPN"),                                          // 0
        "<Header>Work</Header>",                                       // 1: a category record
        Entry("Banking", "Visa", "<CreditCard>TRUE</CreditCard>"),     // 2: a credit card
        Entry("banking", "Savings", "<CreditCard>true</CreditCard>"),  // 3: not a card
        Entry("Work", "Mail"),                                         // 4
        Entry("", "Loose"),                                            // 5
        Entry("Alpha", ""),                                            // 6: no description
    };
}

// Joins each row's two columns with a slash, so a row compares as one string such as "work/VPN"
// and a missing category shows as "/Loose".
QStringList ListRows(const CMyPrintListCtrl& list)
{
    QStringList rows;
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        rows << list.topLevelItem(row)->text(0) + QStringLiteral("/") + list.topLevelItem(row)->text(1);
    return rows;
}

TEST(SelectPrintItemsDlgTest, ListsPrintableEntriesByCategoryAndReturnsTheChosenInListOrder)
{
    std::vector<std::string> entries = ChoosableRecords();
    UiScript script;
    QStringList listed;
    // These start at values the dialog would not produce, so a callback that never ran cannot pass
    // unnoticed.
    int selectedAtFirst = -1;
    QList<int> widths;
    bool sideways = true;
    bool hasImage = false;
    script.OnDialogAs<CSelectPrintItemsDlg>(CSelectPrintItemsDlg::IDD, [&](CSelectPrintItemsDlg& d) {
        auto* list = d.GetDlgItemAs<CMyPrintListCtrl>(CSelectPrintItemsDlg::IDC_ENTRY_LIST);
        ASSERT_TRUE(list);
        listed = ListRows(*list);
        selectedAtFirst = static_cast<int>(list->selectedItems().size());
        // Once the list has laid itself out, as it has before the user sees it.
        QCoreApplication::sendPostedEvents();
        list->doItemsLayout();
        widths = {list->columnWidth(0), list->columnWidth(1), list->viewport()->width()};
        sideways = list->horizontalScrollBar()->isVisible();
        hasImage = !list->topLevelItem(0)->icon(0).isNull();
        // Chosen bottom-up; the result follows the list.
        for (const int row : {3, 0, 1})
            list->topLevelItem(row)->setSelected(true);
        d.PressButton(IDOK);
    });
    CSelectPrintItemsDlg dialog;
    // The same vector is the dialog's input and its output: on OK it is replaced by the chosen
    // entries.
    dialog.m_pEntries = &entries;
    ASSERT_EQ(dialog.DoModal(), IDOK);

    // Sorted by category ignoring case; one category keeps the order of the record list.
    EXPECT_EQ(listed, (QStringList{"/Loose", "banking/Savings", "work/VPN", "Work/Mail"}));
    EXPECT_EQ(selectedAtFirst, 0);
    // The two columns share the list's width half and half; nothing scrolls sideways.
    EXPECT_LE(std::abs(widths[0] - widths[1]), 1) << widths[0] << " " << widths[1];
    // The two bounds allow one pixel of rounding when the viewport width is odd.
    EXPECT_LE(widths[0] + widths[1], widths[2]);
    EXPECT_GE(widths[0] + widths[1], widths[2] - 1);
    EXPECT_FALSE(sideways);
    EXPECT_TRUE(hasImage);
    EXPECT_EQ(entries, (std::vector<std::string>{Entry("", "Loose"),
                                                 Entry("banking", "Savings", "<CreditCard>true</CreditCard>"),
                                                 Entry("Work", "Mail")}));
    ExpectNoProblems(script);
}

TEST(SelectPrintItemsDlgTest, PrintWithNothingChosenEmptiesTheListAndCancelKeepsIt)
{
    // Both buttons run on a fresh copy of the records, so the two outcomes can be compared with
    // the original list.
    for (const int button : {IDOK, IDCANCEL}) {
        std::vector<std::string> entries = ChoosableRecords();
        UiScript script;
        script.OnDialog(CSelectPrintItemsDlg::IDD, [button](CDialog& d) { d.PressButton(button); });
        CSelectPrintItemsDlg dialog;
        dialog.m_pEntries = &entries;
        EXPECT_EQ(dialog.DoModal(), button);
        // OK with no row selected leaves the vector empty, while Cancel leaves it untouched.
        EXPECT_EQ(entries.empty(), button == IDOK) << button;
        if (button == IDCANCEL) {
            EXPECT_EQ(entries, ChoosableRecords());
        }
        ExpectNoProblems(script);
    }
}

TEST(SelectPrintItemsDlgTest, ASelectedRowIsHighlightedAcrossBothColumnsWithoutFocus)
{
    std::vector<std::string> entries = {Entry("Work", "Mail"), Entry("Work", "VPN")};
    CSelectPrintItemsDlg dialog;
    dialog.m_pEntries = &entries;
    UiScript script;
    QImage picture;
    QRect selectedRow, otherRow;
    QColor highlight, base;
    script.OnDialogAs<CSelectPrintItemsDlg>(CSelectPrintItemsDlg::IDD, [&](CSelectPrintItemsDlg& d) {
        CMyPrintListCtrl* list = d.m_listEntries;
        list->topLevelItem(1)->setSelected(true);
        // With focus gone, the selected row must still be painted in the active highlight colour
        // rather than an inactive one.
        list->clearFocus();
        picture = list->viewport()->grab().toImage();
        selectedRow = list->visualItemRect(list->topLevelItem(1));
        otherRow = list->visualItemRect(list->topLevelItem(0));
        highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
        base = list->palette().color(QPalette::Base);
        d.PressButton(IDCANCEL);
    });
    dialog.DoModal();
    ASSERT_FALSE(picture.isNull());
    // The grabbed image is in device pixels while the item rectangles are in logical pixels, so
    // every coordinate is scaled by this ratio.
    const qreal scale = picture.devicePixelRatio();
    auto colourAt = [&](int x, const QRect& row) {
        // Samples one pixel below the row's top edge, inside the row's fill and clear of the row
        // above.
        return QColor(picture.pixel(static_cast<int>(x * scale), static_cast<int>((row.top() + 1) * scale)));
    };
    // Near the right end of the first column and of what shows of the second, past any text.
    const int width = dialog.m_listEntries->columnWidth(0);
    const int shown = static_cast<int>(picture.width() / scale);
    // Three pixels inside the end of the first column and inside the end of the second column or
    // of the visible area, whichever is nearer; for example width 150 and shown 280 give x = 147
    // and x = 277.
    for (const int x : {width - 3, qMin(2 * width, shown) - 3}) {
        EXPECT_EQ(colourAt(x, selectedRow), highlight) << x;
        EXPECT_EQ(colourAt(x, otherRow), base) << x;
    }
    ExpectNoProblems(script);
}

}  // namespace
