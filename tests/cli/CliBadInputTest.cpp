/*
 * Checks that the command-line tool refuses bad vault paths and failed writes with its own exit
 * codes and exact error lines, without asking for a password where it need not and without
 * changing or adding files. Every case goes through RunUnder. RunUnder calls RunCli in this
 * process, or in a forked child when the case needs another user or a file-size limit, and the
 * child reports back through a pipe. The fixture gives each test a fresh temporary folder and
 * restores modes at the end so that the whole tree can be removed. Each test walks a table of
 * cases: make the bad path or prepare the folder, put real paths into arguments and expected
 * messages, run, then compare exit code, standard error and the files left.
 */
#include "cli/CliCommands.h"
#include "cli/CliSupport.h"
#include "cli/CliTerminal.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OpenSslVault.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

namespace fs = std::filesystem;

namespace {

// The plain text of every vault made here, encrypted under "pw"; its one entry has the description
// "Bank", which the show command is given.
const std::string kText =
    "<Version>1.1</Version><Entry><Header>Web sites</Header><Description>Bank</Description>"
    "<CreditCard>FALSE</CreditCard><UserID>ann</UserID><Password>pw1</Password></Entry>";

// exitCode stays -1 when a child did not exit normally or no run happened; after a run in a child,
// out only tells whether there was output, as "(output)" or empty.
struct Outcome {
    int exitCode = -1;
    bool askedForPassword = false;
    std::string out;
    std::string err;
};

// How a case runs: as this user, or as another user who is no owner of the files (root
// reads and writes whatever the modes say, so it cannot show a permission problem), and
// under a limit on the size of files written, which stands in for a full disk.
struct Conditions {
    bool asOtherUser = false;
    rlim_t fileSizeLimit = RLIM_INFINITY;
};

// The input string is all the password reader can hand out, one line per password asked.
Outcome RunInProcess(const std::vector<std::string>& args, const std::string& input)
{
    std::istringstream in(input);
    StreamPasswordReader passwords(in);
    std::ostringstream out;
    std::ostringstream err;
    Outcome outcome;
    outcome.exitCode = RunCli(args, passwords, out, err);
    // The position leaves zero only if the reader consumed something, so an untouched stream means
    // no password was asked: "pw\nnew\nnew\n" left unread keeps tellg at 0.
    outcome.askedForPassword = in.tellg() != 0;
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

// Runs the command in a child process under the conditions, so that this process keeps its
// user and its limits.
Outcome RunUnder(const Conditions& conditions, const std::vector<std::string>& args, const std::string& input)
{
    // With neither condition set there is nothing to isolate, so no child is forked.
    if (!conditions.asOtherUser && conditions.fileSizeLimit == RLIM_INFINITY)
        return RunInProcess(args, input);
    int pipeFds[2];
    // A default Outcome carries exit code -1, which no case expects, so a failed pipe fails the
    // test instead of passing.
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        // Only root can switch users, so elsewhere the case runs as this user; the group goes
        // first because after setuid a non-root process can no longer change its group. Exit code
        // 99 marks a failed switch.
        if (conditions.asOtherUser && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(99);
        if (conditions.fileSizeLimit != RLIM_INFINITY) {
            // With SIGXFSZ ignored, a write over the limit fails with "File too large" instead of
            // ending the child, so the tool's own message gets checked.
            std::signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limit are the same number of bytes; the disk-full case passes 64.
            const rlimit limit{conditions.fileSizeLimit, conditions.fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(98);
        }
        // The report is one byte 'y' or 'n' for whether a password was asked, one byte 'o' or 'e'
        // for whether output was written, then all of standard error; the exit code travels as the
        // child's exit status.
        const Outcome outcome = RunInProcess(args, input);
        const std::string report = std::string(1, outcome.askedForPassword ? 'y' : 'n') +
                                   std::string(1, outcome.out.empty() ? 'e' : 'o') + outcome.err;
        // The report is written in one piece; it is far below the size of a pipe's buffer.
        const ssize_t written = ::write(pipeFds[1], report.data(), report.size());
        ::_exit(written == static_cast<ssize_t>(report.size()) ? outcome.exitCode : 97);
    }
    ::close(pipeFds[1]);
    // Reading ends when the child exits and its write end closes; the parent closed its own copy
    // of that end first, or read would never see end of file.
    std::string report;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    Outcome outcome;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // A child that failed before writing leaves a short or empty report, so out and err stay empty
    // and askedForPassword false.
    if (report.size() >= 2) {
        outcome.askedForPassword = report[0] == 'y';
        outcome.out = report[1] == 'o' ? "(output)" : "";
        outcome.err = report.substr(2);
    }
    return outcome;
}

class CliBadInputTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "karvola-cli-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place and creates the folder.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        // Another user may enter the folder; what it may do inside is up to each case.
        fs::permissions(m_folder, fs::perms(0755));
    }
    // Cases strip read or write permission, so every entry gets 0755 back before remove_all;
    // nofollow leaves the looping links alone, and errors are ignored so teardown cannot throw.
    void TearDown() override
    {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(m_folder, ignored))
            fs::permissions(entry.path(), fs::perms(0755), fs::perm_options::replace | fs::perm_options::nofollow,
                            ignored);
        fs::remove_all(m_folder, ignored);
    }
    std::string MakeVault(const std::string& name) const
    {
        const fs::path path = m_folder / name;
        // The true argument makes OpenSslCrypt encrypt; the tests below decrypt with false.
        std::ofstream(path, std::ios::binary) << testvault::OpenSslCrypt(kText, "pw", true);
        fs::permissions(path, fs::perms(0644));
        return path.string();
    }

