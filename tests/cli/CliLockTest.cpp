// karvola-cli writes a vault only under the lock every writer of it takes, and says so when
// another writer keeps it too long.

#include "cli/CliCommands.h"
#include "cli/CliSupport.h"
#include "cli/CliTerminal.h"
#include "core/VaultFile.h"
#include "core/VaultFileGuard.h"
#include "core/VaultText.h"
#include "tests/support/FileBytes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the commands in this process and keeps only standard error, where the lock message is
// expected.
int RunCommand(const std::vector<std::string>& words, const std::string& input, std::string& err)
{
    std::istringstream in(input);
    StreamPasswordReader passwords(in);
    std::ostringstream out;
    std::ostringstream errors;
    const int code = ::RunCli(words, passwords, out, errors);
    err = errors.str();
    return code;
}

TEST(CliLockTest, WritingCommandsWaitForTheVaultsLockAndRefuseWhenItIsKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string vault = dir.filePath(QStringLiteral("vault.kvf")).toStdString();
    ASSERT_TRUE(SaveDatabase(vault, "pw", MakeNewVaultText(true)));
    // There are two targets: an existing vault for rmcat and passwd, and a path with no file yet
    // for create.
    const std::string fresh = dir.filePath(QStringLiteral("fresh.kvf")).toStdString();

    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::string input;
        std::string path;
    };
    // passwd reads the old password, then the new one twice.
    const Case cases[] = {
        {"rmcat", {"rmcat", vault, "Web sites"}, "pw\n", vault},
        {"passwd", {"passwd", "--weak-password-ok", vault}, "pw\nnew pw\nnew pw\n", vault},
        {"create", {"create", "--weak-password-ok", fresh}, "pw\n", fresh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = ReadFile(c.path);
        std::string err;
        {
            // Taken with a zero wait, the lock is held by this test until the block ends, so the
            // command meets it as a second writer.
            const VaultFileLock held(c.path, std::chrono::milliseconds(0));
            ASSERT_TRUE(held.Held());
            // The command must be refused with kExitLocked and a message that names the path and
            // says nothing changed, and the file must keep its bytes.
            EXPECT_EQ(RunCommand(c.words, c.input, err), kExitLocked);
            EXPECT_NE(err.find("another program is changing " + c.path), std::string::npos) << err;
            EXPECT_NE(err.find("Nothing was changed"), std::string::npos) << err;
            EXPECT_EQ(ReadFile(c.path), before);
        }
        // Released, the same command goes through.
        EXPECT_EQ(RunCommand(c.words, c.input, err), 0) << err;
        // A changed file shows the command wrote once the lock was released.
        EXPECT_NE(ReadFile(c.path), before);
    }
    // Because passwd ran, the vault now opens with the new password; the created vault opens with
    // pw.
    EXPECT_TRUE(IsVaultText(LoadDatabase(vault, "new pw")));
    EXPECT_TRUE(IsVaultText(LoadDatabase(fresh, "pw")));
}

}  // namespace
