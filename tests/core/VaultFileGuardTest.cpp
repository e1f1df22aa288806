// What tells a change made to the vault file by another program, and the lock all writers of
// a vault take.

#include "core/VaultFile.h"
#include "core/VaultFileGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each test works in a folder under the system temp directory, named by process id and test name,
// so separate runs and tests do not share files. XDG_RUNTIME_DIR is cleared for each test and put
// back afterwards, because the lock path depends on it.
class VaultFileGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("guard-test-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Anything left from an earlier run under the same name is removed first.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // Any existing value is saved before the variable is unset, so TearDown can restore it.
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
            m_savedRuntime = runtime;
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    void TearDown() override
    {
        // Restores exactly what was there before: the saved value, or no variable at all.
        if (m_savedRuntime)
            ::setenv("XDG_RUNTIME_DIR", m_savedRuntime->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(m_dir);
    }

    std::string PathOf(const char* name) const { return (m_dir / name).string(); }

    fs::path m_dir;
    std::optional<std::string> m_savedRuntime;
};

void WriteFile(const std::string& path, const std::string& bytes)
{
    // Truncates the file and writes the bytes raw; the temporary stream closes at the end of the
    // statement.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Sets the file's modification time back to what it was.
void RestoreTime(const std::string& path, const struct stat& before)
{
    // utimensat takes the access time and then the modification time; both are set back from the
    // stat taken before the change.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(VaultFileGuardTest, SeesEveryWayAnotherProgramChangesTheFile)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> change;
        bool changed;
    };
    // Each case changes the file in some way after Remember, and changed says whether
    // ChangedOnDisk must notice. Reading with the right password is no change, but a save of
    // identical text counts, and so does a rewrite that keeps the size and times.
    const Case cases[] = {
        {"left alone", [](const std::string&) {}, false},
        {"only read", [](const std::string& path) { LoadDatabase(path, "pw"); }, false},
        {"saved again with the same text: a new file",
         [](const std::string& path) { ASSERT_TRUE(SaveDatabase(path, "pw", "<Version>1.1</Version>")); }, true},
        {"re-keyed",
         [](const std::string& path) { ASSERT_TRUE(SaveDatabase(path, "other", "<Version>1.1</Version>")); }, true},
        {"rewritten in place, same size and time",
         [](const std::string& path) {
             struct stat before {};
             ASSERT_EQ(::stat(path.c_str(), &before), 0);
             // Same size, every byte x, and the times reset afterwards, so neither size nor
             // modification time can reveal the change.
             std::string bytes(static_cast<std::size_t>(before.st_size), 'x');
             WriteFile(path, bytes);
             RestoreTime(path, before);
         },
         true},
        {"one byte changed near the end of a larger file, same size and time",
         [](const std::string& path) {
             // A file of about 300 KB, so a byte 20 bytes before the end lies far from the start
             // of the file.
             ASSERT_TRUE(SaveDatabase(path, "pw", "<Version>1.1</Version>" + std::string(300000, 'a')));
             struct stat before {};
             ASSERT_EQ(::stat(path.c_str(), &before), 0);
             VaultFileGuard seen;
             seen.Remember(path);
             std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
             file.seekg(before.st_size - 20);
             const char old = static_cast<char>(file.get());
             file.seekp(before.st_size - 20);
             // Flipping the lowest bit keeps the size unchanged, and the times are reset
             // afterwards too.
             file.put(static_cast<char>(old ^ 1));
             file.close();
             RestoreTime(path, before);
             // A separate guard checks here because the outer guard remembered the smaller file,
             // which the larger save above already made different.
             EXPECT_TRUE(seen.ChangedOnDisk(path));
         },
         true},
        {"removed", [](const std::string& path) { fs::remove(path); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf("vault.kvf");
        ASSERT_TRUE(SaveDatabase(path, "pw", "<Version>1.1</Version>"));
        VaultFileGuard guard;
        EXPECT_FALSE(guard.ChangedOnDisk(path));  // nothing remembered: nothing to compare with
        guard.Remember(path);
        // Knows reports that Remember has recorded the file.
        ASSERT_TRUE(guard.Knows());
        c.change(path);
        EXPECT_EQ(guard.ChangedOnDisk(path), c.changed);
        // Remembering again makes the file as it is now the one compared with.
        guard.Remember(path);
        EXPECT_FALSE(guard.ChangedOnDisk(path));
    }
}

TEST_F(VaultFileGuardTest, LockExcludesASecondHolderOfTheSameVaultUntilReleased)
{
    const std::string path = PathOf("vault.kvf");
    ASSERT_TRUE(SaveDatabase(path, "pw", "<Version>1.1</Version>"));
    const std::string link = PathOf("link.kvf");
    // The link reaches the same vault under a second path.
    fs::create_symlink(path, link);
    {
        // A zero timeout asks for the lock without waiting. The 50 ms wait below shows that
        // waiting briefly does not get a lock that is held either.
        const VaultFileLock first(path, std::chrono::milliseconds(0));
        ASSERT_TRUE(first.Held());
        // The same vault by another name is the same lock; another vault is not.
        EXPECT_FALSE(VaultFileLock(path, std::chrono::milliseconds(0)).Held());
        EXPECT_FALSE(VaultFileLock(link, std::chrono::milliseconds(50)).Held());
        // A vault file that does not exist yet can still be locked.
        EXPECT_TRUE(VaultFileLock(PathOf("other.kvf"), std::chrono::milliseconds(0)).Held());
    }
    // Leaving the scope released the first lock, so the link's path now gets it.
    EXPECT_TRUE(VaultFileLock(link, std::chrono::milliseconds(0)).Held());
}

TEST_F(VaultFileGuardTest, LockFileLivesInTheRuntimeFolderElseBesideTheVault)
{
    const std::string path = PathOf("vault.kvf");
    ASSERT_TRUE(SaveDatabase(path, "pw", "<Version>1.1</Version>"));
    const std::string link = PathOf("link.kvf");
    fs::create_symlink(path, link);

    // No runtime folder (unset, or naming no folder): beside the vault.
    const std::string beside = (fs::canonical(m_dir) / ".vault.kvf.lock").string();
    EXPECT_EQ(VaultLockPath(path), beside);
    ::setenv("XDG_RUNTIME_DIR", PathOf("missing").c_str(), 1);
    // A runtime folder that does not exist is treated as no runtime folder.
    EXPECT_EQ(VaultLockPath(path), beside);

    const std::string runtime = PathOf("runtime");
    fs::create_directory(runtime);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string lockPath = VaultLockPath(path);
    // Under the runtime folder, lock names start with a fixed subfolder and a vault- prefix. The
    // link, a path with a dot segment and the vault itself all map to the same name, while another
    // vault maps to a different one.
    EXPECT_EQ(lockPath.rfind(runtime + "/karvola/vault-", 0), 0u) << lockPath;
    EXPECT_EQ(VaultLockPath(link), lockPath);
    EXPECT_EQ(VaultLockPath((m_dir / "." / "vault.kvf").string()), lockPath);
    EXPECT_NE(VaultLockPath(PathOf("other.kvf")), lockPath);
    {
        const VaultFileLock lock(path, std::chrono::milliseconds(0));
        ASSERT_TRUE(lock.Held());
        // The lock file exists under the runtime folder for as long as the lock is held.
        EXPECT_TRUE(fs::exists(lockPath));
    }
    // Nothing lands beside the vault, and the lock file goes with the lock.
    EXPECT_FALSE(fs::exists(beside));
    EXPECT_FALSE(fs::exists(lockPath));
}

}  // namespace
