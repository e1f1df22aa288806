// The entry type dialog and the logon entry editor with its password generator, driven
// through the test script on the offscreen platform.

#include "app/dialogs/ChooseNewEntryTypeDlg.h"
#include "app/dialogs/CreateNewEntryDlg.h"
#include "core/Clock.h"
#include "core/Expiry.h"
#include "core/SettingsTable.h"
#include "core/VaultText.h"
#include "tests/app/AppTestSupport.h"
#include "ui/UiScript.h"
#include "ui/VaultFieldReader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using apptest::ExpectNoProblems;
using apptest::TabOrder;

namespace {

using Dlg = CCreateNewEntryDlg;

// The Expires value of a local date and time, worked out apart from the editor.
std::string Ticks(const QDate& date, const QTime& time)
{
    // Adds a fixed offset to the Unix seconds of the local date and time, then scales by
    // 10,000,000. Two dates one day apart therefore differ by 86400 × 10,000,000 in the stored
    // text. The product stays inside qint64 even for 9999-12-31.
    const qint64 seconds = QDateTime(date, time).toSecsSinceEpoch() + 11644473600LL;
    // The editor stores Expires as plain decimal digits, so the expected value is the decimal
    // string of the scaled count.
    return std::to_string(seconds * 10000000LL);
}

// Fetches the control with this id as a line edit, so tests can read its echo mode and read-only
// state directly.
QLineEdit* Edit(CDialog& dialog, int id)
{
    return dialog.GetDlgItemAs<QLineEdit>(id);
}

QDateTimeEdit* Picker(CDialog& dialog)
{
    // The expiry picker is the only date control the tests look at, so this helper takes no id.
    return dialog.GetDlgItemAs<QDateTimeEdit>(Dlg::IDC_EXPIRES);
}

// A logon record as the editor writes it, with the fields a test cares about.
std::string LogonRecord(const std::string& password, const std::string& passwordOld, const std::string& expires,
                        const std::string& lockDown = "TRUE")
{
    // Every field but the password, previous password, expiry and lock-down flag is fixed. Two
    // records built here differ only in what a test passes.
    LogonFields fields;
    fields.header = "Web sites";
    fields.description = "Mail";
    fields.userId = "joe";
    fields.password = password;
    fields.url = "https://mail.example.com";
    // A newline in the notes checks that multi-line text survives the round trip through the
    // editor.
    fields.notes = "line one\nline two";
    fields.expires = expires;
    fields.lockDownBrowser = lockDown;
    fields.passwordOld = passwordOld;
    // Tests compare the editor's output against records built by this same function. An unchanged
    // save must match it byte for byte.
    return MakeLogonRecord(fields);
}

// Each test runs with the clock pinned to one instant. Expiry dates the editor derives from "now"
// can then be predicted exactly.
class EntryEditorTest : public apptest::AppTest {
protected:
    void SetUp() override
    {
        // The base setup runs before the clock is pinned.
        AppTest::SetUp();
        // 10 March 2030, 12:34:56 UTC.
        Clock::Pin(Clock::TimePoint{} + std::chrono::seconds(1899462896));
        // The same pinned instant in the machine's local zone. The editor's dates are local, so
        // expectations are built from this value and hold in any time zone.
        m_now = QDateTime::fromSecsSinceEpoch(1899462896).toLocalTime();
    }
    // Unpins the clock so code after this test reads the real time again.
    void TearDown() override { Clock::Pin(std::nullopt); }

    // Runs the editor on editEntry (empty: create) with the handler standing in for the user;
    // returns the dialog's result and leaves the record in m_entry.
    int RunEditor(const std::string& editEntry, const std::function<void(Dlg&)>& handler,
                  const std::vector<std::string>* records = nullptr, const std::string& selected = {})
    {
        // The script's handler must be registered before DoModal. It runs once the dialog is shown
        // and stands in for the user.
        UiScript script;
        // Set inside the handler. If the dialog never opened, the EXPECT below fails instead of
        // the test passing with no checks run.
        bool handled = false;
        script.OnDialogAs<Dlg>(Dlg::IDD, [&](Dlg& dialog) {
            handled = true;
            handler(dialog);
        });
        // A dialog with an empty m_strEditEntry opens in create mode. A record opens it in edit
        // mode.
        Dlg dialog;
        dialog.m_strEditEntry = editEntry;
        // May be null, in which case the category list starts empty.
        dialog.m_pCategories = records;
        dialog.m_strSelectedCategory = selected;
        // Blocks until the handler presses a button that ends the dialog.
        const int result = dialog.DoModal();
        EXPECT_TRUE(handled);
        ExpectNoProblems(script);
        // Copied whatever the result, so tests can check that Cancel left the record empty.
        m_entry = dialog.m_strEntry;
        return result;
    }

    // Opens the editor on editEntry, types password into both boxes when given, saves and
    // returns the record.
    std::string SaveWithPassword(const std::string& editEntry, const std::optional<QString>& password)
    {
        // With nullopt, both password boxes keep what the editor loaded from editEntry. This is
        // how the tests save an entry unchanged.
        const int result = RunEditor(editEntry, [&](Dlg& d) {
            if (password) {
                d.SetDlgItemText(Dlg::IDC_PASSWORD, *password);
                d.SetDlgItemText(Dlg::IDC_VERIFY, *password);
            }
            d.PressButton(IDOK);
        });
        // Every caller expects a successful save. A validation message would leave the dialog open
        // and fail this check.
        EXPECT_EQ(result, IDOK);
        return m_entry;
    }

