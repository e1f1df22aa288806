// Uninstall Karvola: confirmation, removal of exactly what the install made, and what it
// tells the user.

#include "InstallTestSupport.h"

#include "core/Settings.h"
#include "core/SettingsTable.h"

#include <QTest>

using namespace installtest;

namespace {

// Adds nothing to InstallTest; Install, RunUninstall and the path helpers come from that base.
class UninstallTest : public InstallTest {};

// Builds the exact text expected when files in the folder could not be removed; tests compare it
// word for word.
QString NotRemoved(const QString& folder)
{
    return QStringLiteral("Error, some files could not be removed from ") + folder +
           QStringLiteral(" Close all other applications and try deleting the directory manually.");
}

// Builds the exact text expected when a folder is kept for holding files the install did not make.
// Callers pass the names comma-separated, in the order the uninstaller lists them.
QString Kept(const QString& folder, const QString& names)
{
    return QStringLiteral("The folder %1 was kept because it holds files that were not installed with Karvola: %2.")
        .arg(folder, names);
}

// Answering No to the confirmation must change nothing. The program is never asked to stop, and
// the program file, shortcuts, a setting and the uninstall entry all remain.
TEST_F(UninstallTest, NoRemovesNothingAndLeavesTheDialogOpen)
{
    Install();
    // Writes a setting so the test can see that it survives.
    WriteSettingDword(Setting::MainWndX2, 640);
    bool stopped = false;
    // `stopped = true` is also the lambda's return value, so if the uninstaller asked, it would be
    // told the program stopped.
    RunUninstall({}, IDNO, [&] { return stopped = true; });
    EXPECT_FALSE(stopped);
    EXPECT_TRUE(QFileInfo::exists(DefaultFolder() + QStringLiteral("/Karvola")));
    for (const QString& file : ShortcutFiles())
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_EQ(ReadSettingDword(Setting::MainWndX2), 640u);
    EXPECT_TRUE(EntryValue("DisplayName"));
}

// Enter on the focused OK button must bring up the confirmation. Answered No, the dialog stays
// open until Cancel is pressed.
TEST_F(UninstallTest, EnterAsksToUninstall)
{
    Install();
    UiScript script;
    script.ExpectMessage(kConfirm, IDNO);
    script.OnDialogAs<CUninstallDlg>(CUninstallDlg::IDD, [](CUninstallDlg& dialog) {
        EXPECT_EQ(dialog.FocusedControl(), dialog.GetDlgItem(IDOK));
        ASSERT_NE(dialog.FocusedControl(), nullptr);
        QTest::keyClick(dialog.FocusedControl(), Qt::Key_Return);
        EXPECT_FALSE(dialog.HasEnded());
        dialog.PressButton(IDCANCEL);
    });
    CUninstallDlg dialog;
    dialog.SetInstallSystem(m_system);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(script.MessageTexts(), QStringList{kConfirm});
    EXPECT_EQ(script.Problems(), QStringList());
}

// The full removal. Only files and folders the install made may go; the user's own files in the
// install folder keep it alive and are listed in a "kept" message.
TEST_F(UninstallTest, RemovesWhatTheInstallMadeAndSparesWhatTheUserPutThere)
{
    const QString folder = Path(QStringLiteral("apps/Karvola"));
    Install(folder);
    // The user keeps a vault and a folder of backups next to the program.
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/vault.kvf"), "vault"));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/Backups/old.kvf"), "backup"));
    // Files of ours that were made read-only, in a read-only folder, still go.
    QFile::setPermissions(folder + QStringLiteral("/Karvola"), QFile::ReadOwner);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    QFile::setPermissions(Programs() + QStringLiteral("/Karvola/help.desktop"), QFile::ReadOwner);
    WriteSettingDword(Setting::MainWndX2, 640);
    // A sibling key under the same parent key must survive the removal of the product's key.
    RegistryStore().WriteValue(RegistryHive::LocalMachine, "SOFTWARE\\ORNSWELL\\Other", "Keep",
                               RegistryValue::Dword(1));

    bool stopped = false;
    // Two messages are expected, in order: the kept folder with its two foreign names, then the
    // completion text. The confirmation is answered Yes, and the program reports that it stopped.
    RunUninstall({Kept(folder, QStringLiteral("Backups, vault.kvf")), kComplete}, IDYES,
                 [&] { return stopped = true; });
    EXPECT_TRUE(stopped);

    // Hidden entries are listed as well, so a leftover dot-file of the install would fail this.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("Backups"), QStringLiteral("vault.kvf")}));
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/vault.kvf")), QStringLiteral("vault"));
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/Backups/old.kvf")), QStringLiteral("backup"));
    for (const QString& file : ShortcutFiles())
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Programs() + QStringLiteral("/Karvola")));
    // Folders the install made go once empty; the desktop folder was there before.
    EXPECT_FALSE(QFileInfo::exists(Home() + QStringLiteral("/.config/menus")));
    EXPECT_TRUE(QFileInfo::exists(Desktop()));
    // The uninstaller keeps its own file.
    EXPECT_EQ(ReadAll(Uninstaller()), QStringLiteral("uninstaller"));

    const RegistryStore store;
    // The product's key and its uninstall entry are gone, while the sibling key and the parent
    // uninstall key remain.
    EXPECT_FALSE(store.KeyExists(RegistryHive::LocalMachine, "SOFTWARE\\ORNSWELL\\Karvola"));
    EXPECT_TRUE(store.KeyExists(RegistryHive::LocalMachine, "SOFTWARE\\ORNSWELL\\Other"));
    EXPECT_FALSE(store.KeyExists(RegistryHive::LocalMachine, UninstallEntryKey()));
    EXPECT_TRUE(store.KeyExists(RegistryHive::LocalMachine, kUninstallKey));

    // A second run finds nothing of ours left and says so plainly.
    RunUninstall({kComplete});
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/vault.kvf")), QStringLiteral("vault"));
}

