// The vault dialogs driven as a user would through the test script: open, create, re-key and
// About. Every test runs on the offscreen platform with its own settings store and folder.

#include "AppTestSupport.h"
#include "app/ResourceImages.h"
#include "app/Resources.h"
#include "app/dialogs/AboutDlg.h"
#include "app/dialogs/KeyboardLayoutHint.h"
#include "app/dialogs/LoadDatabaseDlg.h"
#include "app/dialogs/NewDatabaseDlg.h"
#include "app/dialogs/NewPasswordDlg.h"
#include "app/dialogs/VaultFileChooser.h"
#include "core/SettingsTable.h"
#include "core/VaultFile.h"
#include "core/VaultText.h"
#include "ui/KeyboardState.h"
#include "ui/UiScript.h"
#include "ui/VaultFieldReader.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <optional>
#include <vector>

using apptest::ExpectNoProblems;
using apptest::ExpectOneVaultFileChooser;
using apptest::FileSizeLimit;
using apptest::kStrongVaultPassword;
using apptest::ReadBytes;
using apptest::WeakVaultPasswordQuestion;
using apptest::WriteBytes;

namespace {

// The exact message shown after a vault is created. Each create expects it once, after any
// weak-password or replace question.
const QString kCreatedOk = QStringLiteral(
    "Database created OK. It is VERY important you write down the password you just used and keep "
    "it somewhere safe. You can also print it out from the 'File/Print' menu.");

// The exact texts of a new vault, with and without the default categories.
const std::string kNewVaultWithCategories =
    "<Version>1.1<Entry><Header>Email accounts</Header></Entry><Entry><Header>Web sites</Header>"
    "</Entry><Entry><Header>Credit Cards</Header></Entry></Version>";
// kNewVaultWithCategories keeps its three category entries inside the Version element, while the
// empty vault closes Version at once. The tests compare these texts exactly, so both shapes are
// fixed by them.
const std::string kNewVaultEmpty = "<Version>1.1</Version>";

// A vault with one entry, for the re-key tests.
const std::string kSampleVault =
    "<Version>1.1</Version><Entry><Header>Web sites</Header><Description>Bank</Description>"
    "<UserID>me</UserID><Password>s\xE9same</Password></Entry>";

// Turns a path in the byte form that PathOf makes with QFile::encodeName back into text for an
// edit box. A test can then type a path and compare what the dialog stores with the std::string it
// started from.
QString Shown(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Which control of a dialog a check is about, what it is and what it says.
enum class Kind { Edit, PasswordEdit, PushButton, DefaultPushButton, CheckBox };
// One expected control: its dialog id, its kind and, for push buttons and check boxes, its caption
// without the mnemonic marker. Edit rows leave text empty, and it is not checked for them.
struct ControlRow {
    int id;
    Kind kind;
    QString text;
};

// The dialog holds exactly these controls with these texts, in this tab order, and these labels.
void ExpectControls(const CDialog& dialog, const std::vector<ControlRow>& tabOrder, const QStringList& labels)
{
    // Each row's control must exist and be of the widget class its kind names. Otherwise the
    // ASSERT returns from ExpectControls, skipping its later checks, but not from the test. Edits
    // are told apart by echo mode, buttons by caption and default flag.
    for (const ControlRow& row : tabOrder) {
        SCOPED_TRACE(testing::Message() << "control " << row.id);
        QWidget* control = dialog.GetDlgItem(row.id);
        ASSERT_NE(control, nullptr);
        switch (row.kind) {
        case Kind::Edit:
        case Kind::PasswordEdit: {
            auto* edit = qobject_cast<QLineEdit*>(control);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->echoMode(), row.kind == Kind::PasswordEdit ? QLineEdit::Password : QLineEdit::Normal);
            break;
        }
        case Kind::PushButton:
        case Kind::DefaultPushButton: {
            auto* button = qobject_cast<QPushButton*>(control);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(WithoutMnemonic(button->text()), row.text);
            EXPECT_EQ(button->isDefault(), row.kind == Kind::DefaultPushButton);
            break;
        }
        case Kind::CheckBox: {
            auto* box = qobject_cast<QCheckBox*>(control);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(WithoutMnemonic(box->text()), row.text);
            break;
        }
        }
    }

    // The rows' ids, in the order given, must equal what apptest::TabOrder returns for the dialog.
    // A control added to or moved in a dialog therefore needs its row here.
    std::vector<int> expected;
    for (const ControlRow& row : tabOrder)
        expected.push_back(row.id);
    EXPECT_EQ(apptest::TabOrder(dialog), expected);

    // Labels with a buddy have their mnemonic removed before the compare; other labels are
    // compared as they are. Each listed label must be present, and labels not listed are allowed.
    QStringList shownLabels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        shownLabels.append(label->buddy() ? WithoutMnemonic(label->text()) : label->text());
    for (const QString& label : labels)
        EXPECT_TRUE(shownLabels.contains(label)) << label.toStdString();
}

// Each test gets its own folder m_dir and settings store from AppTest. These helpers make paths
// inside that folder in the byte form the dialogs store.
class VaultDialogsTest : public apptest::AppTest {
protected:
    // Encoded with QFile::encodeName, the inverse of Shown, so non-ASCII names round-trip.
    std::string PathOf(const QString& name) const { return QFile::encodeName(m_dir.filePath(name)).toStdString(); }