    // The pinned "now" in local time, set in SetUp.
    QDateTime m_now;
    std::string m_entry;
};

// --- The entry type dialog ---

TEST_F(EntryEditorTest, EntryTypeDialogSwitchesBetweenItsTwoButtons)
{
    // The two radio buttons must be exclusive. The dialog's m_bLogonEntry and m_bCardEntry must
    // follow each click, not only the final one.
    UiScript script;
    script.OnDialog(CChooseNewEntryTypeDlg::IDD, [](CDialog& d) {
        auto& dialog = static_cast<CChooseNewEntryTypeDlg&>(d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Karvola - Choose Entry Type"));
        EXPECT_EQ(d.GetDlgItemText(CChooseNewEntryTypeDlg::IDC_LOGON_ENTRY),
                  QStringLiteral("Username and password logon entry"));
        EXPECT_EQ(d.GetDlgItemText(CChooseNewEntryTypeDlg::IDC_CARD_ENTRY),
                  QStringLiteral("Credit card details entry"));
        EXPECT_TRUE(d.IsDlgButtonChecked(CChooseNewEntryTypeDlg::IDC_LOGON_ENTRY));
        EXPECT_FALSE(d.IsDlgButtonChecked(CChooseNewEntryTypeDlg::IDC_CARD_ENTRY));
        EXPECT_EQ(dialog.m_bLogonEntry, 1);
        EXPECT_EQ(dialog.m_bCardEntry, 0);

        // Choosing the card button clears the logon button and swaps both member flags.
        d.PressButton(CChooseNewEntryTypeDlg::IDC_CARD_ENTRY);
        EXPECT_FALSE(d.IsDlgButtonChecked(CChooseNewEntryTypeDlg::IDC_LOGON_ENTRY));
        EXPECT_TRUE(d.IsDlgButtonChecked(CChooseNewEntryTypeDlg::IDC_CARD_ENTRY));
        EXPECT_EQ(dialog.m_bLogonEntry, 0);
        EXPECT_EQ(dialog.m_bCardEntry, 1);
        // A second click on the set button leaves it set.
        d.PressButton(CChooseNewEntryTypeDlg::IDC_CARD_ENTRY);
        EXPECT_TRUE(d.IsDlgButtonChecked(CChooseNewEntryTypeDlg::IDC_CARD_ENTRY));
        EXPECT_EQ(dialog.m_bCardEntry, 1);

        // Switching back restores the opening state, checking that the flags move both ways.
        d.PressButton(CChooseNewEntryTypeDlg::IDC_LOGON_ENTRY);
        EXPECT_TRUE(d.IsDlgButtonChecked(CChooseNewEntryTypeDlg::IDC_LOGON_ENTRY));
        EXPECT_FALSE(d.IsDlgButtonChecked(CChooseNewEntryTypeDlg::IDC_CARD_ENTRY));
        EXPECT_EQ(dialog.m_bLogonEntry, 1);
        EXPECT_EQ(dialog.m_bCardEntry, 0);
        // The card button is left chosen, so the values after DoModal show what OK kept.
        d.PressButton(CChooseNewEntryTypeDlg::IDC_CARD_ENTRY);
        d.PressButton(IDOK);
    });
    CChooseNewEntryTypeDlg dialog;
    // OK must keep the card choice made last in the handler.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_bLogonEntry, 0);
    EXPECT_EQ(dialog.m_bCardEntry, 1);
    // The dialog object still exists after DoModal, so its child labels can be read here.
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Type of entry you wish to create")));
    ExpectNoProblems(script);
}

// --- Opening ---

TEST_F(EntryEditorTest, NewEntryOpensWithTheGeneratorDefaultsAndTheExpirySettings)
{
    // The stored exclusions are loaded into the exclude box when the editor opens.
    ASSERT_TRUE(WriteSettingString(Setting::PassExcludeChars, "lO0"));
    struct Case {
        std::optional<std::uint32_t> neverExpires;
        std::optional<std::uint32_t> expireInDays;
        bool expectNever;
        int expectDays;
    };
    // Written settings persist from one case to the next. The case that writes nothing must come
    // first to see the defaults of 30 days and not "never". The last case shows that a
    // never-expires value of 2 is not treated as set.
    const Case cases[] = {
        {std::nullopt, std::nullopt, false, 30},
        {0, 7, false, 7},
        {1, 30, true, 30},
        {2, 0, false, 0},  // only 1 means never
    };
    for (const Case& c : cases) {
        if (c.neverExpires) {
            ASSERT_TRUE(WriteSettingDword(Setting::DefaultPassNeverExpires, *c.neverExpires));
        }
        if (c.expireInDays) {
            ASSERT_TRUE(WriteSettingDword(Setting::DefaultPassExpireInDays, *c.expireInDays));
        }
        // Each case opens a fresh editor, so the settings are read again every time.
        RunEditor({}, [&](Dlg& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Karvola - Create New Entry"));
            // The generator opens with length 8, upper, lower and digits ticked, and symbols
            // unticked.
            EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_LENGTH), QStringLiteral("8"));
            EXPECT_TRUE(d.IsDlgButtonChecked(Dlg::IDC_USE_UPPER));
            EXPECT_TRUE(d.IsDlgButtonChecked(Dlg::IDC_USE_LOWER));
            EXPECT_TRUE(d.IsDlgButtonChecked(Dlg::IDC_USE_DIGITS));
            EXPECT_FALSE(d.IsDlgButtonChecked(Dlg::IDC_USE_SPECIAL));
            EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_EXCLUDE_CHARS), QStringLiteral("lO0"));
            EXPECT_TRUE(d.IsDlgButtonChecked(Dlg::IDC_LOCK_DOWN_BROWSER));
            EXPECT_EQ(Edit(d, Dlg::IDC_PASSWORD)->echoMode(), QLineEdit::Password);
            EXPECT_EQ(Edit(d, Dlg::IDC_VERIFY)->echoMode(), QLineEdit::Password);
            EXPECT_EQ(Edit(d, Dlg::IDC_PASSWORD_OLD)->echoMode(), QLineEdit::Password);
            // A new entry has no previous password, so its box and its show button start disabled.
            EXPECT_FALSE(d.GetDlgItem(Dlg::IDC_PASSWORD_OLD)->isEnabled());
            EXPECT_FALSE(d.GetDlgItem(Dlg::IDC_SHOW_PASSWORD_OLD)->isEnabled());

            EXPECT_EQ(d.IsDlgButtonChecked(Dlg::IDC_NEVER_EXPIRES), c.expectNever);
            // The picker is disabled exactly when "Never expires" is ticked.
            EXPECT_EQ(Picker(d)->isEnabled(), !c.expectNever);
            // With days = 7, the picker shows today + 7 days.
            EXPECT_EQ(Picker(d)->date(), m_now.date().addDays(c.expectDays));
            // A new entry keeps the time of day it was opened at, unlike an opened record, whose
            // expiry is set to midnight.
            EXPECT_EQ(d.m_dtExpires, QDateTime(m_now.date().addDays(c.expectDays), m_now.time()));
            d.PressButton(IDCANCEL);
        });
    }
}

