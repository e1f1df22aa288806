/*
 * Tests that turning run-at-startup on writes a desktop autostart entry under the temporary config
 * home and mirrors it as the Run value in the registry store, that turning it off removes both,
 * and which failures are reported. The fixture collects every shown message in m_shown through a
 * message sink set in SetUp and cleared in TearDown, so each test can check exactly what the user
 * was told. Further tests cover quoting a program path for an Exec line and the routing of
 * platform messages to the sink or to stderr.
 */
#include "platform/RunAtStartup.h"

#include "platform/PlatformMessages.h"
#include "platform/RegistryStore.h"

#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using testsupport::TempHomeTest;

constexpr auto HKLM = RegistryHive::LocalMachine;
// Compared as a whole string against what the platform code shows, so any change to that text must
// be made here too.
const std::string kFailedMessage = "Error, failed to change the setting that starts Karvola with the desktop session.";

class RunAtStartupTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Messages go to m_shown instead of stderr, so a test can assert that nothing was
        // reported.
        SetMessageSink([this](const std::string& text) { m_shown.push_back(text); });
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, so no later message reaches a lambda that
        // captures this finished fixture.
        SetMessageSink(nullptr);
        TempHomeTest::TearDown();
    }

    QString EntryPath() const { return ConfigHome() + "/autostart/Karvola.desktop"; }

    std::optional<RegistryValue> RunValue() const
    {
        // The registration's mirror: the value named after the program under the LocalMachine Run
        // key, or nullopt when there is none.
        return RegistryStore().ReadValue(HKLM, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", "Karvola");
    }

    std::vector<std::string> m_shown;
};

// A file that cannot be opened gives no lines; a trailing newline gives a final empty line, which
// the find-based checks ignore.
std::vector<std::string> ReadLines(const QString& path)
{
    QFile file(path);
    std::vector<std::string> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray& line : file.readAll().split('\n'))
        lines.push_back(line.toStdString());
    return lines;
}

TEST_F(RunAtStartupTest, OnRegistersTheRunningProgram)
{
    EXPECT_EQ(AutostartEntryPath(), QFile::encodeName(EntryPath()).toStdString());
    // /proc/self/exe links to the running test binary, so RunningProgramPath is expected to
    // resolve to that same file.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(RunningProgramPath(), program);

    SetRunAtStartup(true);

    const auto lines = ReadLines(EntryPath());
    // Stops here, before lines.front() is read from an empty vector.
    ASSERT_FALSE(lines.empty()) << "no autostart entry";
    EXPECT_EQ(lines.front(), "[Desktop Entry]");
    const std::vector<std::string> expectedLines{"Type=Application", "Name=Karvola",
                                                 "Exec=" + QuoteDesktopExecArgument(program)};
    // Each expected line may appear anywhere in the entry, so the order of keys is not part of the
    // contract.
    for (const auto& expected : expectedLines)
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    EXPECT_EQ(RunValue(), RegistryValue::String(program));
    EXPECT_TRUE(m_shown.empty());
}

TEST_F(RunAtStartupTest, OffRemovesTheRegistrationAndOffAgainShowsNothing)
{
    SetRunAtStartup(true);
    ASSERT_TRUE(QFileInfo::exists(EntryPath()));

    SetRunAtStartup(false);
    EXPECT_FALSE(QFileInfo::exists(EntryPath()));
    EXPECT_FALSE(RunValue().has_value());

    // A second turn-off, with nothing left to remove, must not count as a failure.
    SetRunAtStartup(false);
    EXPECT_FALSE(QFileInfo::exists(EntryPath()));
    EXPECT_TRUE(m_shown.empty());
}

TEST_F(RunAtStartupTest, AnEntryThatCannotBeWrittenIsReported)
{
    // With a folder at the entry's path the file cannot be created, so the write fails.
    ASSERT_TRUE(QDir().mkpath(EntryPath()));  // a folder in the entry's place
    SetRunAtStartup(true);
    EXPECT_EQ(m_shown, std::vector<std::string>{kFailedMessage});
    // The Run value is only written after the entry succeeds, so a failed entry leaves no Run
    // value.
    EXPECT_FALSE(RunValue().has_value()) << "the Run value tells the same story as the entry";

    // Turning it off leaves a folder it did not make alone, and says nothing.
    m_shown.clear();
    SetRunAtStartup(false);
    EXPECT_TRUE(QFileInfo(EntryPath()).isDir());
    EXPECT_TRUE(m_shown.empty());
}

// The Run value only mirrors the entry: when the store cannot take it, the
// working registration is neither undone nor reported as a failure.
TEST_F(RunAtStartupTest, AStoreThatCannotBeWrittenLeavesTheEntryInPlace)
{
    // StorePath is the registry store's file; a folder there makes every store write fail.
    ASSERT_TRUE(QDir().mkpath(StorePath()));  // a folder where the store file belongs
    SetRunAtStartup(true);
    EXPECT_TRUE(QFileInfo(EntryPath()).isFile());
    EXPECT_TRUE(m_shown.empty());
}

TEST_F(RunAtStartupTest, AnAutostartFolderThatCannotBeMadeShowsNothing)
{
    ASSERT_TRUE(QDir().mkpath(ConfigHome()));
    QFile blocker(ConfigHome() + "/autostart");
    // A plain file named autostart stops the folder being made; unlike a failed entry write, this
    // is expected to stay silent and leave no Run value.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder belongs
    blocker.close();

    SetRunAtStartup(true);
    EXPECT_TRUE(m_shown.empty());
    EXPECT_FALSE(RunValue().has_value());
}

TEST(DesktopExec, QuotesAndEscapesAProgramPath)
{
    const struct {
        std::string path;
        std::string exec;
    } cases[] = {
        {"/usr/bin/karvola", R"("/usr/bin/karvola")"},
        {"/opt/My Apps/Karvola", R"("/opt/My Apps/Karvola")"},
        {"/opt/it's;(here)&#|<>~*?", R"("/opt/it's;(here)&#|<>~*?")"},
        // Inside quotes " ` $ \ take a backslash, which the string value escapes again.
        {R"(/a"b)", R"("/a\\"b")"},
        {"/a`b", R"("/a\\`b")"},
        {"/a$HOME", R"("/a\\$HOME")"},
        {R"(/a\b)", R"("/a\\\\b")"},
        // A lone % would start a field code.
        {"/100%/k", R"("/100%%/k")"},
        {"/a\nb\tc", R"("/a\nb\tc")"},
    };
    // The path is streamed on failure, to name the case that broke.
    for (const auto& c : cases)
        EXPECT_EQ(QuoteDesktopExecArgument(c.path), c.exec) << c.path;
}

TEST(PlatformMessages, GoToTheInstalledSinkElseToStderr)
{
    std::vector<std::string> shown;
    SetMessageSink([&](const std::string& text) { shown.push_back(text); });
    ShowPlatformMessage("first");
    EXPECT_EQ(shown, std::vector<std::string>{"first"});

    // With the sink cleared, the message goes to stderr with a newline added, and the old sink
    // receives nothing more.
    SetMessageSink(nullptr);
    ::testing::internal::CaptureStderr();
    ShowPlatformMessage("to stderr");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "to stderr\n");
    EXPECT_EQ(shown.size(), 1u);
}

}  // namespace