    // Saves text, by default the one-entry sample, as a vault under password. A failed save counts
    // as a test failure, but the path is still returned.
    std::string MakeVault(const QString& name, const std::string& password,
                          const std::string& text = kSampleVault) const
    {
        const std::string path = PathOf(name);
        EXPECT_TRUE(SaveDatabase(path, password, text));
        return path;
    }
};

// --- The load dialog ---

TEST_F(VaultDialogsTest, LoadDialogShowsItsControlsAndTheLastPathWithTheFocusInThePassword)
{
    struct Case {
        const char* name;
        std::optional<QString> lastPath;
    };
    // The case without a remembered path runs first, before any setting is written. The settings
    // store lasts across the loop, so in the other order that case would see the path written
    // before it.
    const Case cases[] = {
        {"no path remembered", std::nullopt},
        {"a path remembered", QStringLiteral("/somewhere/caf\u00e9 vault.kvf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.lastPath) {
            // Stored in file-name encoding and expected back as the decoded text, so the accented
            // name checks that round trip.
            ASSERT_TRUE(WriteSettingString(Setting::LastDataPath, QFile::encodeName(*c.lastPath).toStdString()));
        }
        UiScript script;
        script.OnDialog(CLoadDatabaseDlg::IDD, [&](CDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Karvola - Select Database To Load"));
            // Ids 1 and 2 are the OK and Cancel buttons, as their captions show. Browse and Create
            // new sit between the path and the password in tab order.
            ExpectControls(
                dialog,
                {{CLoadDatabaseDlg::IDC_PATH, Kind::Edit, {}},
                 {CLoadDatabaseDlg::IDC_BROWSE, Kind::PushButton, QStringLiteral("Browse")},
                 {CLoadDatabaseDlg::IDC_CREATE_NEW, Kind::PushButton, QStringLiteral("Create new")},
                 {CLoadDatabaseDlg::IDC_PASSWORD, Kind::PasswordEdit, {}},
                 {1, Kind::DefaultPushButton, QStringLiteral("OK")},
                 {2, Kind::PushButton, QStringLiteral("Cancel")}},
                {QStringLiteral("Select database to load."), QStringLiteral("Create a new password database"),
                 QStringLiteral("Enter the password for this database")});
            // The path box shows the remembered path or is empty, the password box starts empty,
            // and focus starts in the password box rather than the path.
            EXPECT_EQ(dialog.GetDlgItemText(CLoadDatabaseDlg::IDC_PATH), c.lastPath.value_or(QString()));
            EXPECT_EQ(dialog.GetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD), QString());
            EXPECT_EQ(dialog.FocusedControl(), dialog.GetDlgItem(CLoadDatabaseDlg::IDC_PASSWORD));
            // The dialog is at least as wide as a 316 by 113 rectangle in dialog units maps to.
            EXPECT_GE(dialog.width(), dialog.MapDialogRect(QRect(0, 0, 316, 113)).width());
            dialog.PressButton(IDCANCEL);
        });
        CLoadDatabaseDlg dlg;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        ExpectNoProblems(script);
    }
}

// The active keyboard layout shows under the password box while the typed password holds
// characters beyond ASCII, and never the password itself.
TEST_F(VaultDialogsTest, LoadDialogNamesTheKeyboardLayoutForANonAsciiPassword)
{
    // Empty and ASCII-only passwords hide the hint; the three passwords holding characters beyond
    // ASCII show it.
    const struct {
        QString password;
        bool shown;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("plain ascii 123!"), false},
        {QStringLiteral("\u041F\u0430\u0440\u043E\u043B\u044C"), true},
        {QStringLiteral("caf\u00e9"), true},
        {QStringLiteral("\U0001F511 key"), true},
    };
    UiScript script;
    // All cases run in turn in one dialog, so the hint must follow each edit of the password box,
    // not only the text the dialog opened with.
    script.OnDialog(CLoadDatabaseDlg::IDD, [&](CDialog& dialog) {
        auto* hint = qobject_cast<QLabel*>(dialog.GetDlgItem(CLoadDatabaseDlg::IDC_KEYBOARD_LAYOUT));
        ASSERT_NE(hint, nullptr);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.password.toStdString());
            dialog.SetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD, c.password);
            // isVisibleTo asks about the hint relative to the dialog, which holds even when the
            // dialog itself is not on screen.
            EXPECT_EQ(hint->isVisibleTo(&dialog), c.shown);
            if (!c.shown)
                continue;
            // The hint comes from KeyboardLayoutHintText with the active layout's name and never
            // contains the typed password.
            EXPECT_EQ(hint->text(), KeyboardLayoutHintText(ActiveKeyboardLayoutName()));
            EXPECT_FALSE(hint->text().contains(c.password));
        }
        dialog.PressButton(IDCANCEL);
    });
    CLoadDatabaseDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ExpectNoProblems(script);
    // The hint reads "Keyboard layout: " followed by the name, and an empty name still gives a
    // non-empty text.
    EXPECT_EQ(KeyboardLayoutHintText(QStringLiteral("Russian")), QStringLiteral("Keyboard layout: Russian"));
    EXPECT_FALSE(KeyboardLayoutHintText(QString()).isEmpty());
}

