// The three notice dialogs driven through the test script: what they show, and which settings
// their OK writes. Closing one without OK writes nothing.

#include "AppTestSupport.h"

#include "app/dialogs/AskCloseOrHideDlg.h"
#include "app/dialogs/ExpiredPasswordDlg.h"
#include "app/dialogs/WarningDlg.h"
#include "core/Settings.h"
#include "core/SettingsTable.h"
#include "ui/UiScript.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using apptest::AppTest;
using apptest::ExpectNoProblems;
using apptest::LabelTexts;

// How a dialog is ended.
enum class Ending { Ok, Escape, CloseBox };

// Ends a dialog the three ways a user can: the OK button, the Escape key or the window's close
// box; the tests expect only OK to give IDOK and to write settings.
void End(CDialog& dialog, Ending ending)
{
    switch (ending) {
    case Ending::Ok:
        dialog.PressButton(IDOK);
        break;
    case Ending::Escape:
        QTest::keyClick(&dialog, Qt::Key_Escape);
        break;
    case Ending::CloseBox:
        dialog.close();
        break;
    }
}

// A readable name for failure output; the final return is reached only by a value outside the
// enum.
const char* NameOf(Ending ending)
{
    switch (ending) {
    case Ending::Ok:
        return "OK";
    case Ending::Escape:
        return "Escape";
    case Ending::CloseBox:
        return "close box";
    }
    return "";
}

// The stored value of a number setting, or nothing when it was never written.
std::optional<std::uint32_t> Stored(std::string_view name)
{
    // Read straight from the backend, so a setting that was never written gives nothing instead of
    // a default value.
    const std::optional<StoredSetting> value = GetSettingsBackend()->Read(name);
    if (!value)
        return std::nullopt;
    // A value stored with another type fails the test, naming the setting.
    EXPECT_EQ(value->type, StoredSetting::Type::Dword) << name;
    return value->dword;
}

// Only AppTest's setup is used; the cases need no frame.
class NoticeDialogsTest : public AppTest {
protected:
};

// --- Hide or close ---

