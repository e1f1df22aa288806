// The backup and restore dialogs driven through the test script: real vault files in a
// temporary folder, a settings store of the test's own.

#include "AppTestSupport.h"

#include "app/dialogs/BackupDlg.h"
#include "app/dialogs/RestoreDlg.h"
#include "core/SettingsTable.h"
#include "core/VaultFile.h"
#include "core/VaultText.h"
#include "ui/UiScript.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using apptest::ExpectNoProblems;
using apptest::ExpectOneVaultFileChooser;
using apptest::InodeOf;
using apptest::LabelTexts;
using apptest::ReadBytes;
using apptest::TabOrder;

// This is the same filter that ExpectOneVaultFileChooser checks. It is used where a test checks
// the chooser's fields one by one, and so does not check the default extension.
const QString kFileFilter = QStringLiteral("Karvola Files (*.kvf)|*.kvf|All Files (*.*)|*.*||");
// The password field holds a byte above 127, so every backup and restore must carry that byte
// through unchanged.
const std::string kVaultText =
    "<Version>1.1</Version><Entry><Header>Web sites</Header><Description>Bank</Description>"
    "<UserID>me</UserID><Password>s\xE9same</Password></Entry>";

// Turns a path in file-system bytes into the text a dialog box shows. Tests use QFile::encodeName
// to go the other way when they compare a dialog's stored paths.
QString Shown(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string FileBytes(const std::string& path)
{
    // An empty path yields empty bytes without touching the disk. A missing file also yields empty
    // bytes, because ReadBytes' open fails.
    return path.empty() ? std::string() : ReadBytes(Shown(path));
}

class BackupRestoreTest : public apptest::AppTest {
protected:
    // Runs the backup dialog of the vault at vaultPath, typing backupPath and pressing Backup;
    // a refused backup is cancelled after its message. Returns the dialog's result.
    int RunBackup(const std::string& vaultPath, const std::string& password, const QString& backupPath,
                  const QString& message)
    {
        UiScript script;
        // Each run expects exactly one message. ExpectNoProblems at the end fails the test if the
        // script saw anything else.
        script.ExpectMessage(message);
        bool stayedOpen = false;
        script.OnDialog(CBackupDlg::IDD, [&](CDialog& dialog) {
            dialog.SetDlgItemText(CBackupDlg::IDC_BACKUP_PATH, backupPath);
            dialog.PressButton(IDOK);
            // A refused Backup leaves the dialog open. The typed path must still be in the box,
            // and Cancel is then needed so that DoModal returns.
            if (!dialog.HasEnded()) {
                stayedOpen = true;
                EXPECT_EQ(dialog.GetDlgItemText(CBackupDlg::IDC_BACKUP_PATH), backupPath);
                dialog.PressButton(IDCANCEL);
            }
        });
        CBackupDlg dlg;
        // These members are the dialog's inputs. The suggested name only seeds the file chooser.
        dlg.m_strSuggestedName = "Karvola backup";
        dlg.m_strVaultPassword = password;
        dlg.m_strVaultPath = vaultPath;
        const int result = dlg.DoModal();
        // The result is IDOK exactly when the Backup press closed the dialog, which ties a refusal
        // to a result other than IDOK.
        EXPECT_EQ(stayedOpen, result != IDOK);
        ExpectNoProblems(script);
        return result;
    }

    // Runs the restore dialog, typing the three boxes and pressing Restore; a refused restore
    // is cancelled after its message.
    int RunRestore(const QString& backupPath, const QString& restorePath, const QString& password,
                   const QString& message, std::string* restoredPassword = nullptr)
    {
        UiScript script;
        script.ExpectMessage(message);
        script.OnDialog(CRestoreDlg::IDD, [&](CDialog& dialog) {
            dialog.SetDlgItemText(CRestoreDlg::IDC_BACKUP_PATH, backupPath);
            dialog.SetDlgItemText(CRestoreDlg::IDC_RESTORE_PATH, restorePath);
            dialog.SetDlgItemText(CRestoreDlg::IDC_PASSWORD, password);
            dialog.PressButton(IDOK);
            // After a refusal the dialog stays open, so Cancel is needed to end it with IDCANCEL.
            if (!dialog.HasEnded())
                dialog.PressButton(IDCANCEL);
        });
        CRestoreDlg dlg;
        // With a vault open, the restore box starts out with that vault's path. The script
        // overwrites the box anyway.
        dlg.m_strCurrentVaultPath = Path("open.kvf");
        const int result = dlg.DoModal();
        // The password is handed back even when the restore was cancelled.
        if (restoredPassword)
            *restoredPassword = dlg.m_strPassword;
        if (result == IDOK) {
            // After a successful restore, the stored restore path is the typed text converted to
            // file-system bytes.
            EXPECT_EQ(dlg.m_strRestorePath, QFile::encodeName(restorePath).toStdString());
        }
        ExpectNoProblems(script);
        return result;
    }
};

// --- Backup ---

TEST_F(BackupRestoreTest, BackupDialogShowsItsControlsAndBrowseOffersTheSuggestedName)
{
    UiScript script;
    const QString chosen = Dir() + QStringLiteral("/chosen.kvf");
    script.ChooseNext(chosen);
    script.OnDialog(CBackupDlg::IDD, [&](CDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Karvola - Backup"));
        // Labels have the IDC_STATIC id, so TabOrder leaves them out, and only these four controls
        // take focus.
        EXPECT_EQ(TabOrder(dialog),
                  (std::vector<int>{CBackupDlg::IDC_BACKUP_PATH, CBackupDlg::IDC_BROWSE, IDOK, IDCANCEL}));
        EXPECT_EQ(dialog.GetDlgItemText(CBackupDlg::IDC_BROWSE), QStringLiteral("Browse"));
        EXPECT_EQ(dialog.GetDlgItemText(IDOK), QStringLiteral("Backup"));
        EXPECT_TRUE(dialog.GetDlgItemAs<QPushButton>(IDOK)->isDefault());
        EXPECT_EQ(dialog.GetDlgItemText(IDCANCEL), QStringLiteral("Cancel"));
        EXPECT_TRUE(LabelTexts(dialog).contains(QStringLiteral("Select backup location")));
        // The dialog is 271 by 62 dialog units, mapped to pixels.
        EXPECT_EQ(dialog.size(), dialog.MapDialogRect(QRect(0, 0, 271, 62)).size());
        // The box starts empty even though a suggested name is set.
        EXPECT_EQ(dialog.GetDlgItemText(CBackupDlg::IDC_BACKUP_PATH), QString());
        dialog.PressButton(CBackupDlg::IDC_BROWSE);
        EXPECT_EQ(dialog.GetDlgItemText(CBackupDlg::IDC_BACKUP_PATH), chosen);
        dialog.PressButton(IDCANCEL);
    });
    CBackupDlg dlg;
    dlg.m_strSuggestedName = "Karvola backup 15-12-2026";
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Browse stored the chosen path in file-system bytes, and it stays there after Cancel.
    EXPECT_EQ(dlg.m_strBackupPath, QFile::encodeName(chosen).toStdString());
    ExpectNoProblems(script);
    // The save chooser offered the suggested name with ".kvf" added.
    ExpectOneVaultFileChooser(script, UiScript::ChooserKind::SaveFile, QStringLiteral("Karvola backup 15-12-2026.kvf"));
}

TEST_F(BackupRestoreTest, BackupAddsOrFillsTheOriginalPathAndCreatesMissingFolders)
{
    struct Case {
        const char* name;
        std::string vaultText;
        const char* backupName;
        std::string expectedBefore;  // the backup's text is this, the vault path, then expectedAfter
        std::string expectedAfter;
    };
    // The three cases cover three vault shapes. A vault with no OriginalPath gets one appended at
    // the end. An empty OriginalPath element is filled in place. An older lowercase element with
    // an old value has its value replaced, keeping its own tags and position. The second case also
    // needs two folders made, and the third writes over an existing file.
    const std::vector<Case> cases = {
        {"never restored", kVaultText, "backup.kvf", kVaultText + "<OriginalPath>", "</OriginalPath>"},
        {"restored", "<Version>1.1</Version><OriginalPath></OriginalPath><Entry><Header>A</Header></Entry>",
         "new/deeper/backup.kvf", "<Version>1.1</Version><OriginalPath>",
         "</OriginalPath><Entry><Header>A</Header></Entry>"},
        {"older backup",
         "<Version>1.1</Version><Entry><Header>A</Header></Entry><originalpath>/old/v.kvf</originalpath>",
         "existing.kvf", "<Version>1.1</Version><Entry><Header>A</Header></Entry><originalpath>", "</originalpath>"},
    };
    // existing.kvf is written once before the loop, so the third case backs up over a file that is
    // already there.
    ASSERT_TRUE(apptest::WriteBytes(QString::fromStdString(Path("existing.kvf")), "an older file"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes vault.kvf afresh, with a password holding a byte above 127.
        const std::string vault = MakeVault("vault.kvf", c.vaultText, "p\xE4ss");
        const std::string backup = Path(c.backupName);
        EXPECT_EQ(RunBackup(vault, "p\xE4ss", Shown(backup), QStringLiteral("Backup completed OK... ")), IDOK);
        // For the first case, the backup's text is kVaultText, then "<OriginalPath>", then the
        // vault's path, then "</OriginalPath>".
        EXPECT_EQ(LoadDatabase(backup, "p\xE4ss"), c.expectedBefore + vault + c.expectedAfter);
        EXPECT_EQ(LoadDatabase(vault, "p\xE4ss"), c.vaultText);  // the vault itself is untouched
    }
}

TEST_F(BackupRestoreTest, RefusedBackupSaysWhyWritesNothingAndStaysOpen)
{
    const std::string vault = MakeVault("vault.kvf", kVaultText, "right");
    // The vault's own file name holds a field tag, which the backup must refuse to write into the
    // backup text.
    const std::string markedVault = MakeVault("v<Notes>.kvf", kVaultText, "right");
    ASSERT_TRUE(apptest::WriteBytes(QString::fromStdString(Path("plain-file")), "x"));
    ASSERT_TRUE(QDir(Dir()).mkdir(QStringLiteral("a-folder")));
    ASSERT_TRUE(QDir(Dir()).mkdir(QStringLiteral("locked")));
    const std::string lockedBackup = Path("locked/backup.kvf");
    ASSERT_TRUE(apptest::WriteBytes(Shown(lockedBackup), "older backup"));
    // Mode 0500 leaves the folder readable but not writable, so the backup inside it cannot be
    // replaced. Its existing bytes let the test check that nothing changed. The loop below skips
    // this case for root, and the folder is set back to 0700 afterwards so the temporary folder
    // can be removed.
    ASSERT_EQ(::chmod(Path("locked").c_str(), 0500), 0);

    const QString createFailed =
        QStringLiteral("Error, failed to create file please try again or select another location.");
    struct Case {
        const char* name;
        std::string vaultPath;
        std::string password;
        QString backupPath;
        QString message;
        bool needsPermissions;  // root writes anywhere
    };
    // Two cases get the same create failure. "backup.kvf" has no folder part. "plain-file/sub"
    // needs a folder inside a file, so the folder cannot be made. A wrong password or a missing
    // vault names the vault in the message. A folder given as the backup path is refused when the
    // backup is written.
    const std::vector<Case> cases = {
        {"no path", vault, "right", QString(), QStringLiteral("Error, you must select a path to save the backup file."),
         false},
        {"no folder part", vault, "right", QStringLiteral("backup.kvf"), createFailed, false},
        {"folder cannot be made", vault, "right", Shown(Path("plain-file/sub/backup.kvf")), createFailed, false},
        {"wrong password", vault, "wrong", Shown(Path("b1.kvf")),
         QStringLiteral("Error, failed to read database... ") + Shown(vault), false},
        {"missing vault", Path("gone.kvf"), "right", Shown(Path("b2.kvf")),
         QStringLiteral("Error, failed to read database... ") + Shown(Path("gone.kvf")), false},
        {"path with the vault's tags", markedVault, "right", Shown(Path("b3.kvf")),
         QStringLiteral("The text in the database path holds \"<Notes>\", which Karvola uses to mark its fields. "
                        "Please remove it."),
         false},
        {"backup path is a folder", vault, "right", Shown(Path("a-folder")),
         QStringLiteral("Error, failed to backup database... ") + Shown(Path("a-folder")), false},
        {"read-only folder", vault, "right", Shown(lockedBackup),
         QStringLiteral("Error, failed to backup database... ") + Shown(lockedBackup), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsPermissions && ::geteuid() == 0)
            continue;
        // FileBytes gives empty bytes for an empty path or a missing file, so the same comparison
        // covers targets that must stay absent.
        const std::string before = FileBytes(QFile::encodeName(c.backupPath).toStdString());
        EXPECT_NE(RunBackup(c.vaultPath, c.password, c.backupPath, c.message), IDOK);
        EXPECT_EQ(FileBytes(QFile::encodeName(c.backupPath).toStdString()), before);
    }
    // None of the refused targets was created, and no partial "sub" folder was left inside
    // plain-file.
    for (const char* name : {"b1.kvf", "b2.kvf", "b3.kvf", "backup.kvf", "plain-file/sub"})
        EXPECT_FALSE(FileExists(Path(name))) << name;
    EXPECT_TRUE(FolderExists(Path("a-folder")));
    ::chmod(Path("locked").c_str(), 0700);
}

// --- Restore ---

TEST_F(BackupRestoreTest, RestoreDialogShowsItsControlsAndOffersTheOpenVaultsPath)
{
    const std::string open = Path("open.kvf");
    UiScript script;
    script.OnDialog(CRestoreDlg::IDD, [&](CDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Karvola - Restore"));
        // The Read location button sits between the restore box and its Browse button in Tab
        // order.
        EXPECT_EQ(TabOrder(dialog),
                  (std::vector<int>{CRestoreDlg::IDC_BACKUP_PATH, CRestoreDlg::IDC_BROWSE_BACKUP,
                                    CRestoreDlg::IDC_RESTORE_PATH, CRestoreDlg::IDC_READ_LOCATION,
                                    CRestoreDlg::IDC_BROWSE_RESTORE, CRestoreDlg::IDC_PASSWORD, IDOK, IDCANCEL}));
        for (const auto& [id, text] : std::vector<std::pair<int, QString>>{
                 {CRestoreDlg::IDC_BROWSE_BACKUP, QStringLiteral("Browse")},
                 {CRestoreDlg::IDC_READ_LOCATION, QStringLiteral("Read location from database")},
                 {CRestoreDlg::IDC_BROWSE_RESTORE, QStringLiteral("Browse")},
                 {IDOK, QStringLiteral("Restore")},
                 {IDCANCEL, QStringLiteral("Cancel")}})
            EXPECT_EQ(dialog.GetDlgItemText(id), text) << id;
        EXPECT_TRUE(dialog.GetDlgItemAs<QPushButton>(IDOK)->isDefault());
        // The password box hides what is typed.
        EXPECT_EQ(dialog.GetDlgItemAs<QLineEdit>(CRestoreDlg::IDC_PASSWORD)->echoMode(), QLineEdit::Password);
        const QStringList labels = LabelTexts(dialog);
        for (const char* label : {"Select database to restore", "Select location to save restored database",
                                  "Enter the password for this database"})
            EXPECT_TRUE(labels.contains(QString::fromLatin1(label))) << label;
        // The dialog is 292 by 132 dialog units.
        EXPECT_EQ(dialog.size(), dialog.MapDialogRect(QRect(0, 0, 292, 132)).size());
        EXPECT_EQ(dialog.GetDlgItemText(CRestoreDlg::IDC_BACKUP_PATH), QString());
        // Only the restore box is filled at start, with the open vault's path. The backup and
        // password boxes are empty.
        EXPECT_EQ(dialog.GetDlgItemText(CRestoreDlg::IDC_RESTORE_PATH), Shown(open));
        EXPECT_EQ(dialog.GetDlgItemText(CRestoreDlg::IDC_PASSWORD), QString());
        dialog.PressButton(IDCANCEL);
    });
    CRestoreDlg dlg;
    dlg.m_strCurrentVaultPath = open;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ExpectNoProblems(script);
}

TEST_F(BackupRestoreTest, BackupRestoreAndBackupAgainKeepTheElementInItsPlace)
{
    // The literal is split so that the "c" after \xE4 is not read as another hex digit of the
    // escape. The password holds a single byte above 127.
    const std::string vault = MakeVault("vault.kvf", kVaultText,
                                        "b\xE4"
                                        "ckup");
    // The backups folder does not exist yet, so the backup must create it.
    const std::string backup = Path("backups/first.kvf");
    ASSERT_EQ(RunBackup(vault,
                        "b\xE4"
                        "ckup",
                        Shown(backup), QStringLiteral("Backup completed OK... ")),
              IDOK);

    // Restored into folders that do not exist yet, over nothing.
    const std::string restored = Path("restored/here/vault.kvf");
    std::string password;
    // The user types ä. The backup, whose password has the single byte \xE4, opens with it, and
    // the dialog still hands its password back as UTF-8.
    ASSERT_EQ(RunRestore(Shown(backup), Shown(restored), QStringLiteral("b\u00E4ckup"),
                         QStringLiteral("Restored database OK... "), &password),
              IDOK);
    EXPECT_EQ(password,
              "b\xC3\xA4"
              "ckup");  // the window hands passwords on as UTF-8
    // Restoring keeps the OriginalPath element that the backup added but empties its value.
    EXPECT_EQ(LoadDatabase(restored,
                           "b\xE4"
                           "ckup"),
              kVaultText + "<OriginalPath></OriginalPath>");
    // The restored file becomes the remembered last vault.
    EXPECT_EQ(ReadSettingString(Setting::LastDataPath), restored);

    const std::string second = Path("backups/second.kvf");
    ASSERT_EQ(RunBackup(restored,
                        "b\xE4"
                        "ckup",
                        Shown(second), QStringLiteral("Backup completed OK... ")),
              IDOK);
    // The second backup fills the now-empty element in place, so the element is not added twice
    // and keeps its position at the end.
    EXPECT_EQ(LoadDatabase(second,
                           "b\xE4"
                           "ckup"),
              kVaultText + "<OriginalPath>" + restored + "</OriginalPath>");
}

TEST_F(BackupRestoreTest, RestoringAPlainVaultOverAnExistingFileAddsAnEmptyOriginalPath)
{
    // The plain vault has no OriginalPath, and the target is a different vault with a different
    // password. After the restore, the target opens with the plain vault's password and has an
    // empty element appended.
    const std::string plain = MakeVault("plain.kvf", kVaultText, "pw");
    const std::string target = MakeVault("target.kvf", "<Version>1.1</Version>", "other");
    ASSERT_EQ(RunRestore(Shown(plain), Shown(target), QStringLiteral("pw"), QStringLiteral("Restored database OK... ")),
              IDOK);
    EXPECT_EQ(LoadDatabase(target, "pw"), kVaultText + "<OriginalPath></OriginalPath>");
    EXPECT_EQ(ReadSettingString(Setting::LastDataPath), target);
}

TEST_F(BackupRestoreTest, RefusedRestoreSaysWhyAndLeavesTargetAndSettingAlone)
{
    const std::string backup = MakeVault("backup.kvf", kVaultText + "<OriginalPath>/x/v.kvf</OriginalPath>", "right");
    const std::string target = MakeVault("target.kvf", "<Version>1.1</Version>", "target");
    ASSERT_TRUE(QDir(Dir()).mkdir(QStringLiteral("a-folder")));
    // The setting is set beforehand so the cases can show that a refused restore leaves it alone.
    ASSERT_TRUE(WriteSettingString(Setting::LastDataPath, "/remembered/vault.kvf"));
    const std::string targetBytes = FileBytes(target);
    // A save replaces the file, so an unchanged inode proves the target was not rewritten even
    // with the same bytes.
    const ino_t targetInode = InodeOf(target);

    struct Case {
        const char* name;
        QString backupPath;
        QString restorePath;
        QString password;
        QString message;
    };
    // A missing backup, a relative restore path, a wrong password and a folder as the target are
    // all refused. The backup path and the wrong-password case name the backup file in the
    // message.
    const std::vector<Case> cases = {
        {"no backup path", QString(), Shown(target), QStringLiteral("right"),
         QStringLiteral("Error, you must enter a file to restore from.")},
        {"missing backup", Shown(Path("gone.kvf")), Shown(target), QStringLiteral("right"),
         QStringLiteral("Error, ") + Shown(Path("gone.kvf")) + QStringLiteral(" does not exist.")},
        {"no folder part", Shown(backup), QStringLiteral("vault.kvf"), QStringLiteral("right"),
         QStringLiteral("Error, failed to retsore file please try again or select another location to save the "
                        "restored database.")},
        {"wrong password", Shown(backup), Shown(target), QStringLiteral("wrong"),
         QStringLiteral("Error, failed to read database... ") + Shown(backup)},
        {"target is a folder", Shown(backup), Shown(Path("a-folder")), QStringLiteral("right"),
         QStringLiteral("Error, failed to restore database... ") + Shown(Path("a-folder"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every refusal ends with the script's Cancel, so each case expects IDCANCEL.
        EXPECT_EQ(RunRestore(c.backupPath, c.restorePath, c.password, c.message), IDCANCEL);
        EXPECT_EQ(FileBytes(target), targetBytes);
        EXPECT_EQ(InodeOf(target), targetInode);
        EXPECT_EQ(ReadSettingString(Setting::LastDataPath), "/remembered/vault.kvf");
    }
    // The relative restore path "vault.kvf" created no file in the working folder.
    EXPECT_FALSE(FileExists("vault.kvf"));
    EXPECT_TRUE(FolderExists(Path("a-folder")));
}

TEST_F(BackupRestoreTest, BrowseForTheBackupReadsTheLocationOnlyWithNoVaultOpenAndAPassword)
{
    const std::string backup =
        MakeVault("backup.kvf", kVaultText + "<OriginalPath>/home/me/v.kvf</OriginalPath>", "pw");
    const QString typedLocation = QStringLiteral("/typed/place.kvf");
    struct Case {
        const char* name;
        std::string openVault;
        QString password;
        bool cancel;
        QString expectedLocation;
    };
    // Browsing for a backup reads its OriginalPath into the restore box only when no vault is open
    // and the typed password opens the backup. In the other cases the box keeps its contents,
    // which is the open vault's path or the typed location. A cancelled chooser also leaves the
    // backup box empty.
    const std::vector<Case> cases = {
        {"vault open", Path("open.kvf"), QStringLiteral("pw"), false, Shown(Path("open.kvf"))},
        {"none open, password typed", "", QStringLiteral("pw"), false, QStringLiteral("/home/me/v.kvf")},
        {"none open, no password yet", "", QString(), false, typedLocation},
        {"none open, wrong password", "", QStringLiteral("nope"), false, typedLocation},
        {"chooser cancelled", "", QStringLiteral("pw"), true, typedLocation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiScript script;
        if (c.cancel)
            script.CancelNextChooser();
        else
            script.ChooseNext(Shown(backup));
        script.OnDialog(CRestoreDlg::IDD, [&](CDialog& dialog) {
            // With a vault open, the restore box keeps the path the dialog filled in, which is
            // what the case expects.
            if (c.openVault.empty())
                dialog.SetDlgItemText(CRestoreDlg::IDC_RESTORE_PATH, typedLocation);
            dialog.SetDlgItemText(CRestoreDlg::IDC_PASSWORD, c.password);
            dialog.PressButton(CRestoreDlg::IDC_BROWSE_BACKUP);
            EXPECT_EQ(dialog.GetDlgItemText(CRestoreDlg::IDC_BACKUP_PATH), c.cancel ? QString() : Shown(backup));
            EXPECT_EQ(dialog.GetDlgItemText(CRestoreDlg::IDC_RESTORE_PATH), c.expectedLocation);
            EXPECT_EQ(dialog.GetDlgItemText(CRestoreDlg::IDC_PASSWORD), c.password);
            dialog.PressButton(IDCANCEL);
        });
        CRestoreDlg dlg;
        dlg.m_strCurrentVaultPath = c.openVault;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        ExpectNoProblems(script);
        // Failed reads during Browse stay silent, with no message even for a wrong password.
        EXPECT_TRUE(script.Messages().empty());
        // Browsing for the backup opens a chooser for an existing file, with no initial name.
        ExpectOneVaultFileChooser(script, UiScript::ChooserKind::OpenFile, QString());
    }
}

TEST_F(BackupRestoreTest, BrowseForTheLocationPutsTheChosenPathInTheBox)
{
    const QString chosen = Dir() + QStringLiteral("/elsewhere.kvf");
    UiScript script;
    script.ChooseNext(chosen);
    script.OnDialog(CRestoreDlg::IDD, [&](CDialog& dialog) {
        dialog.PressButton(CRestoreDlg::IDC_BROWSE_RESTORE);
        EXPECT_EQ(dialog.GetDlgItemText(CRestoreDlg::IDC_RESTORE_PATH), chosen);
        dialog.PressButton(IDCANCEL);
    });
    CRestoreDlg dlg;
    dlg.m_strCurrentVaultPath = Path("open.kvf");
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Browse stored the chosen location in file-system bytes, and it stays there after Cancel.
    EXPECT_EQ(dlg.m_strRestorePath, QFile::encodeName(chosen).toStdString());
    ExpectNoProblems(script);
    ASSERT_EQ(script.Choosers().size(), 1u);
    // The restore location is picked with a save chooser, because the file may not exist yet.
    EXPECT_EQ(script.Choosers().front().kind, UiScript::ChooserKind::SaveFile);
    EXPECT_EQ(script.Choosers().front().filter, kFileFilter);
    EXPECT_EQ(script.Choosers().front().initialName, QString());
}

TEST_F(BackupRestoreTest, ReadLocationFillsTheBoxFromTheBackupOrSaysWhatIsMissing)
{
    const std::string backup =
        MakeVault("backup.kvf", kVaultText + "<OriginalPath>/home/me/v.kvf</OriginalPath>", "pw");
    const std::string plain = MakeVault("plain.kvf", kVaultText, "pw");
    const QString before = QStringLiteral("/before.kvf");
    struct Case {
        const char* name;
        QString backupPath;
        QString password;
        std::optional<QString> message;
        QString expectedLocation;
    };
    // Reading the location first needs both a backup path and a password, and says which one is
    // missing. A wrong password names the backup in the message. A backup fills the box with its
    // OriginalPath, and a plain vault, which has none, empties the box.
    const std::vector<Case> cases = {
        {"no backup path", QString(), QStringLiteral("pw"),
         QStringLiteral("Please enter the location of the backed up database first."), before},
        {"no password", Shown(backup), QString(),
         QStringLiteral("Please enter the password of the backed up database first."), before},
        {"wrong password", Shown(backup), QStringLiteral("nope"),
         QStringLiteral("Error, failed to read database... ") + Shown(backup), before},
        {"backup", Shown(backup), QStringLiteral("pw"), std::nullopt, QStringLiteral("/home/me/v.kvf")},
        {"plain vault", Shown(plain), QStringLiteral("pw"), std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiScript script;
        if (c.message)
            script.ExpectMessage(*c.message);
        script.OnDialog(CRestoreDlg::IDD, [&](CDialog& dialog) {
            dialog.SetDlgItemText(CRestoreDlg::IDC_BACKUP_PATH, c.backupPath);
            dialog.SetDlgItemText(CRestoreDlg::IDC_RESTORE_PATH, before);
            dialog.SetDlgItemText(CRestoreDlg::IDC_PASSWORD, c.password);
            dialog.PressButton(CRestoreDlg::IDC_READ_LOCATION);
            EXPECT_EQ(dialog.GetDlgItemText(CRestoreDlg::IDC_RESTORE_PATH), c.expectedLocation);
            dialog.PressButton(IDCANCEL);
        });
        CRestoreDlg dlg;
        dlg.m_strCurrentVaultPath = Path("open.kvf");
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        // One message is expected where the case names one, and none otherwise.
        EXPECT_EQ(script.Messages().size(), c.message ? 1u : 0u);
        ExpectNoProblems(script);
    }
}

}  // namespace