TEST_F(VaultDialogsTest, LoadDialogChecksTheFileBeforeThePasswordAndRemembersThePathOnOk)
{
    // Saved under "pw", yet the success case types another password and still gets OK. The dialog
    // checks that a password is there, not that it opens the file.
    const std::string vault = MakeVault(QStringLiteral("vault.kvf"), "pw");
    // Written to the settings before each case. A refused OK must leave it in place, and only an
    // accepted OK replaces it with the vault's path.
    const std::string remembered = PathOf(QStringLiteral("remembered.kvf"));
    const QString missing = Shown(PathOf(QStringLiteral("missing.kvf")));
    const QString noFile = QStringLiteral("Error, database file does not exist.");
    const QString noPassword = QStringLiteral("Error, you must enter the password for this database.");

    struct Case {
        const char* name;
        QString path;
        QString password;
        QString message;  // empty: OK closes the dialog
    };
    // The cases fix the order of checks. The file is checked before the password, an empty path
    // counts as a missing file, and a found file with a control character in the password is
    // refused through RefusedFieldsMessage for UTF-8 text.
    const Case cases[] = {
        {"missing file, no password", missing, QString(), noFile},
        {"missing file, password", missing, QStringLiteral("pw"), noFile},
        {"no path at all", QString(), QStringLiteral("pw"), noFile},
        {"file, no password", Shown(vault), QString(), noPassword},
        {"a password holding a control character", Shown(vault), QStringLiteral("pw\u0007"),
         RefusedFieldsMessage({{CLoadDatabaseDlg::IDC_PASSWORD, QStringLiteral("the password box"), {}}},
                              VaultTextEncoding::Utf8)},
        {"file and password", Shown(vault), QStringLiteral("p\u00e4ss"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewritten for every case, since the success case replaces it.
        ASSERT_TRUE(WriteSettingString(Setting::LastDataPath, remembered));
        UiScript script;
        // A message is expected only for refused cases; the count check below shows that an
        // accepted OK shows none.
        if (!c.message.isEmpty())
            script.ExpectMessage(c.message);
        script.OnDialog(CLoadDatabaseDlg::IDD, [&](CDialog& dialog) {
            dialog.SetDlgItemText(CLoadDatabaseDlg::IDC_PATH, c.path);
            dialog.SetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD, c.password);
            dialog.PressButton(IDOK);
            // After an accepted OK the dialog has ended, so nothing more is done in it.
            if (c.message.isEmpty())
                return;
            // A refused OK keeps the dialog open with everything typed.
            EXPECT_FALSE(dialog.HasEnded());
            EXPECT_EQ(dialog.GetDlgItemText(CLoadDatabaseDlg::IDC_PATH), c.path);
            EXPECT_EQ(dialog.GetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD), c.password);
            dialog.PressButton(IDCANCEL);
        });
        CLoadDatabaseDlg dlg;
        const int result = dlg.DoModal();
        ExpectNoProblems(script);
        EXPECT_EQ(script.MessageTexts().size(), c.message.isEmpty() ? 0 : 1);
        if (c.message.isEmpty()) {
            EXPECT_EQ(result, IDOK);
            // m_strPath holds the vault's path as PathOf made it, and the setting now remembers
            // the same path.
            EXPECT_EQ(dlg.m_strPath, vault);
            EXPECT_EQ(dlg.m_strPassword, "p\xC3\xA4ss");  // as typed, in UTF-8
            EXPECT_EQ(ReadSettingString(Setting::LastDataPath), vault);
        } else {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(ReadSettingString(Setting::LastDataPath), remembered);
        }
    }
}

TEST_F(VaultDialogsTest, LoadDialogBrowseOffersVaultFilesAndKeepsThePathWhenCancelled)
{
    const QString chosen = Shown(PathOf(QStringLiteral("chosen.kvf")));
    const QString typed = QStringLiteral("/typed/path.kvf");
    struct Case {
        const char* name;
        bool cancel;
        QString expectedPath;
        int focusAfter;  // a chosen file is followed by its password
    };
    // After a file is chosen, focus moves to the password box. After a cancel, the typed path
    // stays and focus remains on Browse, where GotoDlgCtrl put it before the press.
    const Case cases[] = {{"file chosen", false, chosen, CLoadDatabaseDlg::IDC_PASSWORD},
                          {"chooser cancelled", true, typed, CLoadDatabaseDlg::IDC_BROWSE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiScript script;
        // Scripted before the dialog runs, because the chooser opens inside the Browse press.
        if (c.cancel)
            script.CancelNextChooser();
        else
            script.ChooseNext(chosen);
        script.OnDialog(CLoadDatabaseDlg::IDD, [&](CDialog& dialog) {
            dialog.SetDlgItemText(CLoadDatabaseDlg::IDC_PATH, typed);
            dialog.GotoDlgCtrl(CLoadDatabaseDlg::IDC_BROWSE);
            dialog.PressButton(CLoadDatabaseDlg::IDC_BROWSE);
            EXPECT_EQ(dialog.GetDlgItemText(CLoadDatabaseDlg::IDC_PATH), c.expectedPath);
            EXPECT_EQ(dialog.FocusedControl(), dialog.GetDlgItem(c.focusAfter));
            dialog.PressButton(IDCANCEL);
        });
        CLoadDatabaseDlg dlg;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        ExpectNoProblems(script);
        // Exactly one chooser was opened, of the open-file kind, with the proposal from
        // NewVaultFileProposal.
        ExpectOneVaultFileChooser(script, UiScript::ChooserKind::OpenFile, NewVaultFileProposal());
    }
}

TEST_F(VaultDialogsTest, CreateNewFromTheLoadDialogOpensTheNewVaultAtOnce)
{
    const std::string newVault = PathOf(QStringLiteral("fresh.kvf"));
    UiScript script;
    // Create new runs the create dialog inside the load dialog. The weak-password question,
    // answered Yes, comes before the created notice.
    script.ExpectMessage(WeakVaultPasswordQuestion("n\xE9w", newVault), IDYES);
    script.ExpectMessage(kCreatedOk);
    // The load dialog is never given OK: a successful create ends it with IDOK and hands it the
    // new vault's path and password.
    script.OnDialog(CLoadDatabaseDlg::IDD,
                    [](CDialog& dialog) { dialog.PressButton(CLoadDatabaseDlg::IDC_CREATE_NEW); });
    script.OnDialog(CNewDatabaseDlg::IDD, [&](CDialog& dialog) {
        dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PATH, Shown(newVault));
        dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD, QStringLiteral("n\u00e9w"));
        dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD_AGAIN, QStringLiteral("n\u00e9w"));
        dialog.PressButton(IDOK);
    });
    CLoadDatabaseDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ExpectNoProblems(script);
    // Only these two dialogs ran, load first, so the load dialog did not ask again for the new
    // vault.
    EXPECT_EQ(script.DialogsRun(), (std::vector<int>{CLoadDatabaseDlg::IDD, CNewDatabaseDlg::IDD}));
    EXPECT_EQ(dlg.m_strPath, newVault);
    EXPECT_EQ(dlg.m_strPassword, "n\xC3\xA9w");  // the window hands passwords on as UTF-8
    EXPECT_EQ(ReadSettingString(Setting::LastDataPath), newVault);
    // LoadDatabase takes the password here in another byte form than the UTF-8 the dialog hands
    // on. The vault holds the default categories because the create dialog opens with that box
    // ticked.
    EXPECT_EQ(LoadDatabase(newVault, "n\xE9w"), kNewVaultWithCategories);
}