TEST_F(NoticeDialogsTest, HideOrCloseShowsItsQuestionWithHideChosen)
{
    UiScript script;
    CAskCloseOrHideDlg dialog;
    // Checks title, label, control types and defaults: Hide chosen, Close not, the box clear, OK
    // the default button and no Cancel button present.
    script.OnDialog(CAskCloseOrHideDlg::IDD, [](CDialog& shown) {
        EXPECT_EQ(shown.windowTitle(), QStringLiteral("Karvola - Hide or Close Application"));
        EXPECT_EQ(LabelTexts(shown), QStringList{QStringLiteral("When you close Karvola would you like to:")});
        EXPECT_EQ(shown.GetDlgItemText(CAskCloseOrHideDlg::IDC_HIDE),
                  QStringLiteral("Hide it in the notification area."));
        EXPECT_EQ(shown.GetDlgItemText(CAskCloseOrHideDlg::IDC_CLOSE),
                  QStringLiteral("Close and exit the application."));
        EXPECT_EQ(shown.GetDlgItemText(CAskCloseOrHideDlg::IDC_DONT_SHOW_AGAIN),
                  QStringLiteral("Do not show this dialog again"));
        EXPECT_NE(shown.GetDlgItemAs<QRadioButton>(CAskCloseOrHideDlg::IDC_HIDE), nullptr);
        EXPECT_NE(shown.GetDlgItemAs<QRadioButton>(CAskCloseOrHideDlg::IDC_CLOSE), nullptr);
        EXPECT_NE(shown.GetDlgItemAs<QCheckBox>(CAskCloseOrHideDlg::IDC_DONT_SHOW_AGAIN), nullptr);
        EXPECT_TRUE(shown.IsDlgButtonChecked(CAskCloseOrHideDlg::IDC_HIDE));
        EXPECT_FALSE(shown.IsDlgButtonChecked(CAskCloseOrHideDlg::IDC_CLOSE));
        EXPECT_FALSE(shown.IsDlgButtonChecked(CAskCloseOrHideDlg::IDC_DONT_SHOW_AGAIN));
        auto* ok = shown.GetDlgItemAs<QPushButton>(IDOK);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), QStringLiteral("OK"));
        EXPECT_TRUE(ok->isDefault());
        EXPECT_EQ(shown.GetDlgItem(IDCANCEL), nullptr) << "no Cancel button";
        // Ends the dialog through IDCANCEL, which DoModal is checked to report below.
        shown.PressButton(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ExpectNoProblems(script);
}

TEST_F(NoticeDialogsTest, HideOrCloseWritesTheAnswerOnlyOnOk)
{
    // The choices made, how the dialog ends, and the two stored values expected afterwards.
    struct Case {
        const char* name;
        bool chooseClose;
        bool tickDontShow;
        Ending ending;
        std::optional<std::uint32_t> askCloseOrHide;  // nothing: never written
        std::optional<std::uint32_t> minimizeOnClose;
    };
    // OK always writes MinimizeOnClose, 1 for hide and 0 for close; AskCloseOrHide is written, as
    // 0, only when the box is ticked. Escape and the close box write neither, whatever was chosen.
    const Case cases[] = {
        {"untouched", false, false, Ending::Ok, std::nullopt, 1u},
        {"close, don't ask again", true, true, Ending::Ok, 0u, 0u},
        {"hide, don't ask again", false, true, Ending::Ok, 0u, 1u},
        {"close, ask again", true, false, Ending::Ok, std::nullopt, 0u},
        {"close, don't ask again, then Escape", true, true, Ending::Escape, std::nullopt, std::nullopt},
        {"close, don't ask again, then the close box", true, true, Ending::CloseBox, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each case.
        QTemporaryDir store;
        // Points the settings store at a file in this case's temporary folder, so earlier cases
        // leave nothing behind.
        qputenv("KARVOLA_REGISTRY", store.filePath(QStringLiteral("registry")).toLocal8Bit());

        UiScript script;
        CAskCloseOrHideDlg dialog;
        script.OnDialog(CAskCloseOrHideDlg::IDD, [&c](CDialog& shown) {
            // Pressing Close selects that radio button; pressing the check box ticks it.
            if (c.chooseClose)
                shown.PressButton(CAskCloseOrHideDlg::IDC_CLOSE);
            if (c.tickDontShow)
                shown.PressButton(CAskCloseOrHideDlg::IDC_DONT_SHOW_AGAIN);
            End(shown, c.ending);
        });
        EXPECT_EQ(dialog.DoModal(), c.ending == Ending::Ok ? IDOK : IDCANCEL) << NameOf(c.ending);
        ExpectNoProblems(script);

        EXPECT_EQ(Stored(Setting::AskCloseOrHide.name), c.askCloseOrHide);
        EXPECT_EQ(Stored(Setting::MinimizeOnClose.name), c.minimizeOnClose);
        if (c.ending == Ending::Ok) {
            // The dialog's members keep the answers after OK: m_nChoice is 1 for close and 0 for
            // hide.
            EXPECT_EQ(dialog.m_nChoice, c.chooseClose ? 1 : 0);
            EXPECT_EQ(dialog.m_bDontShowAgain, c.tickDontShow ? 1 : 0);
        }
    }
}

TEST_F(NoticeDialogsTest, HideOrCloseOkOverwritesAStoredAnswer)
{
    // A stored hide answer that OK must replace.
    ASSERT_TRUE(WriteSettingDword(Setting::MinimizeOnClose, 1));
    UiScript script;
    CAskCloseOrHideDlg dialog;
    script.OnDialog(CAskCloseOrHideDlg::IDD, [](CDialog& shown) {
        shown.PressButton(CAskCloseOrHideDlg::IDC_CLOSE);
        shown.PressButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(ReadSettingDword(Setting::MinimizeOnClose), 0u);
    EXPECT_EQ(ReadSettingDword(Setting::AskCloseOrHide), 1u) << "asks again next time";
    ExpectNoProblems(script);
}

// --- Warning ---

const QString kLockDownMessage = QStringLiteral(
    "You will need to close any open copies of your web browser and launch a new copy to ensure you are "
    "protected.");

TEST_F(NoticeDialogsTest, WarningShowsItsMessageAndSilencesItsSettingOnlyWhenAsked)
{
    struct Case {
        const char* name;
        std::string settingName;
        bool tick;
        Ending ending;
        std::optional<std::uint32_t> stored;
    };
    // Only a ticked box ended with OK, with a setting name given, stores 1 under that name; with
    // an empty name nothing is stored.
    const Case cases[] = {
        {"ticked, OK", "DontShowLockDownWarning", true, Ending::Ok, 1u},
        {"not ticked, OK", "DontShowLockDownWarning", false, Ending::Ok, std::nullopt},
        {"ticked, Escape", "DontShowLockDownWarning", true, Ending::Escape, std::nullopt},
        {"ticked, close box", "DontShowLockDownWarning", true, Ending::CloseBox, std::nullopt},
        {"ticked, no setting named", "", true, Ending::Ok, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir store;
        qputenv("KARVOLA_REGISTRY", store.filePath(QStringLiteral("registry")).toLocal8Bit());

        UiScript script;
        CWarningDlg dialog;
        // m_strMessage and m_strSettingName are set before DoModal; the dialog reads them when it
        // is shown.
        dialog.m_strMessage = kLockDownMessage;
        dialog.m_strSettingName = c.settingName;
        script.OnDialog(CWarningDlg::IDD, [&c](CDialog& shown) {
            EXPECT_EQ(shown.windowTitle(), QStringLiteral("Karvola - Warning"));
            EXPECT_EQ(shown.GetDlgItemText(CWarningDlg::IDC_TEXT), kLockDownMessage);
            EXPECT_EQ(shown.GetDlgItemText(CWarningDlg::IDC_DONT_SHOW_AGAIN),
                      QStringLiteral("Don't show me this message again"));
            EXPECT_FALSE(shown.IsDlgButtonChecked(CWarningDlg::IDC_DONT_SHOW_AGAIN));
            EXPECT_EQ(shown.GetDlgItem(IDCANCEL), nullptr) << "no Cancel button";
            if (c.tick)
                shown.PressButton(CWarningDlg::IDC_DONT_SHOW_AGAIN);
            End(shown, c.ending);
        });
        EXPECT_EQ(dialog.DoModal(), c.ending == Ending::Ok ? IDOK : IDCANCEL);
        ExpectNoProblems(script);
        // Only DontShowLockDownWarning is looked at, the one name the cases use.
        EXPECT_EQ(Stored("DontShowLockDownWarning"), c.stored);
        if (c.ending == Ending::Ok) {
            EXPECT_EQ(dialog.m_bDontShowAgain, c.tick ? 1 : 0);
        }
    }
}

TEST_F(NoticeDialogsTest, WarningWithoutAMessageShowsItsText)
{
    UiScript script;
    CWarningDlg dialog;
    // Only m_strText is set; the label shows it when no message is given.
    dialog.m_strText = QStringLiteral("Text set beforehand");
    script.OnDialog(CWarningDlg::IDD, [](CDialog& shown) {
        EXPECT_EQ(shown.GetDlgItemText(CWarningDlg::IDC_TEXT), QStringLiteral("Text set beforehand"));
        shown.PressButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ExpectNoProblems(script);
}

TEST_F(NoticeDialogsTest, WarningTextFitsItsTwoLineLabel)
{
    UiScript script;
    CWarningDlg dialog;
    dialog.m_strMessage = kLockDownMessage;
    script.OnDialog(CWarningDlg::IDD, [](CDialog& shown) {
        auto* label = shown.GetDlgItemAs<QLabel>(CWarningDlg::IDC_TEXT);
        ASSERT_NE(label, nullptr);
        // The label's size is the 194 by 20 dialog-unit rectangle turned into pixels by
        // MapDialogRect.
        EXPECT_EQ(label->geometry().size(), shown.MapDialogRect(QRect(0, 0, 194, 20)).size());
        EXPECT_TRUE(label->wordWrap());
        // heightForWidth gives the height the wrapped message needs at the label's width; anything
        // above the label's height would cut the text off.
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "the message is cut off";
        // Every control lies inside the dialog.
        for (const int id : {IDOK, CWarningDlg::IDC_TEXT, CWarningDlg::IDC_DONT_SHOW_AGAIN})
            EXPECT_TRUE(shown.rect().contains(shown.GetDlgItem(id)->geometry())) << id;
        shown.PressButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ExpectNoProblems(script);
}

// --- Expired passwords ---

TEST_F(NoticeDialogsTest, ExpiredPasswordsExplainsTheStepsInOrder)
{
    UiScript script;
    CExpiredPasswordDlg dialog;
    script.OnDialog(CExpiredPasswordDlg::IDD, [](CDialog& shown) {
        EXPECT_EQ(shown.windowTitle(), QStringLiteral("Karvola - Expired Passwords"));
        // The labels are compared as one ordered list, so a step out of order or missing fails.
        EXPECT_EQ(LabelTexts(shown),
                  QStringList({
                      QStringLiteral("Warning some of your passwords have expired."),
                      QStringLiteral("Expired passwords have a red X on their icon."),
                      QStringLiteral("You should"),
                      QStringLiteral("1. Select an expired password entry."),
                      QStringLiteral("2. Select 'Edit Selected Entry' from the 'Edit' menu."),
                      QStringLiteral("3. Generate or type in a new password."),
                      QStringLiteral("4. Click the 'Save' button."),
                      QStringLiteral("5. Your new password is now displayed."),
                      QStringLiteral("6. Your old password is also displayed allowing you to logon and update "
                                     "your password."),
                  }));
        EXPECT_EQ(shown.GetDlgItemText(CExpiredPasswordDlg::IDC_DONT_SHOW_AGAIN),
                  QStringLiteral("Do not show this dialog again"));
        auto* ok = shown.GetDlgItemAs<QPushButton>(IDOK);
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isDefault());
        EXPECT_EQ(shown.GetDlgItem(IDCANCEL), nullptr) << "no Cancel button";
        shown.PressButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ExpectNoProblems(script);
}

TEST_F(NoticeDialogsTest, ExpiredPasswordsOpensWithItsBoxClearEveryTime)
{
    UiScript script;
    // One dialog object is reused across all runs.
    CExpiredPasswordDlg dialog;
    struct Run {
        const char* name;
        bool tick;
        Ending ending;
        std::optional<std::uint32_t> storedAfter;
    };
    // One dialog object shown again and again, as the box must be clear at each showing.
    const Run runs[] = {
        {"ticked, Escape", true, Ending::Escape, std::nullopt},
        {"not ticked, OK", false, Ending::Ok, std::nullopt},
        {"ticked, OK", true, Ending::Ok, 1u},
        {"shown again: clear, OK", false, Ending::Ok, 1u},
    };
    // The store is not reset between runs, so the 1 written by the ticked OK run stays; the later
    // OK with the box clear does not remove it.
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        // Each run queues the handler for the showing that DoModal starts just after.
        script.OnDialog(CExpiredPasswordDlg::IDD, [&run](CDialog& shown) {
            // The box starts clear at each showing, even after it was ticked and confirmed on this
            // same object.
            EXPECT_FALSE(shown.IsDlgButtonChecked(CExpiredPasswordDlg::IDC_DONT_SHOW_AGAIN));
            if (run.tick)
                shown.PressButton(CExpiredPasswordDlg::IDC_DONT_SHOW_AGAIN);
            End(shown, run.ending);
        });
        EXPECT_EQ(dialog.DoModal(), run.ending == Ending::Ok ? IDOK : IDCANCEL);
        EXPECT_EQ(Stored(Setting::DontShowExpireDlg.name), run.storedAfter);
        if (run.ending == Ending::Ok) {
            EXPECT_EQ(dialog.m_bDontShowAgain, run.tick ? 1 : 0);
        }
    }
    ExpectNoProblems(script);
}

}  // namespace
