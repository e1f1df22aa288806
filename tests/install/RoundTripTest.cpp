// The whole round trip with the real programs: Karvola Setup installs the Karvola and
// Uninstall Karvola built beside these tests and starts the installed Karvola (offscreen);
// Uninstall Karvola then ends it through the running-instance link, with its teardown
// run, and removes everything but its own file.

#include "InstallTestSupport.h"

#include "core/Settings.h"
#include "core/SettingsTable.h"
#include "platform/InstanceLink.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QThread>

#include <csignal>

using namespace installtest;

namespace {

const QString kClassName = QString::fromLatin1(kMainWindowClassName);

QByteArray Digest(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

std::optional<qint64> WaitForRunningInstance(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (const auto pid = FindRunningInstance(kClassName))
            return pid;
        QThread::msleep(50);
    }
    return std::nullopt;
}

class RoundTripTest : public InstallTest {
protected:
    void TearDown() override
    {
        // Whatever happened, no installed copy outlives the test.
        TerminateRunningInstance(kClassName);
        InstallTest::TearDown();
    }
};

TEST_F(RoundTripTest, SetupInstallsAndStartsKarvolaAndUninstallEndsItAndRemovesTheInstall)
{
    const QString built = QStringLiteral(KARVOLA_BIN_DIR);
    m_sourceOverride = built;
    m_realLaunch = true;
    Install();
    const QString folder = DefaultFolder();
    EXPECT_EQ(Digest(folder + QStringLiteral("/Karvola")), Digest(built + QStringLiteral("/Karvola")));
    EXPECT_EQ(Digest(Uninstaller()), Digest(built + QStringLiteral("/Uninstall Karvola")));
    ASSERT_TRUE(QFileInfo::exists(built + QStringLiteral("/help/index.html")));
    // The guide the build put beside the programs goes with Karvola, and the help page opened
    // at the end is that copy.
    EXPECT_EQ(Digest(folder + QStringLiteral("/help/index.html")), Digest(built + QStringLiteral("/help/index.html")));
    EXPECT_EQ(m_helpPages, std::vector<std::string>{GuideAddress(folder)});

    const auto pid = WaitForRunningInstance(20000);
    ASSERT_TRUE(pid) << "the installed Karvola did not start";
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(*pid)).symLinkTarget(), folder + QStringLiteral("/Karvola"));
    // The window placement is written when the frame closes, not before.
    ASSERT_EQ(ReadSettingDword(Setting::MainWndX2), 0u);

    std::uint32_t placementRight = 0;
    bool endedBeforeRemoval = false;
    RunUninstall({kComplete}, IDYES, [&] {
        const bool ended = TerminateRunningInstance(kClassName);
        // Seen before the uninstaller deletes the settings: the teardown wrote the placement.
        placementRight = ReadSettingDword(Setting::MainWndX2);
        endedBeforeRemoval = ::kill(static_cast<pid_t>(*pid), 0) != 0 || !FindRunningInstance(kClassName);
        return ended;
    });
    EXPECT_GT(placementRight, 0u) << "Karvola ended without its teardown";
    EXPECT_TRUE(endedBeforeRemoval);
    EXPECT_FALSE(FindRunningInstance(kClassName));

    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(QFileInfo::exists(Home() + QStringLiteral("/.local/lib")));
    for (const QString& file : ShortcutFiles())
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_EQ(Digest(Uninstaller()), Digest(built + QStringLiteral("/Uninstall Karvola")));
    EXPECT_FALSE(RegistryStore().KeyExists(RegistryHive::LocalMachine, "SOFTWARE\\ORNSWELL\\Karvola"));

    RunUninstall({kComplete});
}

}  // namespace