// Checks the focus chain, every caption and label, and a few control settings in one open editor.
TEST_F(EntryEditorTest, EditorShowsEveryControlInTabOrderWithItsText)
{
    RunEditor({}, [](Dlg& d) {
        std::vector<int> tabOrder;
        // Walks the focus chain from the dialog until it wraps back to it. Labels and any widget
        // that takes no Tab focus are skipped, so only reachable controls are listed.
        for (QWidget* w = d.nextInFocusChain(); w && w != &d; w = w->nextInFocusChain()) {
            const int id = d.GetDlgCtrlID(w);
            if (id != IDC_STATIC && (w->focusPolicy() & Qt::TabFocus))
                tabOrder.push_back(id);
        }
        const std::vector<int> expectedOrder = {
            Dlg::IDC_CATEGORY,
            IDOK,
            IDCANCEL,
            Dlg::IDC_DESCRIPTION,
            Dlg::IDC_USER_ID,
            Dlg::IDC_PASSWORD,
            Dlg::IDC_SHOW_PASSWORD,
            Dlg::IDC_VERIFY,
            Dlg::IDC_EXPIRES,
            Dlg::IDC_NEVER_EXPIRES,
            Dlg::IDC_PASSWORD_OLD,
            Dlg::IDC_SHOW_PASSWORD_OLD,
            Dlg::IDC_URL,
            Dlg::IDC_LOCK_DOWN_BROWSER,
            Dlg::IDC_NOTES,
            Dlg::IDC_USE_UPPER,
            Dlg::IDC_USE_LOWER,
            Dlg::IDC_USE_DIGITS,
            Dlg::IDC_USE_SPECIAL,
            Dlg::IDC_EXCLUDE_CHARS,
            Dlg::IDC_LENGTH,
            Dlg::IDC_GENERATE,
            Dlg::IDC_USE_WORDS,
            Dlg::IDC_WORD_COUNT,
        };
        // The whole list is compared at once, so a control moved or added anywhere in the chain
        // fails the check.
        EXPECT_EQ(tabOrder, expectedOrder);

        // Captions belong to buttons and check boxes. The label texts are checked separately
        // below.
        const std::pair<int, const char*> texts[] = {
            {Dlg::IDC_SHOW_PASSWORD, "Show password"},
            {Dlg::IDC_NEVER_EXPIRES, "Never expires"},
            {Dlg::IDC_SHOW_PASSWORD_OLD, "Show previous password"},
            {Dlg::IDC_LOCK_DOWN_BROWSER,
             "Secure my web browser before loading this web site. (Helps stop spyware from\n"
             " stealing your password and personal information)"},
            {Dlg::IDC_USE_UPPER, "Use A - Z characters"},
            {Dlg::IDC_USE_LOWER, "Use a - z characters"},
            {Dlg::IDC_USE_DIGITS, "Use 0 - 9 numbers"},
            {Dlg::IDC_USE_SPECIAL, "Use symbols"},
            {Dlg::IDC_GENERATE, "Generate password"},
            {Dlg::IDC_USE_WORDS, "Passphrase of"},
            {IDOK, "Save"},
            {IDCANCEL, "Cancel"},
        };
        // The id is streamed into a failure so it shows which control had the wrong caption.
        for (const auto& [id, text] : texts)
            EXPECT_EQ(d.GetDlgItemText(id), QString::fromLatin1(text)) << id;

        // Labels carry no control id, so they are only looked up as a set of texts.
        const QStringList labels = apptest::LabelTexts(d);
        for (const char* text :
             {"Select or enter a new category to place this entry in", "Enter a description", "Username or ID",
              "Password", "Verify Password", "Web site URL", "Notes", "Password expire date (if applicable)",
              "Auto generate a password", "Exclude these characters", "Password length",
              "Your previous password (if applicable)", "words"})
            EXPECT_TRUE(labels.contains(QString::fromLatin1(text))) << text;

        // The category combo is editable, so a new category can be typed as well as picked.
        EXPECT_TRUE(d.m_comboCategory->isEditable());
        // The previous password can be shown but never edited.
        EXPECT_TRUE(Edit(d, Dlg::IDC_PASSWORD_OLD)->isReadOnly());
        QDateTimeEdit* picker = Picker(d);
        EXPECT_TRUE(picker->calendarPopup());
        EXPECT_TRUE(picker->alignment() & Qt::AlignRight);
        // The long date: weekday and month by name.
        picker->setDate(QDate(2031, 7, 4));
        // 4 July 2031 gives "Friday, July 4, 2031", the long form with weekday and month names.
        EXPECT_EQ(picker->text(), QStringLiteral("Friday, July 4, 2031"));

        // Enter in the notes box starts a new line rather than saving.
        auto* notes = d.GetDlgItemAs<QPlainTextEdit>(Dlg::IDC_NOTES);
        // Key clicks go to the focused widget, so the notes box takes focus first.
        notes->setFocus();
        QTest::keyClicks(notes, QStringLiteral("one"));
        QTest::keyClick(notes, Qt::Key_Return);
        QTest::keyClicks(notes, QStringLiteral("two"));
        EXPECT_EQ(notes->toPlainText(), QStringLiteral("one\ntwo"));
        // Return in the notes box must not trigger the dialog's default button. If it did, the
        // dialog would already have ended.
        EXPECT_FALSE(d.HasEnded());
        d.PressButton(IDCANCEL);
    });
}

TEST_F(EntryEditorTest, AnExpiryDayCountBeyondThePickerGivesItsLastDay)
{
    // 0xFFFFFFFF days is far past any date the picker allows. The editor must clamp the result and
    // not wrap or reject it.
    ASSERT_TRUE(WriteSettingDword(Setting::DefaultPassExpireInDays, 0xFFFFFFFFu));
    // A description is entered only so the save passes validation and the clamped date reaches the
    // record.
    RunEditor({}, [&](Dlg& d) {
        EXPECT_EQ(Picker(d)->date(), QDate(9999, 12, 31));
        d.SetDlgItemText(Dlg::IDC_DESCRIPTION, QStringLiteral("Far away"));
        d.PressButton(IDOK);
    });
    bool expired = true;
    // expired starts true, so the check below proves FormatExpiry actively set it to false for a
    // date this far ahead.
    EXPECT_EQ(FormatExpiry(GetTagValue(m_entry, Tag::Expires), expired), "Friday, December 31, 9999");
    EXPECT_FALSE(expired);
}

// The date box shows its longest dates whole, and "Never expires" beside it overlaps
// nothing.
TEST_F(EntryEditorTest, TheExpiryBoxShowsItsLongestDatesWhole)
{
    RunEditor({}, [&](Dlg& d) {
        QDateTimeEdit* picker = Picker(d);
        auto* text = picker->findChild<QLineEdit*>();
        ASSERT_NE(text, nullptr);
        // Each listed date is set in turn. Its long form must fit the inner text width of the
        // picker's line edit.
        for (const QDate& date : {QDate(2026, 12, 16), QDate(2027, 9, 29), QDate(9999, 12, 31)}) {
            picker->setDate(date);
            // Less the two pixels the edit keeps clear on either side of its text.
            const int room =
                text->contentsRect().width() - text->textMargins().left() - text->textMargins().right() - 4;
            // Measured with the edit's own font. A date wider than the room would be clipped or
            // scrolled in the box.
            EXPECT_LE(text->fontMetrics().horizontalAdvance(text->text()), room) << text->text().toStdString();
        }
        const QRect never = d.GetDlgItem(Dlg::IDC_NEVER_EXPIRES)->geometry();
        // "Never expires" sits near these controls, so its rectangle must meet none of them.
        for (int other : {Dlg::IDC_EXPIRES, Dlg::IDC_GENERATE, Dlg::IDC_PASSWORD_OLD, Dlg::IDC_SHOW_PASSWORD_OLD})
            EXPECT_FALSE(never.intersects(d.GetDlgItem(other)->geometry())) << other;
        // geometry().right() is the last pixel column of the picker, so it may equal but not pass
        // the dialog's width.
        EXPECT_LE(picker->geometry().right(), d.width());
        d.PressButton(IDCANCEL);
    });
}