TEST_F(VaultDialogsTest, CancelledCreateNewLeavesTheLoadDialogAsItWas)
{
    const std::string remembered = PathOf(QStringLiteral("remembered.kvf"));
    ASSERT_TRUE(WriteSettingString(Setting::LastDataPath, remembered));
    UiScript script;
    // Pressing Create new runs the create dialog's handler below, through its Cancel, before the
    // next lines run. The load dialog is then still open, with the remembered path and the typed
    // password.
    script.OnDialog(CLoadDatabaseDlg::IDD, [&](CDialog& dialog) {
        dialog.SetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD, QStringLiteral("typed"));
        dialog.PressButton(CLoadDatabaseDlg::IDC_CREATE_NEW);
        EXPECT_FALSE(dialog.HasEnded());
        EXPECT_EQ(dialog.GetDlgItemText(CLoadDatabaseDlg::IDC_PATH), Shown(remembered));
        EXPECT_EQ(dialog.GetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD), QStringLiteral("typed"));
        dialog.PressButton(IDCANCEL);
    });
    script.OnDialog(CNewDatabaseDlg::IDD, [&](CDialog& dialog) {
        dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PATH, Shown(PathOf(QStringLiteral("never.kvf"))));
        dialog.PressButton(IDCANCEL);
    });
    CLoadDatabaseDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ExpectNoProblems(script);
    // A cancelled create shows no message, writes no file and leaves the remembered path as it
    // was.
    EXPECT_TRUE(script.Messages().empty());
    EXPECT_FALSE(FileExists(PathOf(QStringLiteral("never.kvf"))));
    EXPECT_EQ(ReadSettingString(Setting::LastDataPath), remembered);
}

// --- The create dialog ---

TEST_F(VaultDialogsTest, CreateDialogOpensEmptyWithDefaultCategoriesTicked)
{
    UiScript script;
    script.OnDialog(CNewDatabaseDlg::IDD, [](CDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Karvola - Create New Database"));
        // The default-categories check box comes after Cancel in tab order.
        ExpectControls(dialog,
                       {{CNewDatabaseDlg::IDC_PATH, Kind::Edit, {}},
                        {CNewDatabaseDlg::IDC_BROWSE, Kind::PushButton, QStringLiteral("Browse")},
                        {CNewDatabaseDlg::IDC_PASSWORD, Kind::PasswordEdit, {}},
                        {CNewDatabaseDlg::IDC_PASSWORD_AGAIN, Kind::PasswordEdit, {}},
                        {1, Kind::DefaultPushButton, QStringLiteral("OK")},
                        {2, Kind::PushButton, QStringLiteral("Cancel")},
                        {CNewDatabaseDlg::IDC_DEFAULT_CATEGORIES, Kind::CheckBox,
                         QStringLiteral("Create default categories in new database")}},
                       {QStringLiteral("Select new database file path"),
                        QStringLiteral("Enter password for this database"), QStringLiteral("Re-enter password"),
                        QStringLiteral("Enter your new database location and a password you can write "
                                       "down and remember.")});
        EXPECT_TRUE(dialog.IsDlgButtonChecked(CNewDatabaseDlg::IDC_DEFAULT_CATEGORIES));
        for (int id : {CNewDatabaseDlg::IDC_PATH, CNewDatabaseDlg::IDC_PASSWORD, CNewDatabaseDlg::IDC_PASSWORD_AGAIN})
            EXPECT_EQ(dialog.GetDlgItemText(id), QString()) << id;
        dialog.PressButton(IDCANCEL);
    });
    CNewDatabaseDlg dlg;
    // Before DoModal the member is 0 even though the box opens ticked, so only its value after the
    // dialog follows the box.
    EXPECT_EQ(dlg.m_bDefaultCategories, 0);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ExpectNoProblems(script);
}

