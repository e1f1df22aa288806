/*
 * Tests how a web address reaches a browser: where the browser command comes from (a pinned
 * registry value, then a path value, then the desktop's mimeapps rules), how its Exec line is
 * split, which options lock a browser down when extensions are disabled, and the fallback to
 * xdg-open. The fixture sandboxes the XDG variables, PATH and the working folder through
 * EnvironmentGuard. It also installs registry-backed settings and a message sink, and writes fake
 * browsers as shell scripts. After each launch, WaitForRecords polls the records folder, reads the
 * zero-separated arguments each script saved and deletes them, so every launch is checked on its
 * own. TearDown undoes the sink, settings backend and working folder before the base class runs.
 */
#include "platform/WebLauncher.h"

#include "core/SettingsTable.h"
#include "platform/PlatformMessages.h"
#include "platform/RegistrySettings.h"
#include "platform/RegistryStore.h"

#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using testsupport::TempHomeTest;

namespace {

using Arguments = std::vector<std::string>;

// Sets environment variables for a test and puts the old values back afterwards.
class EnvironmentGuard {
public:
    // Only the first Set of a name saves its value, so several Sets of one variable still restore
    // what was there before the test.
    void Set(const char* name, const QString& value)
    {
        // nullopt records that the variable was unset, so the destructor removes it rather than
        // setting it to an empty value.
        if (!m_saved.count(name))
            m_saved[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
        qputenv(name, value.toLocal8Bit());
    }
    ~EnvironmentGuard()
    {
        // Restores in map order; each name is saved once, so the order does not matter.
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<QByteArray>> m_saved;
};

// Fake browsers are shell scripts that write their arguments, each ended by a zero byte, to
// a file named after the script and its process id in the record folder.
class WebLauncherTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        const QDir home(Home());
        // Any folder that cannot be made stops SetUp, since every later step writes into these.
        for (const char* folder : {"records", "bin", "data/applications", "sysdata/applications", "sysconfig", "work"})
            ASSERT_TRUE(home.mkpath(QString::fromLatin1(folder)));
        m_env.Set("XDG_DATA_HOME", Path("data"));
        m_env.Set("XDG_DATA_DIRS", Path("sysdata"));
        m_env.Set("XDG_CONFIG_DIRS", Path("sysconfig"));
        // Two desktop names in this order: test-mimeapps.list is looked up before
        // other-mimeapps.list, and both before the plain file, as the mime rules test checks.
        m_env.Set("XDG_CURRENT_DESKTOP", QStringLiteral("Test:Other"));
        // Our fake xdg-open comes before any real one.
        m_env.Set("PATH", Path("bin") + QLatin1Char(':') + qEnvironmentVariable("PATH"));
        m_previousFolder = QDir::currentPath();
        // Relative paths now resolve in work, so a shell command smuggled in an address would
        // leave its file there, where the address test looks for it.
        QDir::setCurrent(Path("work"));
        // Settings are read from the registry store in the temporary home; TearDown drops the
        // backend with SetSettingsBackend(nullptr).
        InstallRegistrySettings();
        SetMessageSink([this](const std::string& text) { m_messages.push_back(text); });
        // The fallback program: ABrowserThatCannotStartHandsTheAddressToXdgOpen expects the
        // address to arrive here.
        FakeBrowser(QStringLiteral("bin/xdg-open"));
    }

    void TearDown() override
    {
        SetMessageSink({});
        SetSettingsBackend(nullptr);
        QDir::setCurrent(m_previousFolder);
        TempHomeTest::TearDown();
    }

    QString Path(const QString& relative) const { return QDir(Home()).filePath(relative); }
    QString Path(const char* relative) const { return Path(QString::fromLatin1(relative)); }

    static void WriteFile(const QString& path, const QByteArray& content)
    {
        // Parent folders are made first, so callers may name paths such as pinned/browser or my
        // apps/ that do not exist yet.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(content);
    }