TEST_F(EntryEditorTest, CategoryListNamesEachCategoryOnceAndPreselects)
{
    // Two headers differ only in case. One record also has a description, which must not affect
    // the list.
    const std::vector<std::string> records = {
        "<Header>Web sites</Header>",
        "<Header>banking</Header><Description>Bank</Description>",
        "<Header>Banking</Header>",
        "<Header>Email</Header>",
    };
    RunEditor(
        {},
        [](Dlg& d) {
            QStringList items;
            for (int i = 0; i < d.m_comboCategory->count(); ++i)
                items << d.m_comboCategory->itemText(i);
            // The duplicate is dropped case-insensitively and the first spelling, "banking", is
            // kept. The list is sorted without regard to case: banking, Email, Web sites.
            EXPECT_EQ(items,
                      (QStringList{QStringLiteral("banking"), QStringLiteral("Email"), QStringLiteral("Web sites")}));
            // The selected category passed to the editor becomes the combo's current text.
            EXPECT_EQ(d.m_comboCategory->currentText(), QStringLiteral("Email"));
            d.PressButton(IDCANCEL);
        },
        &records, "Email");
}

TEST_F(EntryEditorTest, EditModeShowsTheEntry)
{
    // The expiry carries a time of 15:20:07. The check at m_dtExpires shows the editor keeps only
    // the day.
    const std::string expires = Ticks(m_now.date().addDays(100), QTime(15, 20, 7));
    RunEditor(LogonRecord("pa$$", "older", expires), [&](Dlg& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Karvola - Edit Entry"));
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_CATEGORY), QStringLiteral("Web sites"));
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_DESCRIPTION), QStringLiteral("Mail"));
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_USER_ID), QStringLiteral("joe"));
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_PASSWORD), QStringLiteral("pa$$"));
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_VERIFY), QStringLiteral("pa$$"));
        // Both password boxes show the current password. The previous one appears in its own
        // read-only box.
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_PASSWORD_OLD), QStringLiteral("older"));
        // A record with a previous password enables that box and its show button. The show button
        // stays disabled when there is none.
        EXPECT_TRUE(d.GetDlgItem(Dlg::IDC_PASSWORD_OLD)->isEnabled());
        EXPECT_TRUE(d.GetDlgItem(Dlg::IDC_SHOW_PASSWORD_OLD)->isEnabled());
        EXPECT_EQ(Edit(d, Dlg::IDC_PASSWORD_OLD)->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_URL), QStringLiteral("https://mail.example.com"));
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_NOTES), QStringLiteral("line one\nline two"));
        EXPECT_FALSE(d.IsDlgButtonChecked(Dlg::IDC_NEVER_EXPIRES));
        EXPECT_TRUE(Picker(d)->isEnabled());
        // Only the day is kept from the stored expiry. The time becomes midnight.
        EXPECT_EQ(d.m_dtExpires, QDateTime(m_now.date().addDays(100), QTime(0, 0)));
        EXPECT_TRUE(d.IsDlgButtonChecked(Dlg::IDC_LOCK_DOWN_BROWSER));
        d.PressButton(IDCANCEL);
    });
    // Cancel in edit mode leaves m_strEntry empty; it does not echo back the original record.
    EXPECT_EQ(m_entry, "");
}

// Escape (or closing the window) throws typed changes away only when the user says so; an
// unchanged editor, and the Cancel button, close at once.
TEST_F(EntryEditorTest, EscapeAsksBeforeTypedChangesAreDiscarded)
{
    // The loop runs once with no change and once with typed notes. Only the typed run should ask
    // the question.
    const QString question = QStringLiteral("Discard the changes you made to this entry?");
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "unchanged");
        UiScript script;
        if (typed) {
            // Answers are used in the order queued. The first Escape is answered No and the second
            // Yes.
            script.ExpectMessage(question, IDNO);
            script.ExpectMessage(question, IDYES);
        }
        bool stayedOpen = false;
        script.OnDialogAs<Dlg>(Dlg::IDD, [&](Dlg& d) {
            if (typed)
                d.SetDlgItemText(Dlg::IDC_NOTES, QStringLiteral("new notes"));
            // In the unchanged run this Escape closes the editor at once, with no question.
            QTest::keyClick(&d, Qt::Key_Escape);
            if (!typed)
                return;
            // No: the editor stays with what was typed.
            stayedOpen = !d.HasEnded() && d.GetDlgItemText(Dlg::IDC_NOTES) == QStringLiteral("new notes");
            // The second question is answered Yes, so this Escape ends the dialog with IDCANCEL.
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        Dlg dialog;
        // An empty expiry makes the record never expire; the case needs only a password.
        dialog.m_strEditEntry = LogonRecord("pw", "", "");
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        ExpectNoProblems(script);
        // Two questions in the typed run, one per Escape, and none in the unchanged run.
        EXPECT_EQ(script.MessageTexts().size(), typed ? 2 : 0);
        EXPECT_EQ(stayedOpen, typed);
        EXPECT_EQ(dialog.m_strEntry, "");
    }

    // The Cancel button is the user's own choice to discard.
    UiScript script;
    // The description changes and then Cancel is pressed. No question is expected, unlike Escape
    // with changes.
    script.OnDialogAs<Dlg>(Dlg::IDD, [](Dlg& d) {
        d.SetDlgItemText(Dlg::IDC_DESCRIPTION, QStringLiteral("changed"));
        d.PressButton(IDCANCEL);
    });
    Dlg dialog;
    // No m_strEditEntry is set, so this editor runs in create mode.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ExpectNoProblems(script);
    EXPECT_TRUE(script.MessageTexts().isEmpty());
}