    fs::path m_folder;
};

// Every bad path: each command says what is wrong with the file before it asks for any
// password, and writes nothing.
TEST_F(CliBadInputTest, EachBadFileIsNamedBeforeAnyPasswordIsAsked)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string message;  // after "karvola-cli: ", with PATH for the path
        Conditions conditions;
    };
    // The unreadable-file case runs as the other user, because root would read the file whatever
    // its mode.
    const Case cases[] = {
        {"missing path", [](const fs::path&) {}, "no such file: PATH", {}},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "PATH is a folder, not a vault", {}},
        {"fifo",
         [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         "cannot open PATH: Not a regular file",
         {}},
        {"symlink loop",
         [](const fs::path& p) {
             // Two relative links naming each other, p to p.b and p.b to p, so opening either
             // never reaches a file.
             fs::create_symlink(p.filename().string() + ".b", p);
             fs::create_symlink(p.filename(), p.string() + ".b");
         },
         "cannot open PATH: Too many levels of symbolic links",
         {}},
        // Sparse: three gigabytes that take no room on the disk.
        {"3 GB file",
         [](const fs::path& p) {
             // One byte is written, then the size is raised without writing data, so the file
             // stays sparse.
             std::ofstream(p).put('x');
             fs::resize_file(p, 3ull << 30);
         },
         "cannot open PATH: File too large",
         {}},
        {"unreadable file",
         [](const fs::path& p) {
             std::ofstream(p) << "x";
             fs::permissions(p, fs::perms::none);
         },
         "cannot open PATH: Permission denied",
         {true}},
    };
    for (const Case& c : cases) {
        for (const char* command : {"ls", "show", "export", "passwd"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + command);
            // Each case and command pair gets its own path, such as "fifo-show", so no maker runs
            // twice on one path.
            const fs::path path = m_folder / (std::string(c.name) + "-" + command);
            c.make(path);
            std::vector<std::string> args = {command, path.string()};
            if (std::string(command) == "show")
                args.push_back("Bank");
            // Enough lines for passwd's old, new and repeated password are offered, so any
            // password asked for would show up as consumed input.
            const Outcome outcome = RunUnder(c.conditions, args, "pw\nnew\nnew\n");
            std::string expected = "karvola-cli: " + c.message + "\n";
            // Each message holds PATH once, so replacing the first one is enough.
            expected.replace(expected.find("PATH"), 4, path.string());
            EXPECT_EQ(outcome.exitCode, kExitIo);
            EXPECT_EQ(outcome.err, expected);
            EXPECT_FALSE(outcome.askedForPassword);
            EXPECT_EQ(outcome.out, "");
        }
    }
}

