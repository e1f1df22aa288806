// "Finished": the folder checks, what an install leaves behind, and its failures.

#include "InstallTestSupport.h"

#include "core/Settings.h"
#include "core/SettingsTable.h"
#include "tests/support/NoPermissionChanges.h"

#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <cstdio>
#include <cstdlib>

using namespace installtest;

namespace {

// The fixture adds nothing; each test starts from InstallTest's empty temporary home, store and
// system root.
class SetupInstallTest : public InstallTest {};

// This returns "(none)" when the install-folder setting was never written; 1024 is the length
// limit passed to the reader.
std::string InstallPathSetting()
{
    return ReadSettingString(Setting::InstallPath.name, "(none)", 1024);
}

// desktop-file-validate's complaints about a file, warnings and hints included; empty when
// it has none.
QString ValidationErrors(const QString& path)
{
    // The tool is looked up on PATH. When it is absent, the returned text is not empty, so a
    // comparison with an empty string fails rather than passing silently.
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        return QStringLiteral("desktop-file-validate is not installed (scripts/deps.sh installs it)");
    QProcess process;
    process.start(validator, {path});
    // After 30 seconds a hang is reported as a complaint instead of blocking the test run.
    if (!process.waitForFinished(30000))
        return QStringLiteral("desktop-file-validate did not finish");
    // Both streams are joined because the tool may report on either one.
    const QString output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    // The file counts as clean only with exit code 0 and nothing but whitespace printed. Otherwise
    // the output is returned with the code appended, for example "... (exit 1)".
    return process.exitCode() == 0 && output.trimmed().isEmpty()
               ? QString()
               : output + QStringLiteral(" (exit %1)").arg(process.exitCode());
}

// This scans the entry line by line and returns what follows the first "key=". Because '=' must
// follow the key directly, "Name" does not match "Name[de]=". When no line matches it returns
// "(missing)", which callers compare against.
QString KeyValue(const QString& entry, const QString& key)
{
    for (const QString& line : entry.split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return QStringLiteral("(missing)");
}

// Each refused folder must show the refusal message and leave the wizard on page 3. No setting is
// written and nothing is launched. At the end there is neither an uninstaller nor an uninstall
// entry.
TEST_F(SetupInstallTest, RefusedFoldersStayOnTheFolderPage)
{
    ASSERT_TRUE(WriteFile(Path(QStringLiteral("a-file")), "x"));
    const QString programFiles = Home() + QStringLiteral("/.local/lib");
    // The cases are: empty, the root written once and twice, the program-files folder bare, with a
    // trailing separator and in upper case, a relative path, and a path that cannot be created.
    const QString refused[] = {
        QString(),
        QStringLiteral("/"),
        QStringLiteral("//"),
        programFiles,
        programFiles + QStringLiteral("/"),
        programFiles.toUpper(),
        QStringLiteral("relative/Karvola"),
        // Cannot be made: a file stands where a folder would have to be.
        Path(QStringLiteral("a-file/Karvola")),
    };
    // Each folder gets its own script and dialog. m_launched is shared across the iterations, so
    // its staying empty covers every case.
    for (const QString& folder : refused) {
        SCOPED_TRACE(folder.toStdString());
        UiScript script;
        script.ExpectMessage(kFolderRefused);
        int pageAfter = 0;
        RunSetup(script, folder, [&](CSetupDlg& dialog) {
            pageAfter = dialog.Page();
            // The refused text must remain in the field, unchanged, for the user to correct.
            EXPECT_EQ(dialog.GetDlgItemText(CSetupDlg::IDC_FOLDER), folder) << "what was typed stays";
            dialog.PressButton(IDCANCEL);
        });
        EXPECT_EQ(script.Problems(), QStringList());
        // Page 3 is where the two OK presses before typing left the wizard, so the refusal did not
        // move it.
        EXPECT_EQ(pageAfter, 3);
        EXPECT_EQ(InstallPathSetting(), "(none)");
        EXPECT_TRUE(m_launched.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(Uninstaller()));
    EXPECT_FALSE(RegistryStore().KeyExists(RegistryHive::LocalMachine, UninstallEntryKey()));
}

TEST_F(SetupInstallTest, InstallLeavesTheProgramsShortcutsAndUninstallEntry)
{
    // Typed with a doubled and a trailing separator into a folder that does not exist yet.
    const QString folder = Path(QStringLiteral("apps/Karvola"));
    // The typed path must be normalised to "apps/Karvola": the doubled separator is collapsed, the
    // trailing one is dropped, and the missing parent folders are made.
    Install(Path(QStringLiteral("apps//Karvola/")));

    EXPECT_EQ(InstallPathSetting(), folder.toStdString()) << "never ends with a separator";
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/Karvola")), QStringLiteral("program"));
    EXPECT_EQ(ReadAll(Uninstaller()), QStringLiteral("uninstaller"));
    for (const QString& program : {folder + QStringLiteral("/Karvola"), Uninstaller()})
        EXPECT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    // An icon is written beside the program and must load as an image.
    EXPECT_FALSE(QPixmap(folder + QStringLiteral("/Karvola.png")).isNull());

    for (const QString& file : ShortcutFiles()) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(QFileInfo::exists(file));
        // The .menu file is XML, not a desktop entry, so the validator is skipped for it.
        if (!file.endsWith(QStringLiteral(".menu"))) {
            EXPECT_EQ(ValidationErrors(file), QString());
        }
    }
    // This is the same form DesktopExecLine gives: the whole path in double quotes.
    const QString quotedProgram = QStringLiteral("\"%1/Karvola\"").arg(folder);
    const QString program = ReadAll(Programs() + QStringLiteral("/Karvola/Karvola.desktop"));
    EXPECT_EQ(KeyValue(program, QStringLiteral("Name")), QStringLiteral("Karvola"));
    EXPECT_EQ(KeyValue(program, QStringLiteral("Exec")), quotedProgram);
    EXPECT_EQ(KeyValue(program, QStringLiteral("Icon")), folder + QStringLiteral("/Karvola.png"));
    // Each menu entry names the product, says what it does and sits in a category, so it
    // is found in a flat list of applications or a search.
    const QString uninstall = ReadAll(Programs() + QStringLiteral("/Karvola/Uninstall.desktop"));
    EXPECT_EQ(KeyValue(uninstall, QStringLiteral("Name")), QStringLiteral("Uninstall Karvola"));
    EXPECT_EQ(KeyValue(uninstall, QStringLiteral("Exec")), QStringLiteral("\"%1\"").arg(Uninstaller()));
    const QString help = ReadAll(Programs() + QStringLiteral("/Karvola/help.desktop"));
    EXPECT_EQ(KeyValue(help, QStringLiteral("Name")), QStringLiteral("Karvola Help"));
    EXPECT_EQ(KeyValue(help, QStringLiteral("Exec")),
              QStringLiteral("\"xdg-open\" \"%1\"").arg(QString::fromStdString(GuideAddress(folder))));
    for (const QString& entry : {program, uninstall, help}) {
        EXPECT_NE(KeyValue(entry, QStringLiteral("Categories")), QStringLiteral("(missing)")) << entry.toStdString();
        // A Comment longer than the Name shows that it says more than merely repeating the name.
        EXPECT_GT(KeyValue(entry, QStringLiteral("Comment")).size(), KeyValue(entry, QStringLiteral("Name")).size())
            << entry.toStdString();
    }
    // The guide lies beside the program.
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/help/index.html")), QStringLiteral("<title>guide</title>"));
    EXPECT_EQ(ReadAll(folder + QStringLiteral("/help/tree.png")), QStringLiteral("picture"));
    const QString desktop = ReadAll(Desktop() + QStringLiteral("/Karvola.desktop"));
    EXPECT_EQ(KeyValue(desktop, QStringLiteral("Exec")), quotedProgram);
    EXPECT_TRUE(QFileInfo(Desktop() + QStringLiteral("/Karvola.desktop")).isExecutable());

    // The merged menu puts the three entries into a "Karvola" submenu.
    QXmlStreamReader menu(ReadAll(ShortcutFiles().last()));
    QStringList names;
    QStringList included;
    // Only Name, Filename and Directory elements are collected. readElementText consumes each one
    // up to its end tag.
    while (!menu.atEnd()) {
        if (menu.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (menu.name() == QLatin1String("Name")) {
            names.append(menu.readElementText());
        } else if (menu.name() == QLatin1String("Filename")) {
            included.append(menu.readElementText());
        } else if (menu.name() == QLatin1String("Directory")) {
            EXPECT_EQ(menu.readElementText(), QStringLiteral("Karvola.directory"));
        }
    }
    EXPECT_FALSE(menu.hasError()) << menu.errorString().toStdString();
    // Two names are expected: the outer Applications menu and the submenu that holds the entries.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Applications"), QStringLiteral("Karvola")}));
    // Entries are referenced by desktop-file id, which is the subfolder name and the file name
    // joined with '-', in this order.
    EXPECT_EQ(included, (QStringList{QStringLiteral("Karvola-Karvola.desktop"), QStringLiteral("Karvola-help.desktop"),
                                     QStringLiteral("Karvola-Uninstall.desktop")}));

    const std::string uninstallerPath = Uninstaller().toStdString();
    // The uninstall entry gives the display name and points both its command and its icon at the
    // uninstaller.
    EXPECT_EQ(EntryValue("DisplayName"), RegistryValue::String("Karvola"));
    EXPECT_EQ(EntryValue("UninstallString"), RegistryValue::String(uninstallerPath));
    EXPECT_EQ(EntryValue("DisplayIcon"), RegistryValue::String(uninstallerPath));

    // Everything made is recorded, the folders the install created included; the
    // uninstaller, which stays, is not.
    const auto record = InstallRecord::Load();
    ASSERT_TRUE(record);
    // The expected files are the six shortcut files plus the program, its icon and the two guide
    // files. Both lists are sorted because the record's order is not under test.
    QStringList expectedFiles =
        ShortcutFiles() + QStringList{folder + QStringLiteral("/Karvola"), folder + QStringLiteral("/Karvola.png"),
                                      folder + QStringLiteral("/help/index.html"),
                                      folder + QStringLiteral("/help/tree.png")};
    QStringList files = record->Files();
    files.sort();
    expectedFiles.sort();
    EXPECT_EQ(files, expectedFiles);
    // Parent folders the install created, such as "apps", which did not exist before, are recorded
    // so that they can be removed later.
    for (const QString& made : {Path(QStringLiteral("apps")), folder, folder + QStringLiteral("/help"), Programs(),
                                Programs() + QStringLiteral("/Karvola"), Home() + QStringLiteral("/.config/menus")})
        EXPECT_TRUE(record->Folders().contains(made)) << made.toStdString();
    // Left out of the record, the uninstaller survives the removal of everything recorded.
    EXPECT_FALSE(record->Files().contains(Uninstaller()));

    // The launcher is called exactly once, with the installed program. The help opener is called
    // once, with the installed guide's file URL.
    EXPECT_EQ(m_launched, QStringList{folder + QStringLiteral("/Karvola")});
    EXPECT_EQ(m_helpPages, std::vector<std::string>{GuideAddress(folder)});
}

// Shell folders set in the CurrentUser store take the place of the XDG folders, and a help host
// that is set replaces the local guide.
TEST_F(SetupInstallTest, StoreShellFoldersAndTheHelpHostAreHonoured)
{
    RegistryStore store;
    const QString programs = Path(QStringLiteral("menu/Programs"));
    const QString desktop = Path(QStringLiteral("menu/Desktop"));
    QDir().mkpath(desktop);
    store.WriteValue(RegistryHive::CurrentUser, kShellFoldersKey, "Programs",
                     RegistryValue::String(programs.toStdString()));
    // The trailing separator on the Desktop value must still yield exactly desktop +
    // "/Karvola.desktop".
    store.WriteValue(RegistryHive::CurrentUser, kShellFoldersKey, "Desktop",
                     RegistryValue::String(desktop.toStdString() + "/"));
    WriteSettingString(Setting::OnlineHelpHost, "http://help.example.org/");

    Install();
    EXPECT_TRUE(QFileInfo::exists(programs + QStringLiteral("/Karvola/Karvola.desktop")));
    EXPECT_TRUE(QFileInfo::exists(desktop + QStringLiteral("/Karvola.desktop")));
    // The directory file goes beside the Programs folder: "menu/Programs" leads to
    // "menu/desktop-directories".
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("menu/desktop-directories/Karvola.directory"))));
    // The help address is the host followed by a fixed page path. The host's own trailing '/'
    // gives no doubled separator.
    EXPECT_EQ(m_helpPages, std::vector<std::string>{"http://help.example.org/Karvola/help.aspx"});
}