// On a screen too low for the whole editor the notes box gives up height, so that nothing is cut
// off at the bottom; it stays inside the dialog either way.
TEST_F(EntryEditorTest, TheEditorFitsTheScreenWithItsNotesBoxWhole)
{
    RunEditor({}, [](Dlg& d) {
        const QWidget* notes = d.GetDlgItem(Dlg::IDC_NOTES);
        ASSERT_NE(notes, nullptr);
        // The bottom pixel row of the notes box lies inside the dialog, on any screen.
        EXPECT_LE(notes->geometry().bottom(), d.height() - 1);
        // However much it shrinks, the notes box keeps room for at least three lines of its font.
        EXPECT_GE(notes->height(), 3 * notes->fontMetrics().lineSpacing());
        const int available = d.screen()->availableGeometry().height();
        // MapDialogRect turns the dialog-unit rectangle into pixels. When the notes box is shorter
        // than that height it has given up room, and the dialog must then fit the screen's
        // available height.
        if (notes->height() < d.MapDialogRect(QRect(7, 252, 279, 78)).height()) {
            EXPECT_LE(d.height(), available);
        }
        d.PressButton(IDCANCEL);
    });
}

TEST_F(EntryEditorTest, EditModeReadsExpiryAndLockDownFlag)
{
    // Fourteen days is the offer for a record with no expiry or an expired one. It is distinct
    // from the 30-day default so the case is recognisable.
    ASSERT_TRUE(WriteSettingDword(Setting::DefaultPassExpireInDays, 14));
    const QDate ownDay = m_now.date().addDays(3);
    struct Case {
        std::string expires;
        std::string lockDown;
        bool expectNever;
        QDate expectDate;
        bool expectLockDown;
    };
    // The cases run in order. Empty expiry means "Never expires", with the picker still set 14
    // days ahead. Lowercase "true" and an empty flag both leave lock-down unticked, as does
    // "FALSE". A stored time of 23:59:59 keeps its own day and does not roll over.
    const Case cases[] = {
        {"", "TRUE", true, m_now.date().addDays(14), true},
        // Expired a day ago: offered today plus the setting's days afresh.
        {Ticks(m_now.date().addDays(-1), QTime(9, 0)), "true", false, m_now.date().addDays(14), false},
        {Ticks(ownDay, QTime(23, 59, 59)), "FALSE", false, ownDay, false},
        {Ticks(ownDay, QTime(0, 0)), "", false, ownDay, false},
    };
    for (const Case& c : cases) {
        // Each record has no previous password, so the disabled-button check holds in every case.
        RunEditor(LogonRecord("pw", "", c.expires, c.lockDown), [&](Dlg& d) {
            EXPECT_EQ(d.IsDlgButtonChecked(Dlg::IDC_NEVER_EXPIRES), c.expectNever) << c.expires;
            EXPECT_EQ(Picker(d)->isEnabled(), !c.expectNever) << c.expires;
            EXPECT_EQ(Picker(d)->date(), c.expectDate) << c.expires;
            if (!c.expectNever) {
                // The stored time is not kept; edit mode always shows midnight of the stored day.
                EXPECT_EQ(d.m_dtExpires.time(), QTime(0, 0)) << c.expires;
            }
            EXPECT_EQ(d.IsDlgButtonChecked(Dlg::IDC_LOCK_DOWN_BROWSER), c.expectLockDown) << c.lockDown;
            // No previous password: its box and button stay disabled.
            EXPECT_FALSE(d.GetDlgItem(Dlg::IDC_SHOW_PASSWORD_OLD)->isEnabled());
            d.PressButton(IDCANCEL);
        });
    }
}

// --- Saving ---

TEST_F(EntryEditorTest, UnchangedEntryKeepsItsDayAtMidnightAndItsPreviousPassword)
{
    // Forty days ahead, so the expiry is not yet past and the stored day is kept.
    const QDate ownDay = m_now.date().addDays(40);
    const std::string saved =
        SaveWithPassword(LogonRecord("current", "older", Ticks(ownDay, QTime(17, 45, 30))), std::nullopt);
    // The saved record equals the opened one with its time set to midnight. The previous password
    // "older" is kept because the password did not change.
    EXPECT_EQ(saved, LogonRecord("current", "older", Ticks(ownDay, QTime(0, 0))));
}

TEST_F(EntryEditorTest, ChangingThePasswordKeepsTheOneTheEntryOpenedWith)
{
    // A save without a password change gives no previous password.
    const std::string first = SaveWithPassword(LogonRecord("first", "", ""), std::nullopt);
    EXPECT_EQ(GetTagValue(first, Tag::PasswordOld), "");

    // The password the entry was opened with, "first", becomes the previous password.
    const std::string second = SaveWithPassword(first, QStringLiteral("second"));
    EXPECT_EQ(GetTagValue(second, Tag::Password), "second");
    EXPECT_EQ(GetTagValue(second, Tag::PasswordOld), "first");

    // Only one step of history is kept: "first" is gone and "second" is now previous.
    const std::string third = SaveWithPassword(second, QStringLiteral("third"));
    EXPECT_EQ(GetTagValue(third, Tag::Password), "third");
    EXPECT_EQ(GetTagValue(third, Tag::PasswordOld), "second");

    // Saving the third record unchanged gives exactly the same text. An unchanged password does
    // not move into PasswordOld.
    const std::string again = SaveWithPassword(third, std::nullopt);
    EXPECT_EQ(again, third);
}

// Checks the exact text of a new record, covering trimming, encoding and the default tag values.
TEST_F(EntryEditorTest, NewEntryRecordByteForByte)
{
    const std::vector<std::string> records = {"<Header>Web sites</Header>"};
    const int result = RunEditor(
        {},
        [](Dlg& d) {
            // The é is written as the single byte 0xE9 in the record below, one byte for the
            // character.
            d.SetDlgItemText(Dlg::IDC_DESCRIPTION, QStringLiteral("Caf\u00e9 login"));
            // The username is trimmed to "joe", while the password keeps its leading and trailing
            // spaces.
            d.SetDlgItemText(Dlg::IDC_USER_ID, QStringLiteral("  joe \t"));
            d.SetDlgItemText(Dlg::IDC_PASSWORD, QStringLiteral(" s3cret "));
            d.SetDlgItemText(Dlg::IDC_VERIFY, QStringLiteral(" s3cret "));
            d.SetDlgItemText(Dlg::IDC_URL, QStringLiteral("https://cafe.example.com"));
            d.SetDlgItemText(Dlg::IDC_NOTES, QStringLiteral("a\nb"));
            // "Never expires" leaves the Expires tag empty and disables the picker.
            d.PressButton(Dlg::IDC_NEVER_EXPIRES);
            EXPECT_FALSE(Picker(d)->isEnabled());
            // Lock-down starts ticked in a new entry, so one press makes it FALSE.
            d.PressButton(Dlg::IDC_LOCK_DOWN_BROWSER);
            d.PressButton(IDOK);
        },
        &records, "Web sites");
    EXPECT_EQ(result, IDOK);
    // The tag order is fixed, CreditCard is FALSE for a logon entry, and the empty PasswordOld is
    // still written.
    EXPECT_EQ(m_entry,
              "<Entry><Header>Web sites</Header><Description>Caf\xe9 login</Description><CreditCard>FALSE</CreditCard>"
              "<UserID>joe</UserID><Password> s3cret </Password><URL>https://cafe.example.com</URL>"
              "<Notes>a\nb</Notes><Expires></Expires><LockDownBrowser>FALSE</LockDownBrowser>"
              "<PasswordOld></PasswordOld></Entry>");
}

