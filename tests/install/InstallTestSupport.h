#pragma once

#include "install/InstallActions.h"
#include "install/InstallLocations.h"
#include "install/InstallRecord.h"
#include "platform/RegistryStore.h"
#include "setup/SetupDlg.h"
#include "ui/UiScript.h"
#include "uninstall/UninstallDlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Test output shows texts as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace installtest {

inline const QString kFolderRefused = QStringLiteral("Error, install directory is not valid.");
inline const QString kComplete = QStringLiteral("Uninstall complete.");
inline const QString kConfirm = QStringLiteral("Are you sure you want to uninstall Karvola?");
// The user guide's page in an install folder, as the browser is given it.
inline std::string GuideAddress(const QString& installFolder)
{
    return QUrl::fromLocalFile(installFolder + QStringLiteral("/help/index.html")).toEncoded().toStdString();
}

inline std::string UninstallEntryKey()
{
    return std::string(kUninstallKey) + "\\Karvola";
}

inline QString ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A test's own world: HOME, the XDG folders, the store and a system root in a temporary
// folder, a source folder holding stand-ins for the two programs, and recorded launches
// and help pages. The environment is put back afterwards.
class InstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tree.isValid());
        for (auto& [name, saved] : m_saved) {
            if (qEnvironmentVariableIsSet(name))
                saved = qgetenv(name);
        }
        QDir().mkpath(Home());
        QDir().mkpath(Path(QStringLiteral("runtime")));
        QFile::setPermissions(Path(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("HOME", Home().toLocal8Bit());
        qputenv("XDG_DATA_HOME", (Home() + QStringLiteral("/.local/share")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (Home() + QStringLiteral("/.config")).toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", Path(QStringLiteral("runtime")).toLocal8Bit());
        qputenv("KARVOLA_REGISTRY", Path(QStringLiteral("registry")).toLocal8Bit());
        // The desktop folder of user-dirs.dirs, as the desktop's own tools write it.
        QDir().mkpath(Desktop());
        ASSERT_TRUE(
            WriteFile(Home() + QStringLiteral("/.config/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"));

        m_system.root = Path(QStringLiteral("root"));
        m_system.superUser = false;
        ASSERT_TRUE(WriteFile(Source() + QStringLiteral("/Karvola"), "program"));
        ASSERT_TRUE(WriteFile(Source() + QStringLiteral("/Uninstall Karvola"), "uninstaller"));
        ASSERT_TRUE(WriteFile(Source() + QStringLiteral("/help/index.html"), "<title>guide</title>"));
        ASSERT_TRUE(WriteFile(Source() + QStringLiteral("/help/tree.png"), "picture"));
    }

    void TearDown() override
    {
        for (const auto& [name, saved] : m_saved) {
            if (saved)
                qputenv(name, *saved);
            else
                qunsetenv(name);
        }
    }

    QString Path(const QString& relative) const { return m_tree.filePath(relative); }
    QString Home() const { return Path(QStringLiteral("home")); }
    QString Desktop() const { return Home() + QStringLiteral("/Schreibtisch"); }
    QString Programs() const { return Home() + QStringLiteral("/.local/share/applications"); }
    QString Source() const { return Path(QStringLiteral("source")); }
    QString DefaultFolder() const { return Home() + QStringLiteral("/.local/lib/Karvola"); }
    QString Uninstaller() const { return Home() + QStringLiteral("/.local/bin/Uninstall Karvola"); }
    // Everything an install makes outside the install folder, the uninstaller aside.
    QStringList ShortcutFiles() const
    {
        return {Programs() + QStringLiteral("/Karvola/Uninstall.desktop"),
                Programs() + QStringLiteral("/Karvola/help.desktop"),
                Programs() + QStringLiteral("/Karvola/Karvola.desktop"),
                Desktop() + QStringLiteral("/Karvola.desktop"),
                Home() + QStringLiteral("/.local/share/desktop-directories/Karvola.directory"),
                Home() + QStringLiteral("/.config/menus/applications-merged/Karvola.menu")};
    }

    void PrepareSetup(CSetupDlg& dialog)
    {
        dialog.SetInstallSystem(m_system);
        dialog.SetSourceFolder(m_sourceOverride.value_or(Source()));
        dialog.SetProgramLauncher([this](const QString& path) {
            m_launched.append(path);
            return m_realLaunch ? LaunchProgram(path) : m_launchWorks;
        });
        dialog.SetHelpOpener([this](const std::string& url) { m_helpPages.push_back(url); });
    }

    // Runs the wizard to its folder page, types the folder (unless nothing is given) and
    // presses "Finished"; then `more` may go on with the dialog still open. Returns the
    // dialog's result.
    int RunSetup(UiScript& script, const std::optional<QString>& folder, std::function<void(CSetupDlg&)> more = {})
    {
        script.OnDialogAs<CSetupDlg>(CSetupDlg::IDD, [&](CSetupDlg& dialog) {
            dialog.PressButton(IDOK);
            dialog.PressButton(IDOK);
            if (folder)
                dialog.SetDlgItemText(CSetupDlg::IDC_FOLDER, *folder);
            dialog.PressButton(IDOK);
            if (more)
                more(dialog);
        });
        CSetupDlg dialog;
        PrepareSetup(dialog);
        return dialog.DoModal();
    }

    // A whole install to the folder (the default folder when none is given) with no
    // message expected.
    void Install(const std::optional<QString>& folder = std::nullopt)
    {
        UiScript script;
        EXPECT_EQ(RunSetup(script, folder), IDOK);
        EXPECT_EQ(script.Problems(), QStringList());
        EXPECT_EQ(script.MessageTexts(), QStringList());
    }

    // Runs the uninstaller: "Uninstall", the confirmation answered, and then exactly the
    // expected messages. With "No" the dialog stays open and is cancelled.
    void RunUninstall(
        const QStringList& expected, int answer = IDYES, std::function<bool()> stopper = [] { return true; })
    {
        UiScript script;
        script.ExpectMessage(kConfirm, answer);
        for (const QString& text : expected)
            script.ExpectMessage(text);
        bool openAfterAnswer = false;
        script.OnDialogAs<CUninstallDlg>(CUninstallDlg::IDD, [&](CUninstallDlg& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Karvola - Uninstall"));
            EXPECT_EQ(dialog.Header(), QStringLiteral("Click 'Uninstall' to remove Karvola\nfrom your system."));
            EXPECT_EQ(dialog.GetDlgItemText(IDOK), QStringLiteral("Uninstall"));
            dialog.PressButton(IDOK);
            openAfterAnswer = !dialog.HasEnded();
            if (openAfterAnswer)
                dialog.PressButton(IDCANCEL);
        });
        CUninstallDlg dialog;
        dialog.SetInstallSystem(m_system);
        dialog.SetProgramStopper(std::move(stopper));
        const int result = dialog.DoModal();
        EXPECT_EQ(script.Problems(), QStringList());
        EXPECT_EQ(script.MessageTexts(), QStringList{kConfirm} + expected);
        EXPECT_EQ(openAfterAnswer, answer != IDYES);
        EXPECT_EQ(result, answer == IDYES ? IDOK : IDCANCEL);
    }

    std::optional<RegistryValue> EntryValue(const char* name) const
    {
        return RegistryStore().ReadValue(RegistryHive::LocalMachine, UninstallEntryKey(), name);
    }

    QTemporaryDir m_tree;
    InstallSystem m_system;
    std::optional<QString> m_sourceOverride;
    bool m_launchWorks = true;
    bool m_realLaunch = false;  // start the installed program for real
    QStringList m_launched;
    std::vector<std::string> m_helpPages;

private:
    std::array<std::pair<const char*, std::optional<QByteArray>>, 5> m_saved{{{"HOME", std::nullopt},
                                                                              {"XDG_DATA_HOME", std::nullopt},
                                                                              {"XDG_CONFIG_HOME", std::nullopt},
                                                                              {"XDG_RUNTIME_DIR", std::nullopt},
                                                                              {"KARVOLA_REGISTRY", std::nullopt}}};
};

}  // namespace installtest