TEST_F(SetupInstallTest, AMissingProgramStopsTheInstallOnTheFolderPage)
{
    // Without the program in the source folder, the copy step fails.
    QFile::remove(Source() + QStringLiteral("/Karvola"));
    UiScript script;
    script.ExpectMessage(
        QStringLiteral("Error, failed to copy install file, check disk space free and uninstall any "
                       "old versions of this software."));
    int pageAfter = 0;
    RunSetup(script, std::nullopt, [&](CSetupDlg& dialog) {
        pageAfter = dialog.Page();
        dialog.PressButton(IDCANCEL);
    });
    EXPECT_EQ(script.Problems(), QStringList());
    // After the failure the wizard stays on the folder page; Cancel then ends it.
    EXPECT_EQ(pageAfter, 3);
    // The folder setting is written before the copy, and the folders made are recorded.
    EXPECT_EQ(InstallPathSetting(), DefaultFolder().toStdString());
    // The record is saved despite the failure, so the default folder made before the copy can
    // still be removed.
    ASSERT_TRUE(InstallRecord::Load());
    EXPECT_TRUE(InstallRecord::Load()->Folders().contains(DefaultFolder()));
    EXPECT_FALSE(QFileInfo::exists(Uninstaller()));
    EXPECT_TRUE(m_launched.isEmpty());
}