TEST_F(VaultDialogsTest, CreateDialogRefusesBadInputInOrderAndWritesNothing)
{
    const std::string target = PathOf(QStringLiteral("new.kvf"));
    // A plain file named plain-file makes plain-file/sub impossible to create, for the folder
    // case.
    WriteBytes(PathOf(QStringLiteral("plain-file")), "not a folder");
    const std::string underAFile = PathOf(QStringLiteral("plain-file/sub/new.kvf"));
    const QString mismatch = QStringLiteral("Error, passwords do not match. Please re-enter passwords.");
    const QString empty = QStringLiteral("Error, passwords cannot be empty");
    // Cases meant to reach the save use a strong password, so no weak-password question comes
    // first.
    const QString strong = QString::fromLatin1(kStrongVaultPassword);

    struct Case {
        const char* name;
        std::string path;
        QString password;
        QString again;
        QString message;
    };
    // The order of checks: unequal passwords give the mismatch message, compared with case and
    // even when one is empty, and only two empty passwords give the empty message. A control
    // character is refused in both boxes, listed with id 0. Only then does the save run, and a
    // failed save names its path, here empty or the one under the file.
    const Case cases[] = {
        {"different passwords", target, QStringLiteral("abc"), QStringLiteral("abd"), mismatch},
        {"passwords differ in case only", target, QStringLiteral("abc"), QStringLiteral("ABC"), mismatch},
        {"one password empty", target, QString(), QStringLiteral("abc"), mismatch},
        {"both passwords empty", target, QString(), QString(), empty},
        {"unstorable password", target, QStringLiteral("\u20ac\u0007"), QStringLiteral("\u20ac\u0007"),
         RefusedFieldsMessage(
             {{0, QStringLiteral("the password box"), {}}, {0, QStringLiteral("the re-enter password box"), {}}},
             VaultTextEncoding::Utf8)},
        {"no path", std::string(), strong, strong, QStringLiteral("Error, failed to save database... ")},
        {"folder cannot be made", underAFile, strong, strong,
         QStringLiteral("Error, failed to save database... ") + Shown(underAFile)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiScript script;
        // Each case expects its one message, and the count below shows no other message was shown.
        script.ExpectMessage(c.message);
        script.OnDialog(CNewDatabaseDlg::IDD, [&](CDialog& dialog) {
            dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PATH, Shown(c.path));
            dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD, c.password);
            dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD_AGAIN, c.again);
            dialog.PressButton(IDOK);
            // A refused OK keeps the dialog open with every box as typed, so the test cancels it.
            EXPECT_FALSE(dialog.HasEnded());
            EXPECT_EQ(dialog.GetDlgItemText(CNewDatabaseDlg::IDC_PATH), Shown(c.path));
            EXPECT_EQ(dialog.GetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD), c.password);
            EXPECT_EQ(dialog.GetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD_AGAIN), c.again);
            dialog.PressButton(IDCANCEL);
        });
        CNewDatabaseDlg dlg;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        ExpectNoProblems(script);
        EXPECT_EQ(script.MessageTexts().size(), 1);
        // No case writes either file.
        EXPECT_FALSE(FileExists(target));
        EXPECT_FALSE(FileExists(underAFile));
    }
}

TEST_F(VaultDialogsTest, CreateDialogWritesTheNewVaultWithOrWithoutDefaultCategories)
{
    struct Case {
        const char* name;
        bool defaultCategories;
        // Refers to one of the namespace-level texts, which outlive the cases.
        const std::string& text;
        // The number of records that SplitRecords finds in the written text.
        std::size_t categories;
    };
    const Case cases[] = {
        {"default categories", true, kNewVaultWithCategories, 3},
        {"no categories", false, kNewVaultEmpty, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name becomes the file name, for example "no categories.kvf", so the two cases
        // write different files.
        const std::string path = PathOf(QString::fromLatin1(c.name) + QStringLiteral(".kvf"));
        UiScript script;
        // The weak-password question comes first and is answered Yes; the created notice follows.
        script.ExpectMessage(WeakVaultPasswordQuestion("Secret 1", path), IDYES);
        script.ExpectMessage(kCreatedOk);
        script.OnDialog(CNewDatabaseDlg::IDD, [&](CDialog& dialog) {
            dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PATH, Shown(path));
            dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD, QStringLiteral("Secret 1"));
            dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD_AGAIN, QStringLiteral("Secret 1"));
            // The box is set both ways, so the written text follows the box and not its default.
            dialog.CheckDlgButton(CNewDatabaseDlg::IDC_DEFAULT_CATEGORIES, c.defaultCategories);
            dialog.PressButton(IDOK);
        });
        CNewDatabaseDlg dlg;
        EXPECT_EQ(dlg.DoModal(), IDOK);
        ExpectNoProblems(script);
        EXPECT_EQ(dlg.m_strPath, path);
        EXPECT_EQ(dlg.m_strPassword, "Secret 1");
        EXPECT_EQ(dlg.m_bDefaultCategories, c.defaultCategories ? 1 : 0);
        const std::string text = LoadDatabase(path, "Secret 1");
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(SplitRecords(text).size(), c.categories);
        // A wrong password does not give vault text.
        EXPECT_FALSE(IsVaultText(LoadDatabase(path, "Secret 2")));
    }
}

TEST_F(VaultDialogsTest, CreateDialogMakesMissingFoldersFirst)
{
    // Three folders deep under the test folder, and none of them exist yet.
    const std::string path = PathOf(QStringLiteral("a/b/c/new.kvf"));
    ASSERT_FALSE(FolderExists(PathOf(QStringLiteral("a"))));
    UiScript script;
    script.ExpectMessage(WeakVaultPasswordQuestion("pw", path), IDYES);
    script.ExpectMessage(kCreatedOk);
    script.OnDialog(CNewDatabaseDlg::IDD, [&](CDialog& dialog) {
        dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PATH, Shown(path));
        dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD, QStringLiteral("pw"));
        dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD_AGAIN, QStringLiteral("pw"));
        dialog.PressButton(IDOK);
    });
    CNewDatabaseDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ExpectNoProblems(script);
    // The save made every missing folder and then wrote the vault.
    EXPECT_TRUE(FolderExists(PathOf(QStringLiteral("a/b/c"))));
    EXPECT_EQ(LoadDatabase(path, "pw"), kNewVaultWithCategories);
}