TEST_F(CliBadInputTest, WrongPasswordsAndFailedWritesLeaveTheVaultAsItWas)
{
    // exitCode defaults to kExitIo, so only the wrong-password cases set it.
    struct Case {
        const char* name;
        std::vector<std::string> args;  // VAULT stands for the vault's path
        std::string input;
        std::vector<std::string> messages;  // lines of standard error, VAULT for the path
        Conditions conditions;
        std::function<void(const fs::path& folder)> prepare;
        int exitCode = kExitIo;
    };
    // Disk full runs as this user under a 64-byte file-size limit; the two permission cases make
    // the folder 0555 and run as the other user, whom the modes bind even when the tests run as
    // root.
    const Case cases[] = {
        {"wrong password, ls",
         {"ls", "VAULT"},
         "PW\n",
         {"karvola-cli: wrong password, or VAULT is not a Karvola vault"},
         {},
         nullptr,
         kExitWrongPassword},
        {"wrong password, passwd",
         {"passwd", "--weak-password-ok", "VAULT"},
         "PW\nnew\nnew\n",
         {"Error, database password incorrect, please try again."},
         {},
         nullptr,
         kExitWrongPassword},
        {"disk full",
         {"passwd", "--weak-password-ok", "VAULT"},
         "pw\nnew\nnew\n",
         {"Error saving new password.",
          "karvola-cli: cannot write VAULT: File too large; the vault was left as it was"},
         {false, 64},
         nullptr},
        {"permission denied",
         {"passwd", "--weak-password-ok", "VAULT"},
         "pw\nnew\nnew\n",
         {"Error saving new password.",
          "karvola-cli: cannot write VAULT: Permission denied; the vault was left as it was"},
         {true},
         [](const fs::path& folder) { fs::permissions(folder, fs::perms(0555)); }},
        {"create, permission denied",
         {"create", "--weak-password-ok", "NEW"},
         "pw\n",
         {"Error, failed to save database... NEW",
          "karvola-cli: cannot write NEW: Permission denied; no vault was created"},
         {true},
         [](const fs::path& folder) { fs::permissions(folder, fs::perms(0555)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder per case keeps a file left by one case out of the next case's listing.
        const fs::path folder = m_folder / c.name;
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms(0755));
        const std::string vault = (folder / "v.kvf").string();
        std::ofstream(vault, std::ios::binary) << testvault::OpenSslCrypt(kText, "pw", true);
        fs::permissions(vault, fs::perms(0644));
        const std::string newVault = (folder / "new.kvf").string();
        const std::string before = ReadFile(vault);
        if (c.prepare)
            c.prepare(folder);
        // Replaces every VAULT and NEW with the real paths, so "cannot write VAULT" becomes
        // "cannot write <folder>/v.kvf".
        const auto substitute = [&](std::string text) {
            for (const auto& [word, path] : {std::pair{"VAULT", vault}, std::pair{"NEW", newVault}}) {
                for (std::size_t at; (at = text.find(word)) != std::string::npos;)
                    text.replace(at, std::string_view(word).size(), path);
            }
            return text;
        };
        std::vector<std::string> args;
        for (const std::string& arg : c.args)
            args.push_back(substitute(arg));
        std::string expected;
        for (const std::string& line : c.messages)
            expected += substitute(line) + "\n";

        const Outcome outcome = RunUnder(c.conditions, args, c.input);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.err, expected);
        EXPECT_EQ(ReadFile(vault), before);
        // The folder gets 0755 back so that teardown can remove it.
        fs::permissions(folder, fs::perms(0755));
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        // Only the vault is left: no temporary file from a failed write and no newly created
        // vault.
        EXPECT_EQ(names, std::set<std::string>{"v.kvf"});
    }
}

}  // namespace
