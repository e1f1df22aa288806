/*
 * Drives CDialog and its UiScript scripting through small dialogs made here. A script registers a
 * handler for each dialog template id; DoModal gives the shown dialog to that handler, which fills
 * controls by id and presses buttons as a user would. Tests follow an OK that is refused and then
 * retried, nested dialogs, Enter, Escape and closing, default buttons and first focus, reading and
 * writing each kind of control, and vault text passing through its encoding. UiScript collects
 * problems, such as a dialog without a handler or a press the user could not make, and
 * DialogTest's TearDown fails any test that leaves one. The last tests run DoModal with no script
 * at all.
 */
#include "ui/ControlIds.h"
#include "ui/Dialog.h"
#include "ui/FileChooser.h"
#include "ui/MessageBox.h"
#include "ui/UiScript.h"
#include "ui/VaultFieldReader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Joins the problems with line breaks, so a failed expectation prints every one of them.
std::string Joined(const QStringList& problems)
{
    return problems.join(QLatin1Char('\n')).toStdString();
}

// Asks for a new file's path; OK refuses an empty path.
class NewFileDialog : public CDialog {
public:
    // The template id that UiScript matches handlers against, and that DialogsRun records.
    static constexpr int kTemplate = 134;

    explicit NewFileDialog(QWidget* parent = nullptr) : CDialog(kTemplate, parent)
    {
        setWindowTitle(QStringLiteral("New file"));
        AddEdit(1005);
        AddPushButton(IDOK, QStringLiteral("OK"));
        AddPushButton(IDCANCEL, QStringLiteral("Cancel"));
    }

    QString m_strPath;

protected:
    // Stores the path before checking it. An empty path shows the message and returns without
    // CDialog::OnOK, so the dialog stays open for another try.
    void OnOK() override
    {
        m_strPath = GetDlgItemText(1005);
        if (m_strPath.isEmpty()) {
            ShowMessage(this, QStringLiteral("Error, the path is empty."));
            return;
        }
        CDialog::OnOK();
    }
};

// Asks for a path and a password; "Create new" (1002) runs NewFileDialog and, when that
// succeeds, takes its path and closes as if OK had been pressed.
class LoadDialog : public CDialog {
public:
    static constexpr int kTemplate = 130;

    explicit LoadDialog(QWidget* parent = nullptr) : CDialog(kTemplate, parent)
    {
        setWindowTitle(QStringLiteral("Load"));
        // Being first in the tab order is why the password box, not the path box, has the focus
        // when the handler starts.
        AddEdit(1004, true);  // first in the tab order
        QPushButton* createNew = AddPushButton(1002, QStringLiteral("Create new"));
        AddEdit(1000);
        // Disabled, so that the pressing test has a button the user could not press.
        AddPushButton(1001, QStringLiteral("Browse"))->setEnabled(false);
        AddPushButton(IDOK, QStringLiteral("OK"));
        AddPushButton(IDCANCEL, QStringLiteral("Cancel"));
        // Clicking 1002 runs a nested modal dialog from inside the outer dialog's handler.
        QObject::connect(createNew, &QPushButton::clicked, this, [this] { OnCreateNew(); });
    }

    QString m_strInitialPath;
    QString m_strPath;
    QString m_strPassword;
    // Counters that let tests check whether OnInitDialog or OnCancel ran, and how often.
    int m_nInitCount = 0;
    int m_nCancelCount = 0;

protected:
    // Runs on each DoModal before the handler sees the dialog; two DoModal calls on one object
    // give a count of 2. Returning true leaves the first focus to CDialog's own choice.
    bool OnInitDialog() override
    {
        ++m_nInitCount;
        SetDlgItemText(1000, m_strInitialPath);
        return true;
    }

    // Both fields are stored even when OK is refused. The path is checked first, so with both
    // fields empty only the path message is shown.
    void OnOK() override
    {
        m_strPath = GetDlgItemText(1000);
        m_strPassword = GetDlgItemText(1004);
        if (m_strPath.isEmpty()) {
            ShowMessage(this, QStringLiteral("Error, database file does not exist."));
            return;
        }
        if (m_strPassword.isEmpty()) {
            ShowMessage(this, QStringLiteral("Error, you must enter the password for this database."));
            return;
        }
        CDialog::OnOK();
    }