    // A script at the relative path that records how it was started; returns its full path.
    QString FakeBrowser(const QString& relative)
    {
        const QString path = Path(relative);
        const QByteArray records = Path("records").toLocal8Bit();
        // The script writes to records/<script name>.<pid>.tmp and renames the file when done, so
        // a record without .tmp is always complete.
        WriteFile(path,
                  "#!/bin/sh\n"
                  "out='" +
                      records +
                      "'/\"$(basename \"$0\")\".$$\n"
                      "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.tmp\"\n"
                      "mv \"$out.tmp\" \"$out\"\n");
        // Owner-only permissions, with execute so the launcher can start it.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // A desktop entry in our applications folder, made the default http handler.
    void MakeDefaultBrowser(const QByteArray& exec)
    {
        WriteFile(Path("data/applications/fake-browser.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Fake\nExec=" + exec + "\n");
        // The user's plain mimeapps.list names the entry as the http handler; desktop-specific
        // files and system files are written only in the mime rules test.
        WriteFile(ConfigHome() + QStringLiteral("/mimeapps.list"),
                  "[Default Applications]\nx-scheme-handler/http=fake-browser.desktop\n");
    }

    static void Pin(const std::string& command)
    {
        // The default value of the browser command key; writing an empty command, as
        // ThePinnedCommandWinsOverTheDesktopDefault does, lets the next place be used.
        ASSERT_TRUE(RegistryStore().WriteValue(RegistryHive::ClassesRoot, kBrowserCommandKey, "",
                                               RegistryValue::String(command)));
    }

    // Waits for `count` fake programs to have recorded their start; returns the records by
    // program name. A program that is never started is not waited for beyond that.
    std::multimap<QString, Arguments> WaitForRecords(int count)
    {
        const QDir records(Path("records"));
        // At most 1000 rounds of 10 ms, about ten seconds, before the records found so far are
        // read anyway.
        for (int round = 0; round < 1000; ++round) {
            // One listing: a program may start writing between two of them.
            const QStringList names = records.entryList(QDir::Files);
            // Done only when no file is half written and at least count records exist.
            if (names.filter(QStringLiteral(".tmp")).isEmpty() && names.size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::multimap<QString, Arguments> result;
        for (const QString& name : records.entryList(QDir::Files)) {
            if (name.endsWith(QLatin1String(".tmp")))
                continue;  // still being written
            QFile file(records.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            Arguments arguments;
            for (const QByteArray& argument : file.readAll().split('\0'))
                arguments.push_back(argument.toStdString());
            // split leaves an empty piece after the last zero byte; for "a\0b\0" the pieces are a,
            // b and "", and the "" goes. An empty record gives one empty piece and so no
            // arguments.
            arguments.pop_back();  // after the last terminator
            // Drops the last dot and the process id: "fake browser.4711" becomes "fake browser",
            // "firefox-esr.12" becomes "firefox-esr".
            result.emplace(name.section(QLatin1Char('.'), 0, -2), arguments);
            // Deleted so the next launch's records are not mixed with these.
            file.remove();
        }
        return result;
    }

    // The one record of a launch.
    std::pair<QString, Arguments> OneRecord()
    {
        const auto records = WaitForRecords(1);
        EXPECT_EQ(records.size(), 1u);
        // An empty pair on failure keeps the caller's comparison from reading a missing element.
        if (records.empty())
            return {};
        return *records.begin();
    }

    EnvironmentGuard m_env;
    QString m_previousFolder;
    std::vector<std::string> m_messages;
};

TEST_F(WebLauncherTest, TheDesktopDefaultBrowserGetsExactlyTheAddress)
{
    const QString script = FakeBrowser(QStringLiteral("bin/fake-browser"));
    // The fake becomes the desktop default, and FindBrowserCommand returns its Exec line
    // unchanged, %u included.
    MakeDefaultBrowser(script.toLocal8Bit() + " %u");
    EXPECT_EQ(FindBrowserCommand(), (script + QStringLiteral(" %u")).toStdString());

    // Query and fragment must survive intact, so nothing in between may split the address at & or
    // #.
    const std::string address = "https://example.test/login?a=1&b=2#top";
    LaunchWebSite(address);
    EXPECT_EQ(OneRecord(), std::make_pair(QStringLiteral("fake-browser"), Arguments{address}));
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(WebLauncherTest, AQuotedPathWithABlankAndAnOptionBeforeTheAddressCode)
{
    const QString script = FakeBrowser(QStringLiteral("my apps/fake browser"));
    // The desktop file's string escapes come first: "\\\\" is one backslash for the quoting.
    MakeDefaultBrowser("\"" + script.toLocal8Bit() + "\" --new-window --title=\"a\\\\$b\" %U");
    LaunchWebSite("http://example.test/");
    EXPECT_EQ(OneRecord(), std::make_pair(QStringLiteral("fake browser"),
                                          Arguments{"--new-window", "--title=a$b", "http://example.test/"}));
}

TEST_F(WebLauncherTest, ThePinnedCommandWinsOverTheDesktopDefault)
{
    MakeDefaultBrowser(FakeBrowser(QStringLiteral("bin/fake-browser")).toLocal8Bit() + " %u");
    const QString pinned = FakeBrowser(QStringLiteral("pinned/browser"));

    // The Windows way: the address after the whole command, its doubled quotes made single.
    Pin("\"\"" + pinned.toStdString() + "\"\" -nohome");
    LaunchWebSite("http://a.test/");
    EXPECT_EQ(OneRecord(), std::make_pair(QStringLiteral("browser"), Arguments{"-nohome", "http://a.test/"}));

    // The second place holds a path alone.
    Pin("");
    // With the command cleared, the App Paths value, an expandable string, is used instead.
    ASSERT_TRUE(RegistryStore().WriteValue(RegistryHive::LocalMachine, kBrowserAppPathKey, "",
                                           RegistryValue::ExpandString(pinned.toStdString())));
    // A path alone is the whole command, and the address becomes its only argument.
    EXPECT_EQ(FindBrowserCommand(), pinned.toStdString());
    LaunchWebSite("http://b.test/");
    EXPECT_EQ(OneRecord(), std::make_pair(QStringLiteral("browser"), Arguments{"http://b.test/"}));
}

TEST_F(WebLauncherTest, ABrowserThatCannotStartHandsTheAddressToXdgOpen)
{
    // The pinned program does not exist, so the launch falls back to xdg-open with the bare
    // address.
    Pin("/nowhere/browser %u");
    LaunchWebSite("http://example.test/");
    EXPECT_EQ(OneRecord(), std::make_pair(QStringLiteral("xdg-open"), Arguments{"http://example.test/"}));
}

TEST_F(WebLauncherTest, AddressesNeverActAsCommandsOrOptions)
{
    Pin(FakeBrowser(QStringLiteral("bin/fake-browser")).toStdString() + " %u");
    // Each address reaches the browser as one unchanged argument: no shell sees it, and a %u
    // inside an address is not expanded again.
    const std::vector<std::string> arriveUnchanged = {
        "https://x/$(touch pwned)",
        "a;b",
        "`touch pwned`",
        "https://x/ \"quoted\" 'single' $HOME\\ %u end",
        "|touch pwned",
        "x\ny",
    };
    for (const std::string& address : arriveUnchanged) {
        LaunchWebSite(address);
        EXPECT_EQ(OneRecord(), std::make_pair(QStringLiteral("fake-browser"), Arguments{address})) << address;
    }

    // An address that a browser would read as an option is never handed to one, nor to
    // xdg-open; the user is told.
    for (const char* address : {"--remote-debugging-port=9222", "-new-instance"}) {
        // An address starting with "-" could be read as an option, so it is refused before any
        // program is started and one message is shown per refusal.
        LaunchWebSite(address);
    }
    EXPECT_EQ(m_messages, std::vector<std::string>(2, "Error, a web site address cannot begin with \"-\"."));
    // A refused address changes nothing for the next launch.
    LaunchWebSite("http://after.test/");
    EXPECT_EQ(OneRecord(), std::make_pair(QStringLiteral("fake-browser"), Arguments{"http://after.test/"}));

    // A shell running any of the addresses above would have created these files in the working
    // folder or the home.
    EXPECT_FALSE(QFileInfo::exists(Path("work/pwned")));
    EXPECT_FALSE(QFileInfo::exists(Path("pwned")));
}

TEST_F(WebLauncherTest, LockedDownBrowsersStartWithoutExtensionsUntilRestored)
{
    const std::string chromium = FakeBrowser(QStringLiteral("bin/chromium")).toStdString();
    const std::string firefox = FakeBrowser(QStringLiteral("bin/firefox")).toStdString();
    const std::string other = FakeBrowser(QStringLiteral("bin/lynx")).toStdString();
    // Each family gets its own folder under the program's data folder, so the Chromium data folder
    // and the Firefox profile never coincide.
    const QString chromiumData = LockedDownBrowserFolder(BrowserFamily::Chromium);
    const QString firefoxProfile = LockedDownBrowserFolder(BrowserFamily::Firefox);
    EXPECT_TRUE(chromiumData.startsWith(Path("data/karvola/")));
    EXPECT_NE(chromiumData, firefoxProfile);

    // Only the exact value "no" locks browsers down, as the restore loop below shows for "yes",
    // "No" and "".
    ASSERT_TRUE(WriteBrowserExtensionsValue("no"));
    Pin(chromium + " %U");
    LaunchWebSite("http://a.test/");
    // Chromium gets its extensions disabled and a separate data folder; both options come before
    // the address.
    EXPECT_EQ(OneRecord(),
              std::make_pair(QStringLiteral("chromium"),
                             Arguments{"--disable-extensions", "--user-data-dir=" + chromiumData.toStdString(),
                                       "http://a.test/"}));
    Pin(firefox + " %u");
    LaunchWebSite("http://b.test/");
    // Firefox gets a new instance on the separate profile.
    EXPECT_EQ(OneRecord(),
              std::make_pair(QStringLiteral("firefox"),
                             Arguments{"--new-instance", "--profile", firefoxProfile.toStdString(), "http://b.test/"}));
    // The launch makes both folders, readable by neither group nor others.
    for (const QString& folder : {chromiumData, firefoxProfile}) {
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
        EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }
    Pin(other + " %u");
    LaunchWebSite("http://c.test/");
    // A browser of no known family gets no extra options even while locked down.
    EXPECT_EQ(OneRecord(), std::make_pair(QStringLiteral("lynx"), Arguments{"http://c.test/"}));

    // Restored: the next start has no such options. Only exactly "no" locks.
    for (const char* value : {"yes", "No", ""}) {
        ASSERT_TRUE(WriteBrowserExtensionsValue(value));
        Pin(chromium + " %U");
        LaunchWebSite("http://d.test/");
        EXPECT_EQ(OneRecord(), std::make_pair(QStringLiteral("chromium"), Arguments{"http://d.test/"})) << value;
    }
}

TEST_F(WebLauncherTest, ASecondLockedFirefoxStartOpensTheSiteInTheRunningLockedOne)
{
    // The file name firefox-esr still counts as the Firefox family.
    const std::string firefox = FakeBrowser(QStringLiteral("bin/firefox-esr")).toStdString();
    const QString profile = LockedDownBrowserFolder(BrowserFamily::Firefox);
    const std::string profileArgument = profile.toStdString();
    ASSERT_TRUE(WriteBrowserExtensionsValue("no"));
    Pin(firefox + " %u");

    // A lock file that no running browser holds (one that crashed left it) is no instance.
    WriteFile(profile + QStringLiteral("/.parentlock"), QByteArray());
    LaunchWebSite("http://one.test/");
    EXPECT_EQ(OneRecord(),
              std::make_pair(QStringLiteral("firefox-esr"),
                             Arguments{"--new-instance", "--profile", profileArgument, "http://one.test/"}));

    // While a browser holds the profile's lock (the lock a running Firefox takes), the
    // address goes to it: same profile, no new instance. The lock is not handed to the
    // browsers started meanwhile: one still running would hold it after it is let go here.
    const int fd = ::open(QFile::encodeName(profile + QStringLiteral("/.parentlock")).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Zeroed fields make l_start and l_len 0, so the lock covers the whole file.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // F_OFD_SETLK never waits; it fails at once if the file is already locked.
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    LaunchWebSite("http://two.test/");
    // While the lock is held, --new-instance is left out so the address goes to the running
    // instance with the same profile.
    EXPECT_EQ(OneRecord(), std::make_pair(QStringLiteral("firefox-esr"),
                                          Arguments{"--profile", profileArgument, "http://two.test/"}));
    // The browser ended: the next start is a new instance again.
    ::close(fd);
    LaunchWebSite("http://three.test/");
    EXPECT_EQ(OneRecord(),
              std::make_pair(QStringLiteral("firefox-esr"),
                             Arguments{"--new-instance", "--profile", profileArgument, "http://three.test/"}));
}

TEST(BrowserFamily, KnownBrowsersByTheirNameOrTheFileTheirLinkLeadsTo)
{
    // The family is found from the file name, with or without a folder.
    EXPECT_EQ(BrowserFamilyOf(QStringLiteral("/usr/bin/chromium")), BrowserFamily::Chromium);
    EXPECT_EQ(BrowserFamilyOf(QStringLiteral("google-chrome-stable")), BrowserFamily::Chromium);
    EXPECT_EQ(BrowserFamilyOf(QStringLiteral("/usr/lib/firefox-esr/firefox-esr")), BrowserFamily::Firefox);
    EXPECT_EQ(BrowserFamilyOf(QStringLiteral("/opt/other/browser")), BrowserFamily::Other);

    // The folder and the link are removed when it goes out of scope.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("firefox"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString link = folder.filePath(QStringLiteral("x-www-browser"));
    ASSERT_TRUE(QFile::link(target, link));
    // A name unknown in itself counts by the file its symbolic link leads to.
    EXPECT_EQ(BrowserFamilyOf(link), BrowserFamily::Firefox);
}

TEST(ExecLine, SplitsByTheDesktopEntryRules)
{
    const QString a = QStringLiteral("ADDR");
    struct Case {
        const char* exec;
        std::optional<QStringList> arguments;
        bool addressUsed;
    };
    const Case cases[] = {
        {"b %u", QStringList{"b", "ADDR"}, true},
        {"  b   --x  ", QStringList{"b", "--x"}, false},
        {"\"/a b/c\" --new-window %U", QStringList{"/a b/c", "--new-window", "ADDR"}, true},
        {"b %f", QStringList{"b", "ADDR"}, true},
        {"b --url=%u", QStringList{"b", "--url=ADDR"}, true},
        {"b 100%% %F", QStringList{"b", "100%", "ADDR"}, true},
        {"b %i %c %k %d %m --x %u", QStringList{"b", "--x", "ADDR"}, true},
        {"b \"q\\\"\\$\\`\\\\\" \"\"", QStringList{"b", "q\"$`\\", ""}, false},
        {"b \"%1\" %1", QStringList{"b", "%1", "%1"}, false},
        {"b a\"c d\"e", QStringList{"b", "ac de"}, false},
        {"b \"unterminated", std::nullopt, false},
        {"", std::nullopt, false},
        {"%u", QStringList{"ADDR"}, true},
    };
    for (const Case& c : cases) {
        bool used = false;
        EXPECT_EQ(SplitExecLine(QString::fromLatin1(c.exec), a, used), c.arguments) << c.exec;
        // A line that does not split leaves used unchecked.
        if (c.arguments) {
            EXPECT_EQ(used, c.addressUsed) << c.exec;
        }
    }

    // With no address an address code that stands alone gives no argument.
    bool used = false;
    // An empty address drops a %u that stands alone instead of passing an empty argument.
    EXPECT_EQ(SplitExecLine(QStringLiteral("b %u --x"), QString(), used), (QStringList{"b", "--x"}));
}

// mimeapps.list files: desktop-specific before plain, the user's before the system's; a
// default that is not installed gives way to the next; associations and the cache come after
// every default, less the removed ones.
TEST_F(WebLauncherTest, TheDesktopDefaultFollowsTheMimeApplicationsRules)
{
    // Entries go in the system applications folder, so only mimeapps files and the cache choose
    // among them.
    const auto entry = [this](const char* id, const QByteArray& exec, const QByteArray& extra = {}) {
        WriteFile(Path("sysdata/applications/") + QString::fromLatin1(id),
                  "[Desktop Entry]\nType=Application\nName=X\nExec=" + exec + "\n" + extra);
    };
    entry("one.desktop", "one %u");
    entry("two.desktop", "two\\s--x %u");
    entry("hidden.desktop", "hidden %u", "Hidden=true\n");
    // A subfolder's name joins the desktop id with a dash, so this entry is vendor-three.desktop.
    entry("vendor/three.desktop", "three %u");  // desktop id vendor-three.desktop
    const QByteArray header = "[Default Applications]\nx-scheme-handler/http=";

    // With no mimeapps file and no cache there is no default at all.
    EXPECT_EQ(FindDesktopBrowserCommand(), "");

    WriteFile(Path("sysdata/applications/mimeinfo.cache"),
              "[MIME Cache]\nx-scheme-handler/http=hidden.desktop;one.desktop;\n");
    // The cache lists hidden.desktop first, but it is marked Hidden, so one.desktop is chosen.
    EXPECT_EQ(FindDesktopBrowserCommand(), "one %u");

    WriteFile(Path("sysconfig/mimeapps.list"),
              "[Removed Associations]\nx-scheme-handler/http=one.desktop\n"
              "[Added Associations]\nx-scheme-handler/http=vendor-three.desktop\n");
    // The system file removes one.desktop and adds vendor-three.desktop, which then comes first.
    EXPECT_EQ(FindDesktopBrowserCommand(), "three %u");

    WriteFile(Path("sysdata/applications/mimeapps.list"), header + "missing.desktop;two.desktop\n");
    // A system default beats every association; missing.desktop is not installed, so two.desktop
    // wins, and its \s becomes a space.
    EXPECT_EQ(FindDesktopBrowserCommand(), "two --x %u");

    WriteFile(ConfigHome() + QStringLiteral("/mimeapps.list"), header + "hidden.desktop;vendor-three.desktop\n");
    // The user's plain file beats the system one; hidden.desktop is skipped, leaving vendor-three.
    EXPECT_EQ(FindDesktopBrowserCommand(), "three %u");

    WriteFile(ConfigHome() + QStringLiteral("/other-mimeapps.list"), header + "two.desktop\n");
    // A desktop-specific file beats the plain one, and Test comes before Other in
    // XDG_CURRENT_DESKTOP, so test- beats other-.
    EXPECT_EQ(FindDesktopBrowserCommand(), "two --x %u");
    WriteFile(ConfigHome() + QStringLiteral("/test-mimeapps.list"), header + "one.desktop\n");
    EXPECT_EQ(FindDesktopBrowserCommand(), "one %u");
}

TEST_F(WebLauncherTest, BrowserValuesThatCannotBeReadCountAsEmpty)
{
    RegistryStore store;
    // A number where a string belongs reads as no command.
    ASSERT_TRUE(store.WriteValue(RegistryHive::ClassesRoot, kBrowserCommandKey, "", RegistryValue::Dword(1)));
    ASSERT_TRUE(store.WriteValue(RegistryHive::LocalMachine, kBrowserAppPathKey, "",
                                 RegistryValue::String(std::string(kBrowserValueMax + 1, 'x'))));
    EXPECT_EQ(FindDesktopBrowserCommand(), "");
    EXPECT_EQ(FindBrowserCommand(),
              QFileInfo::exists(QStringLiteral("/usr/bin/x-www-browser")) ? "/usr/bin/x-www-browser" : "");

    ASSERT_TRUE(store.WriteValue(RegistryHive::LocalMachine, kBrowserAppPathKey, "",
                                 RegistryValue::String(std::string(kBrowserValueMax, 'x'))));
    // Exactly kBrowserValueMax characters is still accepted.
    EXPECT_EQ(FindBrowserCommand(), std::string(kBrowserValueMax, 'x'));

    EXPECT_EQ(ReadBrowserExtensionsValue(), "");
    // An expandable string counts like a plain one, so "no" stored that way still locks down.
    ASSERT_TRUE(store.WriteValue(RegistryHive::CurrentUser, kBrowserMainKey, kEnableBrowserExtensions,
                                 RegistryValue::ExpandString("no")));
    EXPECT_TRUE(BrowserExtensionsLockedDown());
}

// Without a help host in the store, help is the guide beside the program: the browser gets
// it as a file address of a page that is there.
TEST_F(WebLauncherTest, HelpOpensTheGuideBesideTheProgramUnlessTheStoreNamesAHost)
{
    MakeDefaultBrowser(FakeBrowser(QStringLiteral("bin/fake-browser")).toLocal8Bit() + " %u");
    // KARVOLA_BIN_DIR names the built program's folder, where the guide is expected.
    const QString programFolder = QStringLiteral(KARVOLA_BIN_DIR);
    LaunchWebSite(HelpPageAddress(programFolder));
    const auto [program, arguments] = OneRecord();
    EXPECT_EQ(program, QStringLiteral("fake-browser"));
    ASSERT_EQ(arguments.size(), 1u);
    // Strict parsing fails on a badly encoded address, so the address must be a valid file URL.
    const QUrl page = QUrl::fromEncoded(QByteArray::fromStdString(arguments[0]), QUrl::StrictMode);
    ASSERT_TRUE(page.isLocalFile()) << arguments[0];
    EXPECT_EQ(page.toLocalFile(), HelpPageFile(programFolder));
    QFile guide(page.toLocalFile());
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly)) << arguments[0];
    EXPECT_TRUE(guide.readAll().contains("<title>Karvola User Guide</title>"));

    // A folder name that is no plain ASCII still makes a plain ASCII address.
    EXPECT_EQ(HelpPageAddress(QStringLiteral("/opt/K\u00e4rvola 2")), "file:///opt/K%C3%A4rvola%202/help/index.html");

    ASSERT_TRUE(WriteSettingString(Setting::OnlineHelpHost, "http://help.test/"));
    // Once a host is stored, help goes online instead of to the local guide.
    EXPECT_EQ(HelpPageAddress(programFolder), "http://help.test/Karvola/help.aspx");
}

TEST_F(WebLauncherTest, TheOnlineHelpPageLivesOnTheHostOfItsSetting)
{
    // With no stored host the built-in default is used; a stored host changes only the host part,
    // and the path stays the same.
    EXPECT_EQ(OnlineHelpAddress(), "https://www.ornswell.example/Karvola/help.aspx");
    ASSERT_TRUE(WriteSettingString(Setting::OnlineHelpHost, "http://help.test/"));
    EXPECT_EQ(OnlineHelpAddress(), "http://help.test/Karvola/help.aspx");
}

}  // namespace