TEST_F(SetupInstallTest, EveryFileWrittenIsRecordedAlsoWhereNoPermissionsCanBeSet)
{
    // The file system refuses every permission change to what the install writes; the child
    // process that installs says what it left unrecorded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the body in a freshly started child, which keeps the permission
    // refusal out of this process. The parent only checks the exit code and the summary line
    // written to stderr.
    EXPECT_EXIT(
        {
            // The settings store is there already, on a file system of its own.
            const bool storeMade = RegistryStore().CreateKey(RegistryHive::LocalMachine, kMakerKey);
            const bool refused = storeMade && testsupport::RefusePermissionChanges();
            UiScript script;
            const int result = RunSetup(script, std::nullopt);
            const auto record = InstallRecord::Load();
            const QString program = DefaultFolder() + QStringLiteral("/Karvola");
            QStringList unrecorded;
            for (const QString& file : ShortcutFiles() + QStringList{program, program + QStringLiteral(".png")}) {
                // A file counts as unrecorded only when it exists and the record is missing or
                // lacks it. Files that were never made are not counted.
                if (QFileInfo::exists(file) && !(record && record->Files().contains(file)))
                    unrecorded.append(file);
            }
            const bool done = refused && result == IDOK && script.Problems().isEmpty() && QFileInfo::exists(program);
            std::fprintf(stderr, "installed: %d; unrecorded: %s\n", done, qPrintable(unrecorded.join(", ")));
            m_tree.remove();
            std::_Exit(done && unrecorded.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "installed: 1; unrecorded: \n");
}

// Both failures are reported by message, yet the dialog still returns IDOK, the shortcuts are made
// and help is opened once.
TEST_F(SetupInstallTest, AMissingUninstallerAndAFailedLaunchAreToldAndTheInstallGoesOn)
{
    QFile::remove(Source() + QStringLiteral("/Uninstall Karvola"));
    // The launcher then reports failure without starting anything.
    m_launchWorks = false;
    UiScript script;
    script.ExpectMessage(
        QStringLiteral("Error, failed to copy uninstaller, check disk space free and uninstall any "
                       "old versions of this software."));
    script.ExpectMessage(QStringLiteral("Error, failed to launch application."));
    EXPECT_EQ(RunSetup(script, std::nullopt), IDOK);
    EXPECT_EQ(script.Problems(), QStringList());
    EXPECT_TRUE(QFileInfo::exists(DefaultFolder() + QStringLiteral("/Karvola")));
    for (const QString& file : ShortcutFiles())
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_EQ(m_helpPages.size(), 1u);
}

TEST_F(SetupInstallTest, InstallingTwiceReplacesTheFilesAndKeepsOneRecord)
{
    Install();
    const auto first = InstallRecord::Load();
    // The first uninstaller was read-only; the new program differs.
    QFile::setPermissions(Uninstaller(), QFile::ReadOwner | QFile::ExeOwner);
    // The changed content shows that the second install replaced the program rather than skipping
    // it.
    ASSERT_TRUE(WriteFile(Source() + QStringLiteral("/Karvola"), "program, version 2"));
    Install();

    EXPECT_EQ(ReadAll(DefaultFolder() + QStringLiteral("/Karvola")), QStringLiteral("program, version 2"));
    // Hidden files are listed too, so a temporary or backup copy left behind while the read-only
    // uninstaller was replaced would show up here.
    EXPECT_EQ(QDir(QFileInfo(Uninstaller()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Uninstall Karvola")});
    // The install folder likewise holds only the program and its icon, with no leftovers.
    EXPECT_EQ(QDir(DefaultFolder()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("Karvola"), QStringLiteral("Karvola.png")}));
    ASSERT_TRUE(first);
    const auto second = InstallRecord::Load();
    ASSERT_TRUE(second);
    // Merging the second install's record adds no repeats, so it still equals the first one.
    EXPECT_EQ(second->Files(), first->Files());
    EXPECT_EQ(second->Folders(), first->Folders());
}

}  // namespace