TEST_F(VaultDialogsTest, CreateDialogPutsAVaultTypedWithoutAFolderIntoTheDocumentsFolder)
{
    // Where a name typed without a folder goes; it must be absolute.
    const QDir documents(VaultFolder());
    ASSERT_TRUE(documents.isAbsolute());
    // The program's own folder is never where a typed name lands.
    const QString startFolder = QDir::currentPath();
    struct Case {
        QString typed;
        QString expected;
    };
    // A name without an extension gets .kvf (passwords, sub/work), and one with its own extension
    // keeps it (home.vault). A relative name with a folder still lands under the documents folder,
    // and an absolute path keeps its folder and only gains .kvf.
    const Case cases[] = {
        {QStringLiteral("passwords"), documents.filePath(QStringLiteral("passwords.kvf"))},
        {QStringLiteral("home.vault"), documents.filePath(QStringLiteral("home.vault"))},
        {QStringLiteral("sub/work"), documents.filePath(QStringLiteral("sub/work.kvf"))},
        {Shown(PathOf(QStringLiteral("kept"))), Shown(PathOf(QStringLiteral("kept.kvf")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        UiScript script;
        // With the strong password, the created notice is the only message.
        script.ExpectMessage(kCreatedOk);
        script.OnDialog(CNewDatabaseDlg::IDD, [&](CDialog& dialog) {
            dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PATH, c.typed);
            dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD, QString::fromLatin1(apptest::kStrongVaultPassword));
            dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD_AGAIN,
                                  QString::fromLatin1(apptest::kStrongVaultPassword));
            dialog.PressButton(IDOK);
        });
        CNewDatabaseDlg dlg;
        EXPECT_EQ(dlg.DoModal(), IDOK);
        ExpectNoProblems(script);
        EXPECT_EQ(Shown(dlg.m_strPath), c.expected);
        EXPECT_FALSE(LoadDatabase(dlg.m_strPath, apptest::kStrongVaultPassword).empty());
        // Nothing was made under the folder that was current when the test started.
        EXPECT_FALSE(QFile::exists(QDir(startFolder).filePath(c.typed)));
    }
}

TEST_F(VaultDialogsTest, LoadDialogRemembersTheAbsolutePath)
{
    const std::string vault = MakeVault(QStringLiteral("here.kvf"), "pw");
    const QString startFolder = QDir::currentPath();
    // The relative name typed below is resolved against this folder.
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    UiScript script;
    script.OnDialog(CLoadDatabaseDlg::IDD, [&](CDialog& dialog) {
        dialog.SetDlgItemText(CLoadDatabaseDlg::IDC_PATH, QStringLiteral("here.kvf"));
        dialog.SetDlgItemText(CLoadDatabaseDlg::IDC_PASSWORD, QStringLiteral("pw"));
        dialog.PressButton(IDOK);
    });
    CLoadDatabaseDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The start folder is restored before the checks, so no failure leaves the process in the
    // test's folder.
    QDir::setCurrent(startFolder);
    ExpectNoProblems(script);
    // The dialog stores, and the setting remembers, the absolute path, equal to what PathOf built.
    EXPECT_EQ(dlg.m_strPath, vault);
    EXPECT_EQ(ReadSettingString(Setting::LastDataPath), vault);
}

TEST_F(VaultDialogsTest, CreateDialogAsksBeforeReplacingATypedExistingFile)
{
    // %1 takes the path as it is shown in the box.
    const QString question = QStringLiteral("The file %1 already exists. Replace it with a new, empty database?");
    struct Case {
        const char* name;
        bool browse;                // the path came from the save chooser, which asked already
        std::optional<int> answer;  // the answer to our question, when it is asked
        bool replaced;
    };
    // Only a typed path to an existing file is questioned. Yes replaces it; No keeps the dialog
    // open and the old file's bytes as they were. A path from the chooser is replaced without a
    // second question.
    const Case cases[] = {
        {"typed, answered Yes", false, IDYES, true},
        {"typed, answered No", false, IDNO, false},
        {"chosen through Browse", true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first saves an old vault at its own path, so the file exists.
        const std::string path = MakeVault(QString::fromLatin1(c.name) + QStringLiteral(".kvf"), "old");
        const std::string before = ReadBytes(path);
        UiScript script;
        if (c.browse)
            script.ChooseNext(Shown(path));
        // The weak-password question always comes before the replace question.
        script.ExpectMessage(WeakVaultPasswordQuestion("new", path), IDYES);
        if (c.answer)
            script.ExpectMessage(question.arg(Shown(path)), *c.answer);
        if (c.replaced)
            script.ExpectMessage(kCreatedOk);
        script.OnDialog(CNewDatabaseDlg::IDD, [&](CDialog& dialog) {
            if (c.browse)
                dialog.PressButton(CNewDatabaseDlg::IDC_BROWSE);
            else
                dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PATH, Shown(path));
            dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD, QStringLiteral("new"));
            dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD_AGAIN, QStringLiteral("new"));
            dialog.PressButton(IDOK);
            if (!c.replaced) {
                EXPECT_FALSE(dialog.HasEnded());
                dialog.PressButton(IDCANCEL);
            }
        });
        CNewDatabaseDlg dlg;
        EXPECT_EQ(dlg.DoModal(), c.replaced ? IDOK : IDCANCEL);
        ExpectNoProblems(script);
        if (c.replaced) {
            EXPECT_EQ(LoadDatabase(path, "new"), kNewVaultWithCategories);
        } else {
            // The file's bytes are as they were before the dialog ran.
            EXPECT_EQ(ReadBytes(path), before);
        }
    }
}

