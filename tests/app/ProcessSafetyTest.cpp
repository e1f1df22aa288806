// Both programs make themselves non-dumpable first thing: no core file, no ptrace, no
// /proc/PID/mem for other processes of the user.

#include "tests/support/OpenSslVault.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string ReadProcFile(pid_t pid, const char* name)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The process's state letter from /proc/PID/stat ('S' while it waits for input).
char StateOf(pid_t pid)
{
    const std::string stat = ReadProcFile(pid, "stat");
    const std::size_t paren = stat.rfind(')');
    return paren == std::string::npos || paren + 2 >= stat.size() ? '?' : stat[paren + 2];
}

class ProcessSafetyTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "karvola-dump-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        // The program may run as another user: it reads and writes here.
        fs::permissions(m_folder, fs::perms::all);
    }
    void TearDown() override
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // Starts a program with standard input open and empty, so that it waits, as another user
    // when this test runs as root: the owner of /proc/PID/status of a non-dumpable process is
    // root, which only shows for a process that does not run as root.
    void Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
    {
        ASSERT_EQ(::pipe(m_input), 0);
        m_pid = ::fork();
        ASSERT_GE(m_pid, 0);
        if (m_pid == 0) {
            ::dup2(m_input[0], STDIN_FILENO);
            ::close(m_input[1]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(99);
            for (const std::string& variable : environment)
                ::putenv(const_cast<char*>(variable.c_str()));
            std::vector<char*> args;
            for (const std::string& arg : argv)
                args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(98);
        }
        ::close(m_input[0]);
    }

    // Waits until the program sleeps (it waits for input or for events), then checks it.
    void ExpectNonDumpable()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (StateOf(m_pid) != 'S' && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(StateOf(m_pid), 'S') << "the program did not start";
        const std::string limits = ReadProcFile(m_pid, "limits");
        const std::size_t line = limits.find("Max core file size");
        ASSERT_NE(line, std::string::npos);
        std::istringstream row(limits.substr(line + std::string("Max core file size").size()));
        std::string soft;
        std::string hard;
        row >> soft >> hard;
        EXPECT_EQ(soft, "0");
        EXPECT_EQ(hard, "0");
        struct stat proc {};
        // The files in /proc/PID of a non-dumpable process belong to root.
        ASSERT_EQ(::stat(("/proc/" + std::to_string(m_pid) + "/status").c_str(), &proc), 0);
        EXPECT_EQ(proc.st_uid, 0u) << "the process is dumpable";
        EXPECT_NE(ReadProcFile(m_pid, "status").find("Uid:\t" + std::to_string(::geteuid() == 0 ? 65534 : ::geteuid())),
                  std::string::npos);
    }

    fs::path m_folder;
    pid_t m_pid = -1;
    int m_input[2] = {-1, -1};
};

TEST_F(ProcessSafetyTest, KarvolaCliIsNotDumpable)
{
    const fs::path vault = m_folder / "v.kvf";
    std::ofstream(vault, std::ios::binary) << testvault::OpenSslCrypt("<Version>1.1</Version>", "pw", true);
    fs::permissions(vault, fs::perms(0644));
    Start({KARVOLA_CLI_PATH, "ls", vault.string()}, {});
    ExpectNonDumpable();
}

TEST_F(ProcessSafetyTest, KarvolaIsNotDumpable)
{
    const std::string home = m_folder.string();
    Start({KARVOLA_APP_PATH}, {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config", "XDG_RUNTIME_DIR=" + home,
                               "QT_QPA_PLATFORM=offscreen", "KARVOLA_REGISTRY=" + home + "/registry"});
    ExpectNonDumpable();
}

}  // namespace