// A folder the install created goes, along with a parent it also created ("new"). A folder that
// existed before the install is emptied but kept.
TEST_F(UninstallTest, AnEmptyInstallFolderGoesAndAFolderThatWasThereStays)
{
    const QString made = Path(QStringLiteral("new/Karvola"));
    const QString existing = Path(QStringLiteral("existing"));
    // Created before Install, so the install finds it already there.
    QDir().mkpath(existing);
    Install(made);
    RunUninstall({kComplete});
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("new"))));

    Install(existing);
    RunUninstall({kComplete});
    EXPECT_TRUE(QFileInfo(existing).isDir());
    EXPECT_TRUE(QDir(existing).isEmpty());
}

TEST_F(UninstallTest, AProgramThatCannotBeStoppedIsToldAndRemovalGoesOn)
{
    Install();
    // The stopper returns false: a warning is shown, and removal still goes on to completion.
    RunUninstall({QStringLiteral("Karvola is still running.Pleasee close it before continuing."), kComplete}, IDYES,
                 [] { return false; });
    EXPECT_FALSE(QFileInfo::exists(DefaultFolder()));
    for (const QString& file : ShortcutFiles())
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
}

// A program file that cannot be deleted as a file yields the "could not be removed" message. The
// shortcuts and the uninstall entry still go.
TEST_F(UninstallTest, AFileOfOursThatCannotGoIsToldAndTheRestStillGoes)
{
    Install();
    // Something the uninstaller must not delete took the program file's place.
    const QString program = DefaultFolder() + QStringLiteral("/Karvola");
    // A directory with content now stands where the program file was, so deleting that path as a
    // file fails.
    ASSERT_TRUE(QFile::remove(program));
    ASSERT_TRUE(WriteFile(program + QStringLiteral("/inside"), "x"));

    RunUninstall({NotRemoved(DefaultFolder()), kComplete});
    EXPECT_EQ(ReadAll(program + QStringLiteral("/inside")), QStringLiteral("x"));
    for (const QString& file : ShortcutFiles())
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_FALSE(RegistryStore().KeyExists(RegistryHive::LocalMachine, UninstallEntryKey()));
}