TEST_F(EntryEditorTest, NewEntryExpiresOnThePickedDayAtTheTimeItOpened)
{
    RunEditor({}, [](Dlg& d) {
        d.SetDlgItemText(Dlg::IDC_DESCRIPTION, QStringLiteral("Shop"));
        // The date is changed and the time is not, so the record keeps the time of day the editor
        // opened at.
        Picker(d)->setDate(QDate(2031, 7, 4));
        d.PressButton(IDOK);
    });
    EXPECT_EQ(GetTagValue(m_entry, Tag::Expires), Ticks(QDate(2031, 7, 4), m_now.time()));
    EXPECT_EQ(GetTagValue(m_entry, Tag::PasswordOld), "");
    EXPECT_EQ(GetTagValue(m_entry, Tag::LockDownBrowser), "TRUE");
    // No categories were passed, so the header stays empty; an empty category is not refused.
    EXPECT_EQ(GetTagValue(m_entry, Tag::Header), "");
}

TEST_F(EntryEditorTest, SaveChecksPasswordsThenDescriptionAndStaysOpen)
{
    UiScript script;
    // The messages are expected in this order: the mismatch first, then the missing description.
    script.ExpectMessage(QStringLiteral("Error, passwords do not match please try again."));
    script.ExpectMessage(QStringLiteral("Error, you must enter a description."));
    script.OnDialogAs<Dlg>(Dlg::IDD, [](Dlg& d) {
        // Both faults at once: the passwords are named first.
        d.SetDlgItemText(Dlg::IDC_PASSWORD, QStringLiteral("abc"));
        // "abc " differs from "abc" only by a trailing space. The passwords are compared as typed,
        // not trimmed.
        d.SetDlgItemText(Dlg::IDC_VERIFY, QStringLiteral("abc "));
        d.PressButton(IDOK);
        EXPECT_FALSE(d.HasEnded());
        d.SetDlgItemText(Dlg::IDC_VERIFY, QStringLiteral("abc"));
        d.PressButton(IDOK);
        EXPECT_FALSE(d.HasEnded());
        // A refused save writes nothing into m_strEntry.
        EXPECT_EQ(d.m_strEntry, "");
        // A description of blanks is one; an empty category is allowed.
        d.SetDlgItemText(Dlg::IDC_DESCRIPTION, QStringLiteral("  "));
        // Two blanks count as a description and are saved untrimmed, as the find below shows.
        d.PressButton(IDOK);
    });
    Dlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_NE(dialog.m_strEntry.find("<Header></Header><Description>  </Description>"), std::string::npos)
        << dialog.m_strEntry;
    // Only the two refusals produced messages. The final save succeeded without one.
    EXPECT_EQ(script.MessageTexts().size(), 2);
    ExpectNoProblems(script);
}

TEST_F(EntryEditorTest, PasswordsAreCutAtTheBoxLimitOnSave)
{
    // 5000 characters is longer than the 4027 the editor keeps.
    const QString longPassword(5000, QLatin1Char('x'));
    RunEditor({}, [&](Dlg& d) {
        d.SetDlgItemText(Dlg::IDC_DESCRIPTION, QStringLiteral("Long"));
        // Only the first 4027 characters are compared.
        d.SetDlgItemText(Dlg::IDC_PASSWORD, longPassword);
        // The verify box matches in its first 4027 characters and differs after them. The save
        // succeeds only if both are cut before comparing.
        d.SetDlgItemText(Dlg::IDC_VERIFY, longPassword.left(4027) + QStringLiteral("different tail"));
        d.PressButton(IDOK);
    });
    // The stored password is the first 4027 characters.
    EXPECT_EQ(GetTagValue(m_entry, Tag::Password), std::string(4027, 'x'));
}

TEST_F(EntryEditorTest, ValuesHoldingVaultTagsAreRefused)
{
    struct Case {
        int id;
        QString text;
        QString boxName;
    };
    // Each value holds a tag the record format uses in one of the six boxes. The box names are
    // checked in the message text.
    const Case cases[] = {
        {Dlg::IDC_CATEGORY, QStringLiteral("A<Entry>"), QStringLiteral("the category box")},
        {Dlg::IDC_DESCRIPTION, QStringLiteral("x</Description>y"), QStringLiteral("the description box")},
        {Dlg::IDC_USER_ID, QStringLiteral("<Password>"), QStringLiteral("the username box")},
        {Dlg::IDC_PASSWORD, QStringLiteral("</Entry>"), QStringLiteral("the password box")},
        {Dlg::IDC_URL, QStringLiteral("http://x/<URL>"), QStringLiteral("the web site URL box")},
        {Dlg::IDC_NOTES, QStringLiteral("see <Notes>"), QStringLiteral("the notes box")},
    };
    for (const Case& c : cases) {
        UiScript script;
        // The refusal message is answered OK and the editor stays open.
        script.AnswerNextMessage(IDOK);
        script.OnDialogAs<Dlg>(Dlg::IDD, [&](Dlg& d) {
            d.SetDlgItemText(Dlg::IDC_DESCRIPTION, QStringLiteral("Fine"));
            d.SetDlgItemText(c.id, c.text);
            // The verify box gets the same text, so the mismatch check does not fire before the
            // tag check.
            if (c.id == Dlg::IDC_PASSWORD)
                d.SetDlgItemText(Dlg::IDC_VERIFY, c.text);
            d.PressButton(IDOK);
            EXPECT_FALSE(d.HasEnded()) << c.boxName.toStdString();
            // A refused save leaves both the record and the previous password empty.
            EXPECT_EQ(d.m_strEntry, "");
            EXPECT_EQ(d.m_strPasswordOld, "");
            d.PressButton(IDCANCEL);
        });
        Dlg dialog;
        // A refused save is only closed by Cancel here, so DoModal returns IDCANCEL.
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(dialog.m_strEntry, "");
        // Exactly one message per case. ASSERT stops before indexing an empty list.
        ASSERT_EQ(script.MessageTexts().size(), 1);
        // Only the start is fixed: the box's name, then the offending text in quotes.
        EXPECT_TRUE(script.MessageTexts()[0].startsWith(QStringLiteral("The text in ") + c.boxName + " holds \""))
            << script.MessageTexts()[0].toStdString();
        ExpectNoProblems(script);
    }
}