TEST_F(VaultDialogsTest, CreateDialogAsksAgainWhenTheChosenPathIsEditedToAnotherFile)
{
    const std::string chosen = PathOf(QStringLiteral("chosen.kvf"));
    const std::string other = MakeVault(QStringLiteral("other.kvf"), "old");
    const std::string before = ReadBytes(other);
    UiScript script;
    // Browse gives chosen.kvf, which does not exist; the box is then edited to other.kvf, which
    // does.
    script.ChooseNext(Shown(chosen));
    script.ExpectMessage(WeakVaultPasswordQuestion("new", other), IDYES);
    // The chooser's answer covers only the path it gave, so the edited path to an existing file is
    // questioned again. No keeps both files as they were.
    script.ExpectMessage(
        QStringLiteral("The file %1 already exists. Replace it with a new, empty database?").arg(Shown(other)), IDNO);
    script.OnDialog(CNewDatabaseDlg::IDD, [&](CDialog& dialog) {
        dialog.PressButton(CNewDatabaseDlg::IDC_BROWSE);
        EXPECT_EQ(dialog.GetDlgItemText(CNewDatabaseDlg::IDC_PATH), Shown(chosen));
        dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PATH, Shown(other));
        dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD, QStringLiteral("new"));
        dialog.SetDlgItemText(CNewDatabaseDlg::IDC_PASSWORD_AGAIN, QStringLiteral("new"));
        dialog.PressButton(IDOK);
        EXPECT_FALSE(dialog.HasEnded());
        dialog.PressButton(IDCANCEL);
    });
    CNewDatabaseDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ExpectNoProblems(script);
    EXPECT_EQ(ReadBytes(other), before);
    // The chosen path was never written.
    EXPECT_FALSE(FileExists(chosen));
    // One save-file chooser was opened, with the usual proposal.
    ExpectOneVaultFileChooser(script, UiScript::ChooserKind::SaveFile, NewVaultFileProposal());
}

// --- The change-password dialog ---

// Makes every write past a few bytes fail for its lifetime, so that a save fails even for a
// user whom file permissions do not stop.
TEST_F(VaultDialogsTest, ChangePasswordDialogShowsItsControls)
{
    // The OK button reads Save, and focus starts in the current-password box.
    UiScript script;
    script.OnDialog(CNewPasswordDlg::IDD, [](CDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Karvola - Change Database Password"));
        ExpectControls(dialog,
                       {{CNewPasswordDlg::IDC_OLD_PASSWORD, Kind::PasswordEdit, {}},
                        {CNewPasswordDlg::IDC_NEW_PASSWORD, Kind::PasswordEdit, {}},
                        {CNewPasswordDlg::IDC_NEW_PASSWORD_AGAIN, Kind::PasswordEdit, {}},
                        {1, Kind::DefaultPushButton, QStringLiteral("Save")},
                        {2, Kind::PushButton, QStringLiteral("Cancel")}},
                       {QStringLiteral("Enter current password"), QStringLiteral("Enter new password"),
                        QStringLiteral("Repeat new password")});
        EXPECT_EQ(dialog.FocusedControl(), dialog.GetDlgItem(CNewPasswordDlg::IDC_OLD_PASSWORD));
        dialog.PressButton(IDCANCEL);
    });
    CNewPasswordDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ExpectNoProblems(script);
}