// The record lists paths the install never made: a file outside the install folder, a read-only
// file named like the program elsewhere, a path climbing out with "..", a foreign name inside the
// folder, a path through a symlink, a relative path and an empty folder. Each must be left alone
// and listed.
TEST_F(UninstallTest, AnEditedRecordRemovesOnlyWhatAnInstallMakesWhereItMakesIt)
{
    Install();
    // Someone who can write the store adds paths of the user's to the record.
    const QString documents = Home() + QStringLiteral("/Documents");
    const QString important = documents + QStringLiteral("/important.txt");
    const QString readOnly = Path(QStringLiteral("elsewhere/Karvola"));
    const QString dotDot = DefaultFolder() + QStringLiteral("/../../important.txt");
    const QString foreignName = DefaultFolder() + QStringLiteral("/vault.kvf");
    const QString throughLink = DefaultFolder() + QStringLiteral("/link/Karvola");
    const QString emptyFolder = Home() + QStringLiteral("/Empty");
    for (const QString& file : {important, readOnly, Home() + QStringLiteral("/.local/important.txt"), foreignName,
                                documents + QStringLiteral("/Karvola")})
        ASSERT_TRUE(WriteFile(file, "mine"));
    QFile::setPermissions(readOnly, QFile::ReadOwner);
    // The link makes DefaultFolder()/link/Karvola resolve to Documents/Karvola, a user file with
    // the program's name.
    ASSERT_TRUE(QFile::link(documents, DefaultFolder() + QStringLiteral("/link")));
    ASSERT_TRUE(QDir().mkpath(emptyFolder));
    InstallRecord edited;
    for (const QString& file :
         {important, readOnly, dotDot, foreignName, throughLink, QStringLiteral("relative/Karvola")})
        edited.AddFile(file);
    edited.AddFolder(emptyFolder);
    ASSERT_TRUE(edited.SaveMerged());

    // The link and the foreign file keep the install folder. The completion text then lists the
    // refused record entries in the order they were added, with the folder last.
    RunUninstall({Kept(DefaultFolder(), QStringLiteral("link, vault.kvf")),
                  kComplete +
                      QStringLiteral("\n\nThe record of the install also named these, which an install of "
                                     "Karvola does not make; they were left alone:\n") +
                      QStringList{important, readOnly, dotDot, foreignName, throughLink,
                                  QStringLiteral("relative/Karvola"), emptyFolder}
                          .join(QLatin1Char('\n'))});
    // Every user file, including the one reached through the link, still holds its content.
    for (const QString& file : {important, readOnly, Home() + QStringLiteral("/.local/important.txt"), foreignName,
                                documents + QStringLiteral("/Karvola")})
        EXPECT_EQ(ReadAll(file), QStringLiteral("mine")) << file.toStdString();
    EXPECT_TRUE(QFileInfo(emptyFolder).isDir());
    // What the install made is gone all the same.
    EXPECT_FALSE(QFileInfo::exists(DefaultFolder() + QStringLiteral("/Karvola")));
    for (const QString& file : ShortcutFiles())
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
}

// The locked-browser data under ~/.local/share/karvola goes as a whole, and so does the store's
// lock file. A symlink inside that data is removed without following it.
TEST_F(UninstallTest, TheLockedBrowsersDataAndTheStoresLockFileGo)
{
    Install();
    const QString browsers = Home() + QStringLiteral("/.local/share/karvola/locked-browser");
    const QString outside = Path(QStringLiteral("outside/keep.txt"));
    ASSERT_TRUE(WriteFile(browsers + QStringLiteral("/firefox-profile/places.sqlite"), "history"));
    ASSERT_TRUE(WriteFile(browsers + QStringLiteral("/chromium-data/Default/History"), "history"));
    ASSERT_TRUE(WriteFile(outside, "keep"));
    // A link in the browser's data leads outside it: the link goes, not what it leads to.
    ASSERT_TRUE(QFile::link(QFileInfo(outside).absolutePath(), browsers + QStringLiteral("/firefox-profile/out")));
    // Makes sure the lock file exists beforehand, so its absence afterwards shows it was removed.
    ASSERT_TRUE(QFileInfo::exists(Path(QStringLiteral("registry.lock"))));

    RunUninstall({kComplete});
    EXPECT_FALSE(QFileInfo::exists(Home() + QStringLiteral("/.local/share/karvola")));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("registry.lock"))));
    EXPECT_EQ(ReadAll(outside), QStringLiteral("keep"));
}

TEST_F(UninstallTest, WithoutARecordOnlyTheKnownArtefactsGo)
{
    // An install that left no record and no folder setting: the default folder is used.
    Install();
    // Deleting the uninstall entry and the product key removes both the record and the folder
    // setting.
    RegistryStore().DeleteKeyTree(RegistryHive::LocalMachine, UninstallEntryKey());
    RegistryStore().DeleteKeyTree(RegistryHive::LocalMachine, "SOFTWARE\\ORNSWELL\\Karvola");
    ASSERT_TRUE(WriteFile(DefaultFolder() + QStringLiteral("/notes.txt"), "mine"));
    ASSERT_TRUE(WriteFile(Programs() + QStringLiteral("/Karvola/Mine.desktop"), "mine"));

    // The shortcut folder's kept message comes before the install folder's.
    RunUninstall({Kept(Programs() + QStringLiteral("/Karvola"), QStringLiteral("Mine.desktop")),
                  Kept(DefaultFolder(), QStringLiteral("notes.txt")), kComplete});
    EXPECT_EQ(QDir(DefaultFolder()).entryList(QDir::Files), QStringList{QStringLiteral("notes.txt")});
    EXPECT_EQ(QDir(Programs() + QStringLiteral("/Karvola")).entryList(QDir::Files),
              QStringList{QStringLiteral("Mine.desktop")});
    // A known artefact outside any kept folder, the desktop shortcut, is still removed.
    EXPECT_FALSE(QFileInfo::exists(Desktop() + QStringLiteral("/Karvola.desktop")));
    EXPECT_TRUE(QFileInfo::exists(Uninstaller()));
}

}  // namespace