    // Counts the cancel and then lets the base class end the dialog. Escape, closing the window
    // and the Cancel button all come through here.
    void OnCancel() override
    {
        ++m_nCancelCount;
        CDialog::OnCancel();
    }

private:
    // Only an IDOK from the nested dialog changes anything. Its path and a fixed password then go
    // through the same OnOK checks, so the outer dialog closes as if OK had been pressed. A
    // cancelled nested dialog leaves the outer one untouched and open.
    void OnCreateNew()
    {
        NewFileDialog newFile(this);
        if (newFile.DoModal() == IDOK) {
            SetDlgItemText(1000, newFile.m_strPath);
            SetDlgItemText(1004, QStringLiteral("fresh"));
            OnOK();
        }
    }
};

class DialogTest : public ::testing::Test {
protected:
    // Every DialogTest must end with no problem collected by the script; Joined lists them when it
    // fails.
    void TearDown() override { EXPECT_TRUE(script.Problems().isEmpty()) << Joined(script.Problems()); }

    UiScript script;
};

}  // namespace

// The handler runs after OnInitDialog and while the dialog is visible. After DoModal the dialog is
// hidden, and DialogsRun holds the one template that was run.
TEST_F(DialogTest, HandlerFillsControlsByIdAndPressesOk)
{
    LoadDialog dialog;
    dialog.m_strInitialPath = QStringLiteral("/vaults/old.kvf");
    script.OnDialog(LoadDialog::kTemplate, [](CDialog& dlg) {
        // OnInitDialog has run: the remembered path is shown and the password box has the focus.
        EXPECT_EQ(dlg.GetDlgItemText(1000), QStringLiteral("/vaults/old.kvf"));
        EXPECT_EQ(dlg.FocusedControl(), dlg.GetDlgItem(1004));
        EXPECT_TRUE(dlg.isVisible());
        dlg.SetDlgItemText(1004, QStringLiteral("secret"));
        dlg.PressButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_nInitCount, 1);
    EXPECT_EQ(dialog.m_strPath, QStringLiteral("/vaults/old.kvf"));
    EXPECT_EQ(dialog.m_strPassword, QStringLiteral("secret"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(script.DialogsRun(), std::vector<int>{LoadDialog::kTemplate});
}

// ExpectMessage makes the password message an expected answer rather than a problem. The first OK
// is refused and keeps the typed path, and the second OK ends the dialog.
TEST_F(DialogTest, RefusedOkKeepsTheDialogOpenWithWhatWasTyped)
{
    LoadDialog dialog;
    script.ExpectMessage(QStringLiteral("Error, you must enter the password for this database."));
    script.OnDialog(LoadDialog::kTemplate, [](CDialog& dlg) {
        dlg.SetDlgItemText(1000, QStringLiteral("/vaults/a.kvf"));
        dlg.PressButton(IDOK);
        EXPECT_FALSE(dlg.HasEnded());
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.GetDlgItemText(1000), QStringLiteral("/vaults/a.kvf"));

        dlg.SetDlgItemText(1004, QStringLiteral("pw"));
        dlg.PressButton(IDOK);
        EXPECT_TRUE(dlg.HasEnded());
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(script.Messages().size(), 1u);
}

// OnDialogAs gives the handler the dialog as its own class. The nested dialog's first OK is
// refused with the expected message; the second one returns IDOK, so the outer dialog takes the
// new path and the password "fresh".
TEST_F(DialogTest, ButtonHandlerRunsANestedDialogThatTakesTheNextHandler)
{
    LoadDialog dialog;
    script.OnDialog(LoadDialog::kTemplate, [](CDialog& dlg) { dlg.PressButton(1002); });
    script.ExpectMessage(QStringLiteral("Error, the path is empty."));
    script.OnDialogAs<NewFileDialog>(NewFileDialog::kTemplate, [](NewFileDialog& inner) {
        inner.PressButton(IDOK);  // refused: the path is empty
        inner.SetDlgItemText(1005, QStringLiteral("/vaults/new.kvf"));
        inner.PressButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_strPath, QStringLiteral("/vaults/new.kvf"));
    EXPECT_EQ(dialog.m_strPassword, QStringLiteral("fresh"));
    EXPECT_EQ(script.DialogsRun(), (std::vector<int>{LoadDialog::kTemplate, NewFileDialog::kTemplate}));
}

// After the nested dialog is cancelled the path is still empty, and the outer dialog is then
// cancelled through OnCancel exactly once.
TEST_F(DialogTest, CancelledNestedDialogLeavesTheOuterOneOpen)
{
    LoadDialog dialog;
    script.OnDialog(LoadDialog::kTemplate, [](CDialog& dlg) {
        dlg.PressButton(1002);
        EXPECT_FALSE(dlg.HasEnded());
        EXPECT_EQ(dlg.GetDlgItemText(1000), QString());
        dlg.PressButton(IDCANCEL);
    });
    script.OnDialog(NewFileDialog::kTemplate, [](CDialog& inner) { inner.PressButton(IDCANCEL); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_nCancelCount, 1);
}

// With a script but no handler for template 130, DoModal returns IDCANCEL without ever running
// OnInitDialog. The single problem names the dialog.
TEST(DialogScriptTest, DialogWithoutHandlerIsAProblemAndCancelsWithoutRunning)
{
    UiScript script;
    LoadDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_nInitCount, 0);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(script.Problems().size(), 1);
    EXPECT_TRUE(script.Problems()[0].contains(QStringLiteral("dialog 130")));
}

// A handler that returns without ending the dialog is reported as leaving it open, and DoModal
// answers IDCANCEL.
TEST(DialogScriptTest, HandlerThatLeavesTheDialogOpenIsAProblemAndCancels)
{
    UiScript script;
    LoadDialog dialog;
    script.OnDialog(LoadDialog::kTemplate, [](CDialog& dlg) { dlg.SetDlgItemText(1004, QStringLiteral("x")); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(script.Problems().size(), 1);
    EXPECT_TRUE(script.Problems()[0].contains(QStringLiteral("left open")));
}

// The typed handler is registered for NewFileDialog's template but expects a LoadDialog. The
// mismatch is reported and the dialog cancels; more than one problem may be collected.
TEST(DialogScriptTest, HandlerForAnotherClassIsAProblem)
{
    UiScript script;
    NewFileDialog dialog;
    script.OnDialogAs<LoadDialog>(NewFileDialog::kTemplate, [](LoadDialog& dlg) { dlg.PressButton(IDOK); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_GE(script.Problems().size(), 1);
    EXPECT_TRUE(script.Problems()[0].contains(QStringLiteral("class")));
}

// Each case gets a fresh script and dialog. Ending with code 77 shows that the bad press changed
// nothing: neither OK nor Cancel ended the dialog first, and OnCancel never ran. 1000 is an edit
// box, so pressing it counts as pressing no button.
TEST(DialogScriptTest, PressingWhatTheUserCouldNotPressIsAProblemAndDoesNothing)
{
    const struct {
        const char* what;
        int id;
        bool endFirst;
    } cases[] = {
        {"disabled", 1001, false},
        {"no button", 4242, false},
        {"no button", 1000, false},
        {"after the dialog ended", IDOK, true},
    };
    for (const auto& c : cases) {
        UiScript script;
        LoadDialog dialog;
        script.OnDialog(LoadDialog::kTemplate, [&](CDialog& dlg) {
            if (c.endFirst) {
                dlg.EndDialog(77);
            }
            dlg.PressButton(c.id);
            if (!c.endFirst) {
                EXPECT_FALSE(dlg.HasEnded()) << c.what;
                dlg.EndDialog(77);
            }
        });
        EXPECT_EQ(dialog.DoModal(), 77) << c.what;
        EXPECT_EQ(dialog.m_nCancelCount, 0) << c.what;
        ASSERT_EQ(script.Problems().size(), 1) << c.what;
        EXPECT_TRUE(script.Problems()[0].contains(QLatin1String(c.what))) << Joined(script.Problems());
    }
}

// Each of the three dialogs gets its own handler, and a later OnDialog for the same template
// replaces the earlier one.
TEST_F(DialogTest, KeysAndClosingFollowTheDialogRules)
{
    // Enter in an edit box presses the default button 1.
    LoadDialog enter;
    script.OnDialog(LoadDialog::kTemplate, [](CDialog& dlg) {
        dlg.SetDlgItemText(1000, QStringLiteral("/p"));
        dlg.SetDlgItemText(1004, QStringLiteral("pw"));
        QTest::keyClick(dlg.GetDlgItem(1004), Qt::Key_Return);
    });
    EXPECT_EQ(enter.DoModal(), IDOK);

    // Escape and closing the window run OnCancel.
    LoadDialog escape;
    script.OnDialog(LoadDialog::kTemplate, [](CDialog& dlg) { QTest::keyClick(dlg.GetDlgItem(1000), Qt::Key_Escape); });
    EXPECT_EQ(escape.DoModal(), IDCANCEL);
    EXPECT_EQ(escape.m_nCancelCount, 1);

    LoadDialog closed;
    script.OnDialog(LoadDialog::kTemplate, [](CDialog& dlg) { dlg.close(); });
    EXPECT_EQ(closed.DoModal(), IDCANCEL);
    EXPECT_EQ(closed.m_nCancelCount, 1);
}

namespace {

// A notice that cannot be cancelled and has no OK button at all.
class StubbornDialog : public CDialog {
public:
    // Its OnCancel does nothing, so cancelling never ends it. Its only control is an edit box, so
    // it has no button with id 1.
    StubbornDialog() : CDialog(300) { AddEdit(1010); }
    int m_nOkCount = 0;

protected:
    void OnOK() override
    {
        ++m_nOkCount;
        CDialog::OnOK();
    }
    void OnCancel() override {}
};

}  // namespace

// Closing and Escape leave it open. Keypad Enter still reaches OnOK, and the same object can run
// DoModal again, so the OK count reaches 2.
TEST_F(DialogTest, DialogThatRefusesCancelStaysOpenOnCloseAndEscape)
{
    StubbornDialog dialog;
    script.OnDialog(300, [](CDialog& dlg) {
        dlg.close();
        EXPECT_TRUE(dlg.isVisible());
        QTest::keyClick(dlg.GetDlgItem(1010), Qt::Key_Escape);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_FALSE(dlg.HasEnded());
        // Without a button 1, Enter and pressing 1 still mean OK.
        QTest::keyClick(dlg.GetDlgItem(1010), Qt::Key_Enter, Qt::KeypadModifier);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_nOkCount, 1);

    script.OnDialog(300, [](CDialog& dlg) { dlg.PressButton(IDOK); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_nOkCount, 2);
}

// IDOK is the default button until SetDefaultButton moves that role. The dialog itself is no
// registered control, so its id reads as IDC_STATIC.
TEST_F(DialogTest, ButtonOneIsTheDefaultUnlessAnotherIsChosen)
{
    LoadDialog dialog;
    auto* ok = dialog.GetDlgItemAs<QPushButton>(IDOK);
    auto* createNew = dialog.GetDlgItemAs<QPushButton>(1002);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(createNew, nullptr);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_FALSE(createNew->isDefault());

    dialog.SetDefaultButton(1002);
    EXPECT_TRUE(createNew->isDefault());
    EXPECT_FALSE(ok->isDefault());
    EXPECT_EQ(dialog.GetDlgCtrlID(createNew), 1002);
    EXPECT_EQ(dialog.GetDlgCtrlID(&dialog), IDC_STATIC);
}

namespace {

// Puts the focus on its own choice of control.
class FocusDialog : public CDialog {
public:
    // Control 1 is an edit box and 2000 is disabled, so first focus has to skip them.
    FocusDialog() : CDialog(301)
    {
        AddEdit(1);
        AddEdit(2000)->setEnabled(false);
        AddEdit(2001);
        AddEdit(2002);
    }
    bool m_bChooseFocus = false;

protected:
    // Returning false after GotoDlgCtrl keeps the focus where this dialog put it.
    bool OnInitDialog() override
    {
        if (m_bChooseFocus) {
            GotoDlgCtrl(2002);
            return false;
        }
        return true;
    }
};

}  // namespace

TEST_F(DialogTest, FocusGoesToTheFirstEnabledControlOrWhereInitPutsIt)
{
    FocusDialog first;
    // An edit box with id 1 is no button: it is registered but not wired.
    first.GetDlgItem(1)->hide();
    // With 1 hidden and 2000 disabled, the first control that can take focus is 2001.
    script.OnDialog(301, [](CDialog& dlg) {
        EXPECT_EQ(dlg.FocusedControl(), dlg.GetDlgItem(2001));
        dlg.EndDialog(IDOK);
    });
    EXPECT_EQ(first.DoModal(), IDOK);

    FocusDialog chosen;
    chosen.m_bChooseFocus = true;
    script.OnDialog(301, [](CDialog& dlg) {
        EXPECT_EQ(dlg.FocusedControl(), dlg.GetDlgItem(2002));
        dlg.EndDialog(5);
    });
    EXPECT_EQ(chosen.DoModal(), 5);
}

namespace {

// Buttons only, Cancel first in the tab order, as a wizard page or a confirmation shows them.
class ButtonsOnlyDialog : public CDialog {
public:
    // Cancel is added first, so it comes first in the tab order. The read-only box asks to keep
    // Return.
    ButtonsOnlyDialog() : CDialog(302)
    {
        AddPushButton(IDCANCEL, QStringLiteral("Cancel"));
        AddPushButton(1003, QStringLiteral("Help"));
        AddPushButton(IDOK, QStringLiteral("Next >"));
        AddMultiLineEdit(1004)->setReadOnly(true);
        SetWantsReturn(1004);
    }
    int m_nOkCount = 0;

protected:
    void OnOK() override
    {
        ++m_nOkCount;
        CDialog::OnOK();
    }
};

}  // namespace

// Focus that would fall on a push button goes to the default one, so that Enter goes on;
// a box that wants Return keeps it.
TEST_F(DialogTest, EnterPressesTheDefaultButtonWhereTheFocusWouldFallOnAnother)
{
    // First focus would fall on Cancel; it goes to the default OK button instead, so Enter carries
    // on.
    ButtonsOnlyDialog dialog;
    script.OnDialog(302, [](CDialog& dlg) {
        EXPECT_EQ(dlg.FocusedControl(), dlg.GetDlgItem(IDOK));
        // A box that keeps Return presses nothing, read-only as it is.
        dlg.GotoDlgCtrl(1004);
        QTest::keyClick(dlg.GetDlgItem(1004), Qt::Key_Return);
        EXPECT_FALSE(dlg.HasEnded());
        // Focus moved to another button by the program, or left on nothing the user can
        // reach, goes back to the default button.
        dlg.GotoDlgCtrl(1003);
        dlg.FocusDefaultButtonInsteadOfOthers();
        EXPECT_EQ(dlg.FocusedControl(), dlg.GetDlgItem(IDOK));
        dlg.GotoDlgCtrl(1004);
        dlg.GetDlgItem(1004)->hide();
        dlg.FocusDefaultButtonInsteadOfOthers();
        EXPECT_EQ(dlg.FocusedControl(), dlg.GetDlgItem(IDOK));
        QTest::keyClick(dlg.FocusedControl(), Qt::Key_Return);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_nOkCount, 1);
}

// RegisterControl adds widgets that were not made through the Add calls. Each case writes a text
// and reads it back: a plain combo box selects the first item starting with the text, or nothing.
// A push button reads back without its mnemonic marker, while a label keeps the ampersand.
TEST(DialogControlTest, TextAndCheckStateOfEveryKindOfControl)
{
    UiScript script;
    CDialog dialog(400);
    auto* combo = new QComboBox(&dialog);
    combo->addItems({QStringLiteral("Visa"), QStringLiteral("MasterCard"), QStringLiteral("Amex")});
    auto* editable = new QComboBox(&dialog);
    editable->setEditable(true);
    dialog.RegisterControl(10, combo);
    dialog.RegisterControl(11, editable);
    dialog.RegisterControl(12, new QGroupBox(&dialog));
    dialog.AddEdit(13);
    dialog.AddMultiLineEdit(14);
    dialog.AddLabel(QStringLiteral("label"), 15);
    dialog.AddPushButton(16, QStringLiteral("button"));

    const struct {
        int id;
        QString set;
        QString expected;
    } cases[] = {
        {10, QStringLiteral("MasterCard"), QStringLiteral("MasterCard")},
        {10, QStringLiteral("Am"), QStringLiteral("Amex")},        // a list selects by prefix
        {10, QStringLiteral("Diners"), QString()},                 // nothing matches: no selection
        {11, QStringLiteral("Diners"), QStringLiteral("Diners")},  // an editable box takes any text
        {12, QStringLiteral("Card"), QStringLiteral("Card")},
        {13, QStringLiteral("one line"), QStringLiteral("one line")},
        {14, QStringLiteral("two\nlines"), QStringLiteral("two\nlines")},
        {15, QStringLiteral("a & b"), QStringLiteral("a & b")},
        {16, QStringLiteral("&Browse"), QStringLiteral("Browse")},  // as read: the mnemonic's marker gone
    };
    for (const auto& c : cases) {
        dialog.SetDlgItemText(c.id, c.set);
        EXPECT_EQ(dialog.GetDlgItemText(c.id), c.expected) << "control " << c.id;
    }

    QCheckBox* box = dialog.AddCheckBox(1117, QStringLiteral("Create default categories in new database"));
    int clicks = 0;
    QObject::connect(box, &QCheckBox::clicked, [&clicks] { ++clicks; });
    // CheckDlgButton sets the state without a click. PressButton, while the dialog is shown,
    // toggles the box back and fires clicked once.
    dialog.CheckDlgButton(1117, true);
    EXPECT_TRUE(dialog.IsDlgButtonChecked(1117));
    EXPECT_EQ(clicks, 0);  // setting the state is no click
    dialog.show();
    dialog.PressButton(1117);
    EXPECT_FALSE(dialog.IsDlgButtonChecked(1117));
    EXPECT_EQ(clicks, 1);
    dialog.hide();

    // Unknown ids read as empty and are reported.
    EXPECT_EQ(dialog.GetDlgItemText(999), QString());
    // A check-state query on an edit box is reported as a problem too, so with the unknown id 999
    // there are exactly two.
    EXPECT_FALSE(dialog.IsDlgButtonChecked(13));
    EXPECT_EQ(script.Problems().size(), 2) << Joined(script.Problems());
}

// Vault text moves as Windows-1252 bytes: the byte after "Caf" shows as é and reads back as the
// same single byte. A character that Windows-1252 cannot hold makes GetDlgItemVaultText fail. The
// bytes are then left as they were, and the refused-fields message appears, which ExpectMessage
// counts as no problem.
TEST(DialogVaultTextTest, VaultTextGoesThroughTheBoundary)
{
    UiScript script;
    CDialog dialog(401);
    dialog.AddEdit(1020);
    dialog.SetDlgItemVaultText(1020, "Caf\xE9");
    EXPECT_EQ(dialog.GetDlgItemText(1020), QStringLiteral(u"Café"));
    std::string bytes;
    ASSERT_TRUE(dialog.GetDlgItemVaultText(1020, QStringLiteral("Description"), bytes));
    EXPECT_EQ(bytes, "Caf\xE9");

    script.ExpectMessage(RefusedFieldsMessage({{1020, QStringLiteral("Description"), {QStringLiteral(u"☕")}}},
                                              VaultTextEncoding::Cp1252));
    dialog.SetDlgItemText(1020, QStringLiteral(u"Café ☕"));
    EXPECT_FALSE(dialog.GetDlgItemVaultText(1020, QStringLiteral("Description"), bytes));
    EXPECT_EQ(bytes, "Caf\xE9");
    EXPECT_TRUE(script.Problems().isEmpty()) << Joined(script.Problems());
}

// The program's own path: a real modal loop that a timer ends, as a user's click would.
TEST(DialogModalTest, UnscriptedDoModalReturnsTheEndDialogCode)
{
    // AllowUnscriptedModalLoops lets DoModal run a real event loop. The zero-delay timers fire
    // once that loop is running, and the 30-second timer is there only to end a loop that hangs.
    // Reusing the dialog runs OnInitDialog a second time, and the flag is reset for the tests that
    // follow.
    ASSERT_EQ(UiScript::Current(), nullptr);
    UiScript::AllowUnscriptedModalLoops(true);
    LoadDialog dialog;
    dialog.m_strInitialPath = QStringLiteral("/vaults/x.kvf");
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.SetDlgItemText(1004, QStringLiteral("pw"));
        dialog.PressButton(IDOK);
    });
    // A guard so that a fault ends the loop instead of hanging the test run.
    QTimer::singleShot(30000, &dialog, [&dialog] { dialog.done(-1); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_strPath, QStringLiteral("/vaults/x.kvf"));

    QTimer::singleShot(0, &dialog, [&dialog] { dialog.EndDialog(42); });
    EXPECT_EQ(dialog.DoModal(), 42);
    EXPECT_EQ(dialog.m_nInitCount, 2);
    UiScript::AllowUnscriptedModalLoops(false);
}

// A test that forgot its script gets the answer that changes nothing instead of a window
// that waits for ever.
TEST(DialogModalTest, WithoutScriptOffscreenNothingWaits)
{
    // With no script and no real loop allowed, every prompt gets the answer that changes nothing:
    // a dialog cancels without OnInitDialog, Yes/No answers IDNO, a notice answers IDOK and the
    // save chooser gives no path.
    ASSERT_EQ(UiScript::Current(), nullptr);
    LoadDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_nInitCount, 0);
    EXPECT_EQ(ShowMessage(nullptr, QStringLiteral("Delete?"), MessageButtons::YesNo), IDNO);
    EXPECT_EQ(ShowMessage(nullptr, QStringLiteral("Saved.")), IDOK);
    EXPECT_EQ(ChooseFileToSave(nullptr, QStringLiteral("Karvola Files (*.kvf)|*.kvf||"), QStringLiteral("kvf"),
                               QStringLiteral("My passwords")),
              std::nullopt);
}