TEST_F(VaultDialogsTest, ChangePasswordDialogRefusesBadInputInOrderAndLeavesTheVaultAlone)
{
    const QString mismatch = QStringLiteral("Error, new passwords do not match. Please try again.");
    const QString empty = QStringLiteral("Error, passwords cannot be empty");
    const QString incorrect = QStringLiteral("Error, database password incorrect, please try again.");
    const QString strong = QString::fromLatin1(kStrongVaultPassword);

    struct Case {
        const char* name;
        QString oldPassword;
        QString newPassword;
        QString again;
        bool missingFile;
        QString message;
    };
    // Checks run in order: the new passwords must be equal, then not empty, and only then is the
    // current password tried against the file. A missing file or an empty current password gives
    // the same incorrect-password message. The refusal list here is built for Cp1252 text, where
    // the create dialog's is for UTF-8.
    const Case cases[] = {
        {"new passwords differ", QStringLiteral("old"), QStringLiteral("a"), QStringLiteral("b"), false, mismatch},
        {"differ before wrong current", QStringLiteral("wrong"), QStringLiteral("a"), QStringLiteral("A"), false,
         mismatch},
        {"new password empty", QStringLiteral("old"), QString(), QString(), false, empty},
        {"empty before wrong current", QStringLiteral("wrong"), QString(), QString(), false, empty},
        {"wrong current password", QStringLiteral("wrong"), strong, strong, false, incorrect},
        {"no current password", QString(), strong, strong, false, incorrect},
        {"vault file missing", QStringLiteral("old"), strong, strong, true, incorrect},
        {"unstorable new password", QStringLiteral("old"), QStringLiteral("\u03a9"), QStringLiteral("\u03a9"), false,
         RefusedFieldsMessage(
             {{0, QStringLiteral("the new password box"), {}}, {0, QStringLiteral("the repeat new password box"), {}}},
             VaultTextEncoding::Cp1252)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case saves the vault anew under "old" and keeps its bytes, to show no case changes
        // them.
        const std::string vault = MakeVault(QStringLiteral("vault.kvf"), "old");
        const std::string before = ReadBytes(vault);
        UiScript script;
        script.ExpectMessage(c.message);
        script.OnDialog(CNewPasswordDlg::IDD, [&](CDialog& dialog) {
            dialog.SetDlgItemText(CNewPasswordDlg::IDC_OLD_PASSWORD, c.oldPassword);
            dialog.SetDlgItemText(CNewPasswordDlg::IDC_NEW_PASSWORD, c.newPassword);
            dialog.SetDlgItemText(CNewPasswordDlg::IDC_NEW_PASSWORD_AGAIN, c.again);
            dialog.PressButton(IDOK);
            EXPECT_FALSE(dialog.HasEnded());
            EXPECT_EQ(dialog.GetDlgItemText(CNewPasswordDlg::IDC_OLD_PASSWORD), c.oldPassword);
            EXPECT_EQ(dialog.GetDlgItemText(CNewPasswordDlg::IDC_NEW_PASSWORD), c.newPassword);
            EXPECT_EQ(dialog.GetDlgItemText(CNewPasswordDlg::IDC_NEW_PASSWORD_AGAIN), c.again);
            dialog.PressButton(IDCANCEL);
        });
        CNewPasswordDlg dlg;
        // Points the dialog at the vault, or, for one case, at a path with no file.
        dlg.m_strVaultPath = c.missingFile ? PathOf(QStringLiteral("missing.kvf")) : vault;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        ExpectNoProblems(script);
        EXPECT_EQ(script.MessageTexts().size(), 1);
        EXPECT_EQ(ReadBytes(vault), before);
        // The missing-file case does not create the file.
        EXPECT_FALSE(FileExists(PathOf(QStringLiteral("missing.kvf"))));
    }
}

TEST_F(VaultDialogsTest, ChangePasswordDialogReKeysTheVault)
{
    // The current password holds a non-ASCII letter, so the typed text must become the same bytes
    // the vault was saved with.
    const std::string vault = MakeVault(QStringLiteral("vault.kvf"), "old p\xE4ss");
    UiScript script;
    // The weak-password question and the reload below take the new password in its stored byte
    // form, while m_strNewPassword holds UTF-8.
    script.ExpectMessage(WeakVaultPasswordQuestion("new \x80", vault), IDYES);
    script.ExpectMessage(QStringLiteral("New password saved OK"));
    script.OnDialog(CNewPasswordDlg::IDD, [](CDialog& dialog) {
        dialog.SetDlgItemText(CNewPasswordDlg::IDC_OLD_PASSWORD, QStringLiteral("old p\u00e4ss"));
        dialog.SetDlgItemText(CNewPasswordDlg::IDC_NEW_PASSWORD, QStringLiteral("new \u20ac"));
        dialog.SetDlgItemText(CNewPasswordDlg::IDC_NEW_PASSWORD_AGAIN, QStringLiteral("new \u20ac"));
        dialog.PressButton(IDOK);
    });
    CNewPasswordDlg dlg;
    dlg.m_strVaultPath = vault;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ExpectNoProblems(script);
    EXPECT_EQ(dlg.m_strNewPassword, "new \xE2\x82\xAC");  // as typed, in UTF-8
    // The old password no longer gives vault text, and the new one gives back the same sample
    // text.
    EXPECT_FALSE(IsVaultText(LoadDatabase(vault, "old p\xE4ss")));
    EXPECT_EQ(LoadDatabase(vault, "new \x80"), kSampleVault);
}

TEST_F(VaultDialogsTest, ChangePasswordDialogReportsAFailedSaveAndKeepsTheOldVault)
{
    // Large enough that its file cannot be written under the limit below.
    const std::string text = kSampleVault + std::string(4096, ' ');
    // Saved under "old", with its bytes kept to show that the failed save leaves the file as it
    // was.
    const std::string vault = MakeVault(QStringLiteral("vault.kvf"), "old", text);
    const std::string before = ReadBytes(vault);
    UiScript script;
    script.ExpectMessage(WeakVaultPasswordQuestion("new", vault), IDYES);
    script.ExpectMessage(QStringLiteral("Error saving new password."));
    script.OnDialog(CNewPasswordDlg::IDD, [](CDialog& dialog) {
        dialog.SetDlgItemText(CNewPasswordDlg::IDC_OLD_PASSWORD, QStringLiteral("old"));
        dialog.SetDlgItemText(CNewPasswordDlg::IDC_NEW_PASSWORD, QStringLiteral("new"));
        dialog.SetDlgItemText(CNewPasswordDlg::IDC_NEW_PASSWORD_AGAIN, QStringLiteral("new"));
        {
            // The limit lasts only for the OK press, so the Cancel and the checks after it write
            // without it.
            FileSizeLimit limit(1024);
            dialog.PressButton(IDOK);
        }
        // A failed save shows its message and keeps the dialog open.
        EXPECT_FALSE(dialog.HasEnded());
        dialog.PressButton(IDCANCEL);
    });
    CNewPasswordDlg dlg;
    dlg.m_strVaultPath = vault;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ExpectNoProblems(script);
    EXPECT_EQ(ReadBytes(vault), before);
    // The vault still opens with the old password to the padded text. Of all files in the folder
    // whose names hold "vault", hidden ones included, only vault.kvf is left.
    EXPECT_EQ(LoadDatabase(vault, "old"), text);
    // Nothing left behind beside the vault.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("vault")),
              QStringList{QStringLiteral("vault.kvf")});
}

// --- The About box ---

TEST_F(VaultDialogsTest, AboutBoxShowsPictureVersionAndOk)
{
    UiScript script;
    script.OnDialog(CAboutDlg::IDD, [](CDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About Karvola"));
        // The only listed control is the default OK button. The version label joins a fixed text
        // with the expected-version string macro at compile time.
        ExpectControls(dialog, {{1, Kind::DefaultPushButton, QStringLiteral("OK")}},
                       {QStringLiteral("Karvola Version " KARVOLA_EXPECTED_VERSION)});
        // The picture label shows the product bitmap when the program carries it, else nothing.
        const QPixmap expected = LoadBitmap(IDB_PRODUCT);
        // The last label with no text is taken as the picture, and its pixmap's size must equal
        // the bitmap's.
        const QLabel* picture = nullptr;
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            if (label->text().isEmpty())
                picture = label;
        }
        ASSERT_NE(picture, nullptr);
        // The picture is visible only when LoadBitmap found the bitmap.
        EXPECT_EQ(picture->isVisibleTo(&dialog), !expected.isNull());
        EXPECT_EQ(picture->pixmap().size(), expected.size());
        dialog.PressButton(IDOK);
    });
    CAboutDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ExpectNoProblems(script);
}

}  // namespace