TEST_F(EntryEditorTest, TextTheVaultCannotHoldIsRefusedWhereItMatters)
{
    // U+2603 is outside the Cp1252 encoding that RefusedFieldsMessage is told to use.
    const QString snowman = QString(QChar(0x2603));
    UiScript script;
    // The expected texts are built with the same RefusedFieldsMessage helper. The notes refusal
    // comes on save and the length refusal on Generate, in that order.
    script.ExpectMessage(RefusedFieldsMessage({{Dlg::IDC_NOTES, QStringLiteral("the notes box"), {snowman}}},
                                              VaultTextEncoding::Cp1252));
    script.ExpectMessage(RefusedFieldsMessage({{Dlg::IDC_LENGTH, QStringLiteral("the password length box"), {snowman}}},
                                              VaultTextEncoding::Cp1252));
    script.OnDialogAs<Dlg>(Dlg::IDD, [&](Dlg& d) {
        // A description is given so the only reason to refuse the save is the notes text.
        d.SetDlgItemText(Dlg::IDC_DESCRIPTION, QStringLiteral("Snow"));
        d.SetDlgItemText(Dlg::IDC_NOTES, QStringLiteral("cold ") + snowman);
        d.PressButton(IDOK);
        EXPECT_FALSE(d.HasEnded());

        // The generator refuses a length it cannot store, and remembers nothing of its boxes.
        d.SetDlgItemText(Dlg::IDC_EXCLUDE_CHARS, QStringLiteral("Il1"));
        // A length ending in a character the vault cannot hold is refused before any password is
        // made.
        d.SetDlgItemText(Dlg::IDC_LENGTH, QStringLiteral("8") + snowman);
        d.PressButton(Dlg::IDC_GENERATE);
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_PASSWORD), QString());
        // The exclusions typed before the refused Generate were not written to the settings.
        EXPECT_EQ(ReadSettingString(Setting::PassExcludeChars), "");

        // The generator's own boxes never stop a save.
        d.SetDlgItemText(Dlg::IDC_NOTES, QStringLiteral("cold"));
        // The exclude box can hold the unstorable character at save time; only saved fields are
        // checked.
        d.SetDlgItemText(Dlg::IDC_EXCLUDE_CHARS, snowman);
        d.PressButton(IDOK);
    });
    Dlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The save succeeded with the cleaned notes.
    EXPECT_EQ(GetTagValue(dialog.m_strEntry, Tag::Notes), "cold");
    ExpectNoProblems(script);
}

// --- Buttons that change what is shown ---

TEST_F(EntryEditorTest, ShowButtonsToggleMaskingAndNeverExpiresTogglesThePicker)
{
    // An empty expiry makes this record never expire, which is why the picker starts disabled.
    RunEditor(LogonRecord("pw", "older", ""), [](Dlg& d) {
        QLineEdit* password = Edit(d, Dlg::IDC_PASSWORD);
        QLineEdit* verify = Edit(d, Dlg::IDC_VERIFY);
        QLineEdit* old = Edit(d, Dlg::IDC_PASSWORD_OLD);
        // One press shows both the password and verify boxes. The previous password stays masked,
        // and the caption does not change.
        d.PressButton(Dlg::IDC_SHOW_PASSWORD);
        EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
        EXPECT_EQ(verify->echoMode(), QLineEdit::Normal);
        EXPECT_EQ(old->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_SHOW_PASSWORD), QStringLiteral("Show password"));
        d.PressButton(Dlg::IDC_SHOW_PASSWORD);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_EQ(verify->echoMode(), QLineEdit::Password);

        // The previous password's button toggles only its own box.
        d.PressButton(Dlg::IDC_SHOW_PASSWORD_OLD);
        EXPECT_EQ(old->echoMode(), QLineEdit::Normal);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        d.PressButton(Dlg::IDC_SHOW_PASSWORD_OLD);
        EXPECT_EQ(old->echoMode(), QLineEdit::Password);

        // The entry never expires; unticking offers the picker.
        EXPECT_FALSE(Picker(d)->isEnabled());
        d.PressButton(Dlg::IDC_NEVER_EXPIRES);
        EXPECT_TRUE(Picker(d)->isEnabled());
        // m_bNeverExpires follows the check box on every press, not only when the dialog closes.
        EXPECT_EQ(d.m_bNeverExpires, 0);
        d.PressButton(Dlg::IDC_NEVER_EXPIRES);
        EXPECT_FALSE(Picker(d)->isEnabled());
        EXPECT_EQ(d.m_bNeverExpires, 1);
        d.PressButton(IDCANCEL);
    });
}

// --- The generator ---

TEST_F(EntryEditorTest, GenerateChecksLengthThenRangesAndACancelKeepsNothing)
{
    struct Case {
        QString length;
        bool anyRange;
        QString message;
    };
    // Length is checked before ranges. An empty length with no ranges ticked still gets the length
    // message.
    const QString lengthMessage = QStringLiteral("Error, password length has to be greater than zero.");
    const QString rangeMessage =
        QStringLiteral("Error, you need to choose at least one option to create a random password.");
    // Digits alone, from 4 to 128: anything else gets the length message.
    const Case cases[] = {
        {QStringLiteral("abc"), true, lengthMessage}, {QStringLiteral("0"), true, lengthMessage},
        {QStringLiteral("-4"), true, lengthMessage},  {QStringLiteral(""), false, lengthMessage},
        {QStringLiteral("t20"), true, lengthMessage}, {QStringLiteral("20t"), true, lengthMessage},
        {QStringLiteral(" 8"), true, lengthMessage},  {QStringLiteral("+8"), true, lengthMessage},
        {QStringLiteral("3"), true, lengthMessage},   {QStringLiteral("129"), true, lengthMessage},
        {QStringLiteral("12"), false, rangeMessage},
    };
    // The stored value must still be "kept" after every case, because a refused Generate followed
    // by Cancel stores nothing.
    ASSERT_TRUE(WriteSettingString(Setting::PassExcludeChars, "kept"));
    int round = 0;
    for (const Case& c : cases) {
        // Each round types different exclusions, so a value stored by any round would show up in
        // the settings check.
        const std::string exclusions = "xyz" + std::to_string(++round);
        UiScript script;
        script.ExpectMessage(c.message);
        script.OnDialogAs<Dlg>(Dlg::IDD, [&](Dlg& d) {
            d.SetDlgItemText(Dlg::IDC_PASSWORD, QStringLiteral("typed"));
            d.SetDlgItemText(Dlg::IDC_EXCLUDE_CHARS, QString::fromStdString(exclusions));
            d.SetDlgItemText(Dlg::IDC_LENGTH, c.length);
            if (!c.anyRange) {
                // Symbols start unticked, so unticking these three leaves no range.
                for (int id : {Dlg::IDC_USE_UPPER, Dlg::IDC_USE_LOWER, Dlg::IDC_USE_DIGITS})
                    d.CheckDlgButton(id, false);
            }
            d.PressButton(Dlg::IDC_GENERATE);
            // A refused Generate leaves the typed password as it was and puts nothing in the
            // verify box.
            EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_PASSWORD), QStringLiteral("typed"));
            EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_VERIFY), QString());
            d.PressButton(IDCANCEL);
        });
        Dlg dialog;
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        // Read after DoModal returns, once nothing more can write the setting.
        EXPECT_EQ(ReadSettingString(Setting::PassExcludeChars), "kept") << c.length.toStdString();
        ExpectNoProblems(script);
    }
}

