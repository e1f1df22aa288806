// The setup wizard's pages and its folder choice, driven by control id.

#include "InstallTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace installtest;

namespace {

// Adds nothing to InstallTest; the members used below, such as m_system and m_launched, and
// helpers such as PrepareSetup, DefaultFolder and Path, come from that base.
class SetupWizardTest : public InstallTest {};

// Everything one wizard page is expected to show; ExpectPage holds the live dialog against each
// field, so a new control that changes with the page needs a field here and in all three page
// constants.
struct PageState {
    int page;
    const char* nextText;
    bool backEnabled;
    bool licenceShown;
    bool folderShown;
    const char* header;
};

// Checks the page number, the default button's caption, whether Back is enabled, the three
// controls' visibility and the header text. The browse button is held to folderShown as well, so
// the folder box and its browse button must always appear and hide together.
void ExpectPage(CSetupDlg& dialog, const PageState& state)
{
    // Tags each failure with the expected page number, since the same checks run many times in one
    // test.
    SCOPED_TRACE(state.page);
    EXPECT_EQ(dialog.Page(), state.page);
    EXPECT_EQ(dialog.GetDlgItemText(IDOK), QLatin1String(state.nextText));
    EXPECT_EQ(dialog.GetDlgItem(CSetupDlg::IDC_BACK)->isEnabled(), state.backEnabled);
    EXPECT_EQ(dialog.GetDlgItem(CSetupDlg::IDC_LICENCE)->isVisible(), state.licenceShown);
    EXPECT_EQ(dialog.GetDlgItem(CSetupDlg::IDC_FOLDER)->isVisible(), state.folderShown);
    EXPECT_EQ(dialog.GetDlgItem(CSetupDlg::IDC_BROWSE)->isVisible(), state.folderShown);
    EXPECT_EQ(dialog.Header(), QString::fromUtf8(state.header));
}

// Page 1 has no working Back and shows neither the licence nor the folder controls.
const PageState kWelcome{1, "Next >", false, false, false, "Welcome to the Karvola setup wizard."};
// On page 2 the default button reads "I Agree", so pressing IDOK there accepts the licence and
// moves on.
const PageState kLicence{2, "I Agree", true, true, false, "Please read and accept the license agreement\nto continue."};
// On page 3 the default button reads "Finished"; the tests below press Cancel instead, so nothing
// is installed.
const PageState kFolder{3, "Finished", true, false, true, "Please select the installation folder."};

TEST_F(SetupWizardTest, PagesGoBackAndForthAndCancelInstallsNothing)
{
    UiScript script;
    // The handler drives the dialog from inside DoModal below. Its final IDCANCEL is what DoModal
    // must return.
    script.OnDialogAs<CSetupDlg>(CSetupDlg::IDD, [&](CSetupDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Karvola Setup"));
        // The folder box is filled when the dialog opens, although it only becomes visible on page
        // 3.
        EXPECT_EQ(dialog.GetDlgItemText(CSetupDlg::IDC_FOLDER), DefaultFolder());
        const QString licence = dialog.GetDlgItemText(CSetupDlg::IDC_LICENCE);
        // On failure, the first 40 characters show what the box held instead.
        EXPECT_TRUE(licence.startsWith(QStringLiteral("KARVOLA LICENCE AGREEMENT"))) << licence.left(40).toStdString();
        EXPECT_TRUE(dialog.GetDlgItemAs<QPlainTextEdit>(CSetupDlg::IDC_LICENCE)->isReadOnly());
        EXPECT_FALSE(dialog.GetDlgItemAs<QLabel>(CSetupDlg::IDC_LOGO)->pixmap().isNull());
        EXPECT_FALSE(dialog.windowIcon().isNull());

        ExpectPage(dialog, kWelcome);
        dialog.PressButton(IDOK);
        ExpectPage(dialog, kLicence);
        dialog.PressButton(CSetupDlg::IDC_BACK);
        ExpectPage(dialog, kWelcome);
        // Two presses from the welcome page go through the licence page to the folder page.
        dialog.PressButton(IDOK);
        dialog.PressButton(IDOK);
        ExpectPage(dialog, kFolder);
        dialog.PressButton(CSetupDlg::IDC_BACK);
        ExpectPage(dialog, kLicence);
        dialog.PressButton(IDOK);
        ExpectPage(dialog, kFolder);
        dialog.PressButton(IDCANCEL);
    });
    CSetupDlg dialog;
    PrepareSetup(dialog);
    // The wizard was cancelled from its last page. No registry file, no install folder and no
    // launched program may follow from that.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(script.Problems(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("registry"))));
    EXPECT_FALSE(QFileInfo::exists(DefaultFolder()));
    EXPECT_TRUE(m_launched.isEmpty());
}

// Enter presses the button holding the focus: every page starts with it on the default
// button, and the licence box keeps Return to itself.
TEST_F(SetupWizardTest, EnterGoesOnFromEveryPageAndStaysInTheLicenceBox)
{
    UiScript script;
    script.OnDialogAs<CSetupDlg>(CSetupDlg::IDD, [&](CSetupDlg& dialog) {
        // A failed ASSERT here leaves only this lambda, not the handler, so the page checks that
        // follow still run and report.
        const auto enterOnFocus = [&dialog] {
            ASSERT_NE(dialog.FocusedControl(), nullptr);
            QTest::keyClick(dialog.FocusedControl(), Qt::Key_Return);
        };
        // The welcome page starts with focus on the default button, so Enter presses it.
        EXPECT_EQ(dialog.FocusedControl(), dialog.GetDlgItem(IDOK));
        enterOnFocus();
        ExpectPage(dialog, kLicence);
        // Return and keypad Enter in the licence box must both stay there: the page remains 2.
        dialog.GotoDlgCtrl(CSetupDlg::IDC_LICENCE);
        QTest::keyClick(dialog.GetDlgItem(CSetupDlg::IDC_LICENCE), Qt::Key_Return);
        QTest::keyClick(dialog.GetDlgItem(CSetupDlg::IDC_LICENCE), Qt::Key_Enter, Qt::KeypadModifier);
        ExpectPage(dialog, kLicence);
        // "< Back" pressed from the keyboard goes to the welcome page, where it is disabled.
        dialog.GotoDlgCtrl(CSetupDlg::IDC_BACK);
        enterOnFocus();
        ExpectPage(dialog, kWelcome);
        // After going back, focus is on the default button again, not on Back, which is now
        // disabled.
        EXPECT_EQ(dialog.FocusedControl(), dialog.GetDlgItem(IDOK));
        // Enter twice: welcome to licence, then licence to folder.
        enterOnFocus();
        enterOnFocus();
        ExpectPage(dialog, kFolder);
        dialog.PressButton(IDCANCEL);
    });
    CSetupDlg dialog;
    PrepareSetup(dialog);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(script.Problems(), QStringList());
}

TEST_F(SetupWizardTest, TheOfferedFolderFollowsTheStoreAndWhoInstalls)
{
    struct Case {
        const char* stored;  // ProgramFilesDir in the store, or null
        bool superUser;
        QString expected;
    };
    // A stored ProgramFilesDir is used with "Karvola" appended, whoever installs:
    // "/srv//programs/" loses its doubled and trailing slashes and becomes
    // "/srv/programs/Karvola". Without a stored value, a super user is offered root/opt/Karvola
    // under the test root, and anyone else DefaultFolder().
    const Case cases[] = {
        {nullptr, false, DefaultFolder()},
        {nullptr, true, Path(QStringLiteral("root/opt/Karvola"))},
        {"/srv//programs/", false, QStringLiteral("/srv/programs/Karvola")},
        {"/srv/programs", true, QStringLiteral("/srv/programs/Karvola")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        RegistryStore store;
        // Clears the key first so that a value written for the previous case cannot leak into one
        // that expects none.
        store.DeleteKeyTree(RegistryHive::LocalMachine, kCurrentVersionKey);
        if (c.stored)
            store.WriteValue(RegistryHive::LocalMachine, kCurrentVersionKey, "ProgramFilesDir",
                             RegistryValue::String(c.stored));
        m_system.superUser = c.superUser;

        UiScript script;
        QString shown;
        // Only reads the folder offered on opening, then cancels.
        script.OnDialog(CSetupDlg::IDD, [&](CDialog& dialog) {
            shown = dialog.GetDlgItemText(CSetupDlg::IDC_FOLDER);
            dialog.PressButton(IDCANCEL);
        });
        CSetupDlg dialog;
        PrepareSetup(dialog);
        dialog.DoModal();
        EXPECT_EQ(shown, c.expected);
        // The same super-user switch also picks this second folder: root/usr/local/bin under the
        // test root, or .local/bin in the home folder.
        EXPECT_EQ(WindowsFolder(m_system),
                  c.superUser ? Path(QStringLiteral("root/usr/local/bin")) : Home() + QStringLiteral("/.local/bin"));
    }
}

TEST_F(SetupWizardTest, BrowseGivesTheProductItsOwnFolderInsideThePickedOne)
{
    struct Case {
        std::optional<QString> picked;  // nothing: the chooser is cancelled
        QString expected;
    };
    // The product gets its own folder inside the one picked. "/" gives "/Karvola", not
    // "//Karvola", and trailing or doubled slashes are collapsed. A pick whose last part already
    // equals "Karvola", in any letter case, is kept as it is. "MyKarvola" only contains the name,
    // so "/Karvola" is still added.
    const Case cases[] = {
        {QStringLiteral("/"), QStringLiteral("/Karvola")},
        {QStringLiteral("/data"), QStringLiteral("/data/Karvola")},
        {QStringLiteral("/data/"), QStringLiteral("/data/Karvola")},
        {QStringLiteral("/data//apps"), QStringLiteral("/data/apps/Karvola")},
        {QStringLiteral("/data/KARVOLA"), QStringLiteral("/data/KARVOLA")},
        {QStringLiteral("/data/karvola"), QStringLiteral("/data/karvola")},
        {QStringLiteral("/data/MyKarvola"), QStringLiteral("/data/MyKarvola/Karvola")},
        // A cancelled chooser puts back the folder the wizard holds over what was typed.
        {std::nullopt, DefaultFolder()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        UiScript script;
        // The chooser's answer is queued before the dialog opens, so the browse press below meets
        // it.
        if (c.picked)
            script.ChooseNext(*c.picked);
        else
            script.CancelNextChooser();
        QString shown;
        script.OnDialog(CSetupDlg::IDD, [&](CDialog& dialog) {
            // Two presses reach the folder page, where the browse button is shown.
            dialog.PressButton(IDOK);
            dialog.PressButton(IDOK);
            dialog.SetDlgItemText(CSetupDlg::IDC_FOLDER, QStringLiteral("/typed/but/not/read"));
            dialog.PressButton(CSetupDlg::IDC_BROWSE);
            shown = dialog.GetDlgItemText(CSetupDlg::IDC_FOLDER);
            dialog.PressButton(IDCANCEL);
        });
        CSetupDlg dialog;
        PrepareSetup(dialog);
        dialog.DoModal();
        EXPECT_EQ(script.Problems(), QStringList());
        EXPECT_EQ(shown, c.expected);
        // Exactly one folder chooser must have been opened, with this title.
        ASSERT_EQ(script.Choosers().size(), 1u);
        EXPECT_EQ(script.Choosers().front().kind, UiScript::ChooserKind::Folder);
        EXPECT_EQ(script.Choosers().front().title, QStringLiteral("Select a Directory"));
    }
}

}  // namespace