TEST_F(EntryEditorTest, TheLengthBoxTakesDigitsAlone)
{
    RunEditor({}, [](Dlg& d) {
        // The box filters keystrokes itself, so characters are typed rather than set as text.
        QLineEdit* length = Edit(d, Dlg::IDC_LENGTH);
        length->clear();
        // Only digits get through: "t2-0 x" leaves "20".
        QTest::keyClicks(length, QStringLiteral("t2-0 x"));
        EXPECT_EQ(length->text(), QStringLiteral("20"));
        // The box holds at most three digits. Of "999", only the first 9 fits, giving "209".
        QTest::keyClicks(length, QStringLiteral("999"));
        EXPECT_EQ(length->text(), QStringLiteral("209"));
        d.PressButton(IDCANCEL);
    });
}

TEST_F(EntryEditorTest, OnlyASavedEntryRemembersTheExclusionsItsGeneratorUsed)
{
    // Cancel runs first, so its check sees the setting as this test found it. OK then writes
    // "lO0".
    for (const int button : {IDCANCEL, IDOK}) {
        RunEditor({}, [&](Dlg& d) {
            d.SetDlgItemText(Dlg::IDC_DESCRIPTION, QStringLiteral("Generated"));
            d.SetDlgItemText(Dlg::IDC_EXCLUDE_CHARS, QStringLiteral("lO0"));
            // The exclusions in force when Generate runs are the ones remembered.
            d.PressButton(Dlg::IDC_GENERATE);
            // Changing the box after Generate does not change what a save stores.
            d.SetDlgItemText(Dlg::IDC_EXCLUDE_CHARS, QStringLiteral("typed later"));
            d.PressButton(button);
        });
        // Only the save stores the exclusions. The value is the one used at Generate, not the
        // later text.
        EXPECT_EQ(ReadSettingString(Setting::PassExcludeChars), button == IDOK ? "lO0" : "") << button;
    }
}

TEST_F(EntryEditorTest, GenerateFillsBothBoxesFromTheTickedRanges)
{
    struct Case {
        QString length;
        QString exclude;
        int expectedLength;
        QChar only;  // the one character left, or none
    };
    // Only digits are ticked. Excluding nine digits leaves one, which fills every position. "006"
    // is read as 6. With all ten excluded the password comes out empty and no message is shown.
    // 128 is the longest length allowed.
    const Case cases[] = {
        {QStringLiteral("5"), QStringLiteral("012345678"), 5, QLatin1Char('9')},
        {QStringLiteral("006"), QStringLiteral("123456789"), 6, QLatin1Char('0')},
        // Every digit excluded: the generator gives up, silently, with an empty password.
        {QStringLiteral("8"), QStringLiteral("0123456789"), 0, QChar()},
        {QStringLiteral("128"), QString(), 128, QChar()},
    };
    for (const Case& c : cases) {
        RunEditor({}, [&](Dlg& d) {
            // Old text in both boxes shows that Generate replaces it, even when its result is
            // empty.
            d.SetDlgItemText(Dlg::IDC_PASSWORD, QStringLiteral("old text"));
            d.SetDlgItemText(Dlg::IDC_VERIFY, QStringLiteral("old text"));
            d.CheckDlgButton(Dlg::IDC_USE_UPPER, false);
            d.CheckDlgButton(Dlg::IDC_USE_LOWER, false);
            d.SetDlgItemText(Dlg::IDC_EXCLUDE_CHARS, c.exclude);
            d.SetDlgItemText(Dlg::IDC_LENGTH, c.length);
            d.PressButton(Dlg::IDC_GENERATE);
            const QString password = d.GetDlgItemText(Dlg::IDC_PASSWORD);
            EXPECT_EQ(password.size(), c.expectedLength) << c.length.toStdString();
            // Generate fills the verify box with the same text, so a save would not see a
            // mismatch.
            EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_VERIFY), password);
            for (QChar ch : password) {
                EXPECT_TRUE(ch.isDigit());
                // A null QChar marks cases where any digit is allowed.
                if (!c.only.isNull()) {
                    EXPECT_EQ(ch, c.only);
                }
            }
            d.PressButton(IDCANCEL);
        });
    }
}

TEST_F(EntryEditorTest, GeneratedPasswordIsSavedAndUsesOnlyTickedRanges)
{
    RunEditor({}, [](Dlg& d) {
        d.SetDlgItemText(Dlg::IDC_DESCRIPTION, QStringLiteral("Generated"));
        // All three default ranges are unticked and symbols ticked, so every character comes from
        // the symbol set.
        d.CheckDlgButton(Dlg::IDC_USE_UPPER, false);
        d.CheckDlgButton(Dlg::IDC_USE_LOWER, false);
        d.CheckDlgButton(Dlg::IDC_USE_DIGITS, false);
        d.PressButton(Dlg::IDC_USE_SPECIAL);
        d.SetDlgItemText(Dlg::IDC_LENGTH, QStringLiteral("64"));
        // The generated text goes straight to both boxes, so OK saves it with no typing.
        d.PressButton(Dlg::IDC_GENERATE);
        d.PressButton(IDOK);
    });
    const std::string password = GetTagValue(m_entry, Tag::Password);
    // 64 bytes in the record means each generated symbol is stored as one byte.
    ASSERT_EQ(password.size(), 64u);
    // Every byte lies between '!' and '/' in ASCII.
    for (char c : password)
        EXPECT_TRUE(c >= '!' && c <= '/') << c;
}

}  // namespace
