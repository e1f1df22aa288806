/*
 * Tests the encrypted vault file: saving and loading text with a password, the block and padding
 * sizes, how a wrong password or a damaged file loads as empty text, and what a save does with
 * modes, owners, links and failures. It also covers the status values that name a file problem,
 * and the cleanup of the temporary files an interrupted save leaves behind. Cross-checks against
 * an OpenSSL helper and the openssl command tie the format to openssl enc with AES-256-CBC, no
 * salt, a key from at most the first 32 password bytes, and a fixed IV. VaultFileTest gives each
 * test a fresh temporary folder, and VaultSweepTest adds forked saving processes to race against.
 */
#include "core/ProcessSafety.h"
#include "core/VaultFile.h"

#include "tests/support/FileBytes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/OpenSslVault.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::FileSizeLimit;
using testvault::Key32;

namespace {

// A realistic payload: an empty category record and a full entry, with CRLF inside the notes and
// several empty tags.
const std::string kVaultText =
    "<Version>1.1</Version><Entry><Header>Web sites</Header></Entry>"
    "<Entry><Header>Web sites</Header><Description>Mail</Description><CreditCard>FALSE</CreditCard>"
    "<UserID>anna</UserID><Password>s3cret!</Password><URL>https://mail.example.org</URL>"
    "<Notes>line one\r\nline two</Notes><Expires></Expires><LockDownBrowser>FALSE</LockDownBrowser>"
    "<PasswordOld></PasswordOld></Entry>";

// Keeps only the permission and special bits and masks the file type away. On a stat failure it
// reports the failure and returns 0.
mode_t ModeOf(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

std::set<std::string> NamesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Lowercase hex, two digits per byte with the high nibble first, as the openssl -K option expects;
// a byte 0x3A becomes 3a.
std::string HexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// m_folder is a reference into m_temp. Members are built in declaration order, so it binds to an
// already constructed folder.
class VaultFileTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_temp.Made()); }

    fs::path Path(const std::string& name) const { return m_folder / name; }

    TempFolder m_temp{"karvola-vault"};
    const fs::path& m_folder = m_temp.Path();
};

TEST_F(VaultFileTest, SavedTextLoadsBackWithTheSamePassword)
{
    std::string allBytes;
    // Every byte value except zero, since the loaded text ends at its first zero byte.
    for (int c = 1; c < 256; ++c)
        allBytes += static_cast<char>(c);
    const std::string texts[] = {"x",
                                 std::string(15, 'a'),
                                 std::string(16, 'b'),
                                 std::string(17, 'c'),
                                 kVaultText,
                                 allBytes,
                                 std::string(300000, 'z') + kVaultText};
    for (const std::string& text : texts) {
        SCOPED_TRACE("length " + std::to_string(text.size()));
        ASSERT_TRUE(SaveDatabase(Path("v.kvf"), "pw", text));
        // For non-empty text, padding adds one to sixteen bytes: 15 bytes of text give a 16-byte
        // file, and 16 bytes give 32.
        EXPECT_EQ(fs::file_size(Path("v.kvf")), 16 * (text.size() / 16 + 1));
        EXPECT_EQ(LoadDatabase(Path("v.kvf"), "pw"), text);
    }
}

TEST_F(VaultFileTest, FileSizeIsTheTextPaddedToWholeBlocks)
{
    struct Case {
        std::size_t textLength;
        std::uintmax_t fileSize;
    };
    // Empty text is the one case with no padding block: it gives an empty file, not 16 bytes.
    for (const Case& c : {Case{0, 0}, Case{1, 16}, Case{15, 16}, Case{16, 32}, Case{17, 32}, Case{32, 48}}) {
        SCOPED_TRACE(c.textLength);
        ASSERT_TRUE(SaveDatabase(Path("v.kvf"), "pw", std::string(c.textLength, 'q')));
        EXPECT_EQ(fs::file_size(Path("v.kvf")), c.fileSize);
        EXPECT_EQ(LoadDatabase(Path("v.kvf"), "pw"), std::string(c.textLength, 'q'));
    }
}

TEST_F(VaultFileTest, TextEndsAtItsFirstZeroByte)
{
    // The length argument keeps the zero byte and everything after it in the string.
    ASSERT_TRUE(SaveDatabase(Path("v.kvf"), "pw", std::string("before\0after", 12)));
    EXPECT_EQ(LoadDatabase(Path("v.kvf"), "pw"), "before");
}

TEST_F(VaultFileTest, WrongPasswordGivesNoVersion)
{
    ASSERT_TRUE(SaveDatabase(Path("v.kvf"), "right", kVaultText));
    const std::string loaded = LoadDatabase(Path("v.kvf"), "wrong");
    EXPECT_EQ(loaded.find("<Version>"), std::string::npos);
    EXPECT_NE(loaded, kVaultText);

    // A padding that does not check out gives no text at all, not the blocks before it.
    const std::string cipherText = ReadFile(Path("v.kvf"));
    // The OpenSSL helper also rejects this file under the wrong password, and loading must then
    // give empty text.
    ASSERT_FALSE(testvault::OpenSslCipher(false, "wrong", cipherText, true).has_value());
    EXPECT_EQ(loaded, "");
}

TEST_F(VaultFileTest, VaultCutShortAtABlockBoundaryGivesNothing)
{
    // The front of a truncated vault may still read as a vault; opening it and saving it
    // again would lose the rest, so it must not load at all.
    std::string text = kVaultText;
    while (text.size() < 200)
        text += kVaultText;
    ASSERT_TRUE(SaveDatabase(Path("v.kvf"), "pw", text));
    const std::string cipherText = ReadFile(Path("v.kvf"));
    // Cuts at one block, at two blocks, and one block short of the end. Each cut is a whole number
    // of blocks, so the length alone does not reveal the damage.
    for (const std::size_t cut : {std::size_t{16}, std::size_t{32}, cipherText.size() - 16}) {
        WriteFile(Path("cut.kvf"), cipherText.substr(0, cut));
        EXPECT_EQ(LoadDatabase(Path("cut.kvf"), "pw"), "") << cut;
    }
}

TEST_F(VaultFileTest, WrongPasswordOnASingleBlockGivesNothing)
{
    ASSERT_TRUE(SaveDatabase(Path("v.kvf"), "right", "<Version>1.1"));
    // The 12-byte text fills less than one block, so the file is a single block and a wrong key
    // leaves no earlier blocks to return.
    ASSERT_EQ(fs::file_size(Path("v.kvf")), 16u);
    EXPECT_EQ(LoadDatabase(Path("v.kvf"), "wrong"), "");
}

TEST_F(VaultFileTest, OnlyTheFirst32PasswordBytesCount)
{
    const std::string longPassword = "0123456789abcdefghijklmnopqrstuvWXYZ!@#$";
    ASSERT_EQ(longPassword.size(), 40u);
    ASSERT_TRUE(SaveDatabase(Path("v.kvf"), longPassword, kVaultText));
    EXPECT_EQ(LoadDatabase(Path("v.kvf"), longPassword.substr(0, 32)), kVaultText);
    // Bytes past the 32nd are ignored, so any tail after the first 32 bytes still opens the vault,
    // while 31 bytes do not.
    EXPECT_EQ(LoadDatabase(Path("v.kvf"), longPassword.substr(0, 32) + "something else"), kVaultText);
    EXPECT_NE(LoadDatabase(Path("v.kvf"), longPassword.substr(0, 31)), kVaultText);

    const std::string huge(100000, 'p');
    // A 100000-byte password is cut the same way, to its first 32 bytes.
    ASSERT_TRUE(SaveDatabase(Path("w.kvf"), huge, kVaultText));
    EXPECT_EQ(LoadDatabase(Path("w.kvf"), std::string(32, 'p')), kVaultText);
    // The empty password is a key of 32 zero bytes.
    ASSERT_TRUE(SaveDatabase(Path("e.kvf"), "", kVaultText));
    EXPECT_EQ(LoadDatabase(Path("e.kvf"), std::string(32, '\0')), kVaultText);
}

TEST_F(VaultFileTest, SaveIntoAMissingFolderFailsAndCreatesNothing)
{
    // Saving creates no missing folders, an empty path fails as well, and nothing is left behind
    // in the test folder.
    EXPECT_FALSE(SaveDatabase(Path("missing/deeper/v.kvf"), "pw", kVaultText));
    EXPECT_FALSE(SaveDatabase(Path("missing/v.kvf"), "pw", kVaultText));
    EXPECT_FALSE(SaveDatabase("", "pw", kVaultText));
    EXPECT_TRUE(NamesIn(m_folder).empty());
}

TEST_F(VaultFileTest, FailedWriteLeavesTheOldVaultWhole)
{
    ASSERT_TRUE(SaveDatabase(Path("v.kvf"), "pw", kVaultText));
    const std::string before = ReadFile(Path("v.kvf"));
    bool saved = true;
    {
        // While diskFull lives, no file may grow past the 1024-byte limit it sets, so the save of
        // 5000 bytes of text fails.
        const FileSizeLimit diskFull(1024);
        ASSERT_TRUE(diskFull.Active());
        saved = SaveDatabase(Path("v.kvf"), "pw", std::string(5000, 'n'));
    }
    EXPECT_FALSE(saved);
    // The old file is byte for byte as it was, and no temporary file remains beside it.
    EXPECT_EQ(ReadFile(Path("v.kvf")), before);
    EXPECT_EQ(NamesIn(m_folder), std::set<std::string>{"v.kvf"});
}

TEST_F(VaultFileTest, SaveOverSomethingThatIsNoFileFails)
{
    // A folder where the vault should be.
    fs::create_directory(Path("folder.kvf"));
    WriteFile(Path("folder.kvf/inside"), "keep");
    // Saving onto a folder fails and leaves the folder's contents alone.
    EXPECT_FALSE(SaveDatabase(Path("folder.kvf"), "pw", kVaultText));
    EXPECT_EQ(ReadFile(Path("folder.kvf/inside")), "keep");

    // A regular file where the vault's folder should be.
    WriteFile(Path("plain"), "keep too");
    EXPECT_FALSE(SaveDatabase(Path("plain/v.kvf"), "pw", kVaultText));
    EXPECT_EQ(ReadFile(Path("plain")), "keep too");

    // Links that lead round in a circle.
    fs::create_symlink("loop-b", Path("loop-a"));
    fs::create_symlink("loop-a", Path("loop-b"));
    // A link loop makes the save fail, and the name check below shows both links are still in
    // place.
    EXPECT_FALSE(SaveDatabase(Path("loop-a"), "pw", kVaultText));

    EXPECT_EQ(NamesIn(m_folder), (std::set<std::string>{"folder.kvf", "plain", "loop-a", "loop-b"}));
}

TEST_F(VaultFileTest, ReplacedVaultKeepsItsModeAndANewOneIsPrivate)
{
    // Even with a permissive umask a new vault is readable by its owner alone.
    const mode_t previousMask = ::umask(0);
    const bool created = SaveDatabase(Path("new.kvf"), "pw", kVaultText);
    ::umask(previousMask);
    ASSERT_TRUE(created);
    EXPECT_EQ(ModeOf(Path("new.kvf")), 0600u);

    // Saving over a read-only 0400 file still succeeds, and every mode carries over to the new
    // file.
    for (const mode_t mode : {mode_t{0640}, mode_t{0644}, mode_t{0400}, mode_t{0660}}) {
        SCOPED_TRACE(mode);
        WriteFile(Path("old.kvf"), "");
        ASSERT_EQ(::chmod(Path("old.kvf").c_str(), mode), 0);
        ASSERT_TRUE(SaveDatabase(Path("old.kvf"), "pw", kVaultText));
        EXPECT_EQ(ModeOf(Path("old.kvf")), mode);
        EXPECT_EQ(LoadDatabase(Path("old.kvf"), "pw"), kVaultText);
    }
}

TEST_F(VaultFileTest, PrivilegedSaveKeepsTheVaultsOwner)
{
    // Giving a file to another owner needs privilege, so unprivileged runs skip this test.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged process can give a file away";
    ASSERT_TRUE(SaveDatabase(Path("v.kvf"), "pw", "old"));
    ASSERT_EQ(::chown(Path("v.kvf").c_str(), 4321, 4322), 0);
    ASSERT_TRUE(SaveDatabase(Path("v.kvf"), "pw", kVaultText));
    struct stat status {};
    ASSERT_EQ(::stat(Path("v.kvf").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 4322u);
    EXPECT_EQ(LoadDatabase(Path("v.kvf"), "pw"), kVaultText);
}

TEST_F(VaultFileTest, SaveThroughASymbolicLinkReplacesItsTarget)
{
    fs::create_directories(Path("real"));
    fs::create_directories(Path("links"));
    ASSERT_TRUE(SaveDatabase(Path("real/v.kvf"), "pw", "old text"));
    ASSERT_EQ(::chmod(Path("real/v.kvf").c_str(), 0640), 0);
    // A relative link target resolves from the link's own folder.
    fs::create_symlink("../real/v.kvf", Path("links/v.kvf"));
    // A link to a link, and one whose target does not exist yet.
    fs::create_symlink(Path("links/v.kvf"), Path("links/twice.kvf"));
    fs::create_symlink("../real/new.kvf", Path("links/dangling.kvf"));

    // Two levels of links resolve to real/v.kvf, and the dangling link's save creates its missing
    // target inside real.
    ASSERT_TRUE(SaveDatabase(Path("links/twice.kvf"), "pw", kVaultText));
    ASSERT_TRUE(SaveDatabase(Path("links/dangling.kvf"), "pw", "fresh"));

    // The links stay links: the saves replaced their targets, not the links themselves.
    EXPECT_TRUE(fs::is_symlink(Path("links/v.kvf")));
    EXPECT_TRUE(fs::is_symlink(Path("links/twice.kvf")));
    EXPECT_TRUE(fs::is_symlink(Path("links/dangling.kvf")));
    EXPECT_EQ(LoadDatabase(Path("real/v.kvf"), "pw"), kVaultText);
    // The target's 0640 mode survives, just as it does for a plain file that is replaced.
    EXPECT_EQ(ModeOf(Path("real/v.kvf")), 0640u);
    EXPECT_EQ(LoadDatabase(Path("real/new.kvf"), "pw"), "fresh");
    EXPECT_EQ(NamesIn(Path("real")), (std::set<std::string>{"v.kvf", "new.kvf"}));
    EXPECT_EQ(NamesIn(Path("links")), (std::set<std::string>{"v.kvf", "twice.kvf", "dangling.kvf"}));
}

TEST_F(VaultFileTest, ReadsWhatOpenSSLWritesAndTheOtherWayRound)
{
    // Passwords shorter than, exactly and longer than 32 bytes, plus the empty one.
    for (const std::string password :
         {"", "pw", "exactly-thirty-two-bytes-long!!!", "a password much longer than 32 bytes"}) {
        SCOPED_TRACE(password);
        const std::optional<std::string> cipherText = testvault::OpenSslCipher(true, password, kVaultText);
        ASSERT_TRUE(cipherText.has_value());
        WriteFile(Path("evp.kvf"), *cipherText);
        EXPECT_EQ(LoadDatabase(Path("evp.kvf"), password), kVaultText);

        ASSERT_TRUE(SaveDatabase(Path("ours.kvf"), password, kVaultText));
        EXPECT_EQ(testvault::OpenSslCipher(false, password, ReadFile(Path("ours.kvf"))), kVaultText);
    }
}

TEST_F(VaultFileTest, InteroperatesWithTheOpensslCommand)
{
    // std::system returns nonzero when the shell finds no openssl, and the test then skips.
    if (std::system("command -v openssl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no openssl command";
    const std::string password = "command line";
    WriteFile(Path("plain.txt"), kVaultText);
    // The raw key is given in hex and the IV as 32 hex zeros, which is 16 bytes. -nosalt keeps
    // openssl from writing a salt header, so its output matches the vault layout.
    const std::string options = " -aes-256-cbc -nosalt -K " + HexOf(Key32(password)) + " -iv " + std::string(32, '0');

    const std::string encrypt =
        "openssl enc" + options + " -in " + Path("plain.txt").string() + " -out " + Path("cli.kvf").string();
    ASSERT_EQ(std::system(encrypt.c_str()), 0);
    EXPECT_EQ(LoadDatabase(Path("cli.kvf"), password), kVaultText);

    ASSERT_TRUE(SaveDatabase(Path("ours.kvf"), password, kVaultText));
    const std::string decrypt =
        "openssl enc -d" + options + " -in " + Path("ours.kvf").string() + " -out " + Path("back.txt").string();
    ASSERT_EQ(std::system(decrypt.c_str()), 0);
    EXPECT_EQ(ReadFile(Path("back.txt")), kVaultText);
}

TEST_F(VaultFileTest, UnreadableOrMalformedFilesLoadAsNothing)
{
    ASSERT_TRUE(SaveDatabase(Path("good.kvf"), "pw", kVaultText));
    const std::string good = ReadFile(Path("good.kvf"));
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    // Each file here must load as empty text: missing, a folder, empty, shorter than a block, or a
    // length that is not a whole number of blocks.
    const Case cases[] = {
        {"missing", [](const fs::path&) {}},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"empty", [](const fs::path& p) { WriteFile(p, ""); }},
        {"15 bytes", [&](const fs::path& p) { WriteFile(p, good.substr(0, 15)); }},
        {"one byte more than a vault", [&](const fs::path& p) { WriteFile(p, good + "x"); }},
        {"one byte less than a vault", [&](const fs::path& p) { WriteFile(p, good.substr(0, good.size() - 1)); }},
        // Opening a FIFO for reading would wait for a writer.
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = Path(std::string("bad-") + c.name);
        c.make(path);
        EXPECT_EQ(LoadDatabase(path, "pw"), "");
    }
}

TEST_F(VaultFileTest, FileAndFolderExistence)
{
    WriteFile(Path("file"), "x");
    fs::create_directory(Path("folder"));
    fs::create_symlink("nowhere", Path("dangling"));
    struct Case {
        std::string path;
        bool file;
        bool folder;
    };
    // A folder also counts as existing for FileExists, and a dangling link counts as neither
    // because its target is missing.
    const Case cases[] = {
        {Path("file"), true, false},     {Path("folder"), true, true},     {Path("folder") / "", true, true},
        {Path("missing"), false, false}, {Path("dangling"), false, false}, {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileExists(c.path), c.file);
        EXPECT_EQ(FolderExists(c.path), c.folder);
    }
}

TEST_F(VaultFileTest, CreateFolderPathMakesTheMissingLevels)
{
    EXPECT_TRUE(CreateFolderPath(Path("a/b/c")));
    EXPECT_TRUE(FolderExists(Path("a/b/c")));
    // Existing levels, doubled and trailing separators are fine.
    EXPECT_TRUE(CreateFolderPath(Path("a/b/c")));
    EXPECT_TRUE(CreateFolderPath(Path("a//b/d/")));
    EXPECT_TRUE(FolderExists(Path("a/b/d")));
    // The root already exists, so this call succeeds without making anything.
    EXPECT_TRUE(CreateFolderPath("/"));
    // Only the top level a appears in the test folder.
    EXPECT_EQ(NamesIn(m_folder), std::set<std::string>{"a"});
}

TEST_F(VaultFileTest, CreateFolderPathFailsOnAFileInTheWay)
{
    WriteFile(Path("file"), "x");
    EXPECT_FALSE(CreateFolderPath(Path("file/sub")));
    EXPECT_FALSE(CreateFolderPath(Path("file")));
    EXPECT_EQ(ReadFile(Path("file")), "x");
    // An empty path names nothing, so the call fails.
    EXPECT_FALSE(CreateFolderPath(""));
}

TEST_F(VaultFileTest, CreateFolderPathKeepsTheLevelsMadeBeforeAFailure)
{
    // The second level has a name longer than any file system allows.
    EXPECT_FALSE(CreateFolderPath(Path("made/" + std::string(300, 'n'))));
    // The first level stays after the second one fails; nothing is rolled back.
    EXPECT_TRUE(FolderExists(Path("made")));
}

TEST(FilePathsTest, NameAndFolderOfAPath)
{
    struct Case {
        std::string path, name, folder;
    };
    // FileNameOf gives the part after the last slash and FolderOfPath the part before it, keeping
    // / for the root. A trailing slash gives an empty name, and a bare name gives an empty folder.
    const Case cases[] = {
        {"/home/ann/My passwords.kvf", "My passwords.kvf", "/home/ann"},
        {"/vault.kvf", "vault.kvf", "/"},
        {"vault.kvf", "vault.kvf", ""},
        {"sub/", "", "sub"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
        EXPECT_EQ(FolderOfPath(c.path), c.folder) << c.path;
    }
}

TEST_F(VaultFileTest, MakeFolderOfPathCreatesTheFileFolderOnly)
{
    EXPECT_TRUE(MakeFolderOfPath(Path("x/y/v.kvf")));
    EXPECT_TRUE(FolderExists(Path("x/y")));
    EXPECT_FALSE(FileExists(Path("x/y/v.kvf")));
    // A bare name or a file in the root names no folder to make.
    EXPECT_FALSE(MakeFolderOfPath("v.kvf"));
    EXPECT_FALSE(MakeFolderOfPath("/v.kvf"));
    WriteFile(Path("file"), "x");
    // A regular file standing where the folder should be makes it fail.
    EXPECT_FALSE(MakeFolderOfPath(Path("file/v.kvf")));
}

TEST_F(VaultFileTest, StatusSaysWhyAFileCannotBeOpenedAsAVault)
{
    ASSERT_TRUE(SaveDatabase(Path("good.kvf"), "pw", kVaultText));
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        FileProblem problem;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, FileProblem::Missing, "No such file"},
        {"dangling link", [](const fs::path& p) { fs::create_symlink("nowhere", p); }, FileProblem::Missing,
         "No such file"},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, FileProblem::IsFolder, "Is a folder"},
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, FileProblem::NotRegularFile,
         "Not a regular file"},
        {"link loop",
         [](const fs::path& p) {
             fs::create_symlink(p.filename().string() + "-b", p);
             fs::create_symlink(p.filename(), p.string() + "-b");
         },
         FileProblem::LinkLoop, "Too many levels of symbolic links"},
        // Sparse: no disk space is used.
        {"3 GB",
         [](const fs::path& p) {
             WriteFile(p, "");
             // 3ull << 30 bytes is 3 GiB, more than CheckVaultFile accepts.
             fs::resize_file(p, 3ull << 30);
         },
         FileProblem::TooLarge, "File too large"},
        {"empty", [](const fs::path& p) { WriteFile(p, ""); }, FileProblem::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = Path(c.name);
        c.make(path);
        const FileStatus checked = CheckVaultFile(path);
        EXPECT_EQ(checked.Problem(), c.problem);
        EXPECT_EQ(checked.Reason(), c.reason);
        // text starts out non-empty to show that LoadVaultFile clears it on every failure.
        std::string text = "left over";
        EXPECT_EQ(LoadVaultFile(path, "pw", text).Problem(), c.problem);
        EXPECT_EQ(text, "");
    }
    std::string text;
    EXPECT_TRUE(LoadVaultFile(Path("good.kvf"), "pw", text).IsOk());
    EXPECT_EQ(text, kVaultText);
    // A wrong password is no file problem: the text tells.
    EXPECT_TRUE(LoadVaultFile(Path("good.kvf"), "PW", text).IsOk());
    EXPECT_FALSE(text.find("<Version>1.1") == 0);
}

TEST_F(VaultFileTest, StatusSaysWhyASaveFailed)
{
    ASSERT_TRUE(SaveDatabase(Path("v.kvf"), "pw", kVaultText));
    {
        const FileSizeLimit diskFull(1024);
        ASSERT_TRUE(diskFull.Active());
        const FileStatus status = SaveVaultFile(Path("v.kvf"), "pw", std::string(5000, 'n'));
        // Going over the file size limit is reported as TooLarge with EFBIG, not as a full disk.
        EXPECT_EQ(status.Problem(), FileProblem::TooLarge);
        EXPECT_EQ(status.Errno(), EFBIG);
    }
    fs::create_directory(Path("folder.kvf"));
    EXPECT_EQ(SaveVaultFile(Path("folder.kvf"), "pw", kVaultText).Problem(), FileProblem::IsFolder);
    EXPECT_EQ(SaveVaultFile(Path("missing/v.kvf"), "pw", kVaultText).Problem(), FileProblem::Missing);
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    EXPECT_EQ(SaveVaultFile(Path("fifo"), "pw", kVaultText).Problem(), FileProblem::NotRegularFile);
    fs::create_symlink("loop-b", Path("loop-a"));
    fs::create_symlink("loop-a", Path("loop-b"));
    EXPECT_EQ(SaveVaultFile(Path("loop-a"), "pw", kVaultText).Problem(), FileProblem::LinkLoop);
    // After all these failed saves the first vault still loads intact.
    EXPECT_EQ(LoadDatabase(Path("v.kvf"), "pw"), kVaultText);
}

TEST(FileStatusTest, ErrnoMapsToAProblemAndAReason)
{
    struct Case {
        int error;
        FileProblem problem;
        const char* reason;
    };
    // EROFS joins EACCES as NoPermission and EDQUOT joins ENOSPC as DiskFull. An errno outside
    // these groups falls to Other and keeps the system's own message.
    const Case cases[] = {
        {0, FileProblem::None, ""},
        {ENOENT, FileProblem::Missing, "No such file"},
        {EACCES, FileProblem::NoPermission, "Permission denied"},
        {EROFS, FileProblem::NoPermission, "Read-only file system"},
        {ENOSPC, FileProblem::DiskFull, "No space left on device"},
        {EDQUOT, FileProblem::DiskFull, "Disk quota exceeded"},
        {EFBIG, FileProblem::TooLarge, "File too large"},
        {EIO, FileProblem::Other, std::strerror(EIO)},
    };
    for (const Case& c : cases) {
        const FileStatus status = FileStatus::FromErrno(c.error);
        EXPECT_EQ(status.Problem(), c.problem) << c.error;
        EXPECT_EQ(status.Errno(), c.error);
        EXPECT_EQ(status.Reason(), c.reason) << c.error;
    }
}

TEST(VaultFileBytesTest, EncryptAndDecryptWithoutFiles)
{
    // EncryptVault and DecryptVault work on bytes in memory, and the size follows the same padding
    // rule as a saved file.
    const std::optional<std::string> cipherText = EncryptVault(kVaultText, "pw");
    ASSERT_TRUE(cipherText.has_value());
    EXPECT_EQ(cipherText->size(), 16 * (kVaultText.size() / 16 + 1));
    EXPECT_EQ(DecryptVault(*cipherText, "pw"), kVaultText);
    // Empty text encrypts to an empty string, as an empty file does above, and empty cipher text
    // decrypts to empty text.
    EXPECT_EQ(EncryptVault("", "pw"), std::string());
    EXPECT_EQ(DecryptVault("", "pw"), "");
}

// --- Files an interrupted save leaves behind, and process safety. ---

const std::string kSmall = "<Version>1.1</Version><Entry><Header>Web sites</Header></Entry>";

// A vault text of about `megabytes` MB, so that a save takes a while.
std::string LargeText(std::size_t megabytes)
{
    std::string text = "<Version>1.1</Version>";
    const std::string entry =
        "<Entry><Header>Web sites</Header><Description>Site</Description><Password>0123456789</Password></Entry>";
    // megabytes << 20 is the length in bytes, so 16 gives at least 16 MiB of text made of whole
    // entries only.
    while (text.size() < megabytes << 20)
        text += entry;
    return text;
}

// Adds forked saving processes and a count of the hidden temporary files a save of v.kvf writes
// beside it; their names start with a dot, the vault name and another dot.
class VaultSweepTest : public VaultFileTest {
protected:
    void SetUp() override
    {
        VaultFileTest::SetUp();
        m_vault = Path("v.kvf").string();
    }

    std::set<std::string> Names() const { return NamesIn(m_folder); }
    // Files a save of v.kvf writes beside it.
    std::size_t TempFiles() const
    {
        std::size_t count = 0;
        for (const std::string& name : Names())
            count += name.rfind(".v.kvf.", 0) == 0 ? 1 : 0;
        return count;
    }
    // A process that saves `text` over the vault `saves` times (0: until it is killed) and
    // exits 0 when every save succeeded.
    pid_t StartSaving(const std::string& text, int saves) const
    {
        // The child runs only the save loop and leaves through _exit, so neither the parent's
        // teardown nor its test output runs inside it.
        const pid_t child = ::fork();
        if (child == 0) {
            bool allSaved = true;
            for (int i = 0; saves == 0 || i < saves; ++i)
                allSaved = SaveDatabase(m_vault, "pw", text) && allSaved;
            ::_exit(allSaved ? 0 : 1);
        }
        return child;
    }

    std::string m_vault;
};

TEST_F(VaultSweepTest, TheSaveAfterAKilledSaveRemovesWhatItLeft)
{
    ASSERT_TRUE(SaveDatabase(m_vault, "pw", kSmall));
    const std::string large = LargeText(16);
    // Kill a saving process while its file stands beside the vault; the moment is found
    // by watching the folder, so a few tries may be needed.
    bool leftBehind = false;
    // Up to 50 tries. Each one starts a saver that never stops, waits up to 20 s for a temporary
    // file to appear, then kills the saver.
    for (int attempt = 0; attempt < 50 && !leftBehind; ++attempt) {
        const pid_t saver = StartSaving(large, 0);
        ASSERT_GT(saver, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (TempFiles() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ::kill(saver, SIGKILL);
        int status = 0;
        ::waitpid(saver, &status, 0);
        leftBehind = TempFiles() > 0;
    }
    ASSERT_TRUE(leftBehind) << "no save was caught in the middle";
    const std::string vaultBefore = LoadDatabase(m_vault, "pw");
    // The vault itself must hold one of the two whole texts.
    EXPECT_TRUE(vaultBefore == kSmall || vaultBefore == large);

    // The next save sweeps away the file the killed save left, leaving only the vault.
    ASSERT_TRUE(SaveDatabase(m_vault, "pw", kSmall));
    EXPECT_EQ(Names(), std::set<std::string>{"v.kvf"});
    EXPECT_EQ(LoadDatabase(m_vault, "pw"), kSmall);
}

TEST_F(VaultSweepTest, ASaveRunningInAnotherProcessKeepsItsFile)
{
    ASSERT_TRUE(SaveDatabase(m_vault, "pw", kSmall));
    const std::string large = LargeText(8);
    // Until the other process was seen writing while this one swept.
    bool sawItsFile = false;
    // Up to 5 rounds, each with a child doing 5 large saves while this process saves the small
    // text in a loop.
    for (int round = 0; round < 5 && !sawItsFile; ++round) {
        const pid_t saver = StartSaving(large, 5);
        ASSERT_GT(saver, 0);
        // Save, and so sweep, over and over while the other process writes its large files.
        int saves = 0;
        int status = 0;
        // With WNOHANG, waitpid returns 0 for as long as the child is still running.
        while (::waitpid(saver, &status, WNOHANG) == 0) {
            // A temporary file seen between saves shows that the two processes overlapped.
            sawItsFile = sawItsFile || TempFiles() > 0;
            EXPECT_TRUE(SaveDatabase(m_vault, "pw", kSmall));
            ++saves;
        }
        ASSERT_TRUE(WIFEXITED(status));
        // The child exits with 0 only when all its saves succeeded, so a failed save, such as one
        // whose file was swept away, shows up here.
        EXPECT_EQ(WEXITSTATUS(status), 0) << "a save of the other process failed";
        EXPECT_GT(saves, 0);
    }
    EXPECT_TRUE(sawItsFile) << "the two processes never saved at the same time";
    const std::string last = LoadDatabase(m_vault, "pw");
    EXPECT_TRUE(last == kSmall || last == large);
    EXPECT_EQ(Names(), std::set<std::string>{"v.kvf"});
}

TEST_F(VaultSweepTest, OpeningSweepsOnlyUnlockedTempFilesOfThisVault)
{
    ASSERT_TRUE(SaveDatabase(m_vault, "pw", kSmall));
    // Only regular files named .v.kvf. followed by exactly six letters or digits are swept. Wrong
    // lengths, a dash, another vault's name, a missing leading dot, a folder and a link are all
    // kept.
    for (const char* name : {".v.kvf.abc123", ".v.kvf.ZZZZZZ", ".v.kvf.held01", ".v.kvf.abc12", ".v.kvf.abc1234",
                             ".w.kvf.abc123", "v.kvf.abc123", ".v.kvf.abc-12"})
        std::ofstream(m_folder / name) << "x";
    fs::create_directory(m_folder / ".v.kvf.folder");
    fs::create_symlink("v.kvf", m_folder / ".v.kvf.link01");
    // A save still writing holds its file locked.
    const int held = ::open((m_folder / ".v.kvf.held01").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    // Loading the vault runs the sweep.
    EXPECT_EQ(LoadDatabase(m_vault, "pw"), kSmall);
    EXPECT_EQ(Names(),
              (std::set<std::string>{"v.kvf", ".v.kvf.held01", ".v.kvf.abc12", ".v.kvf.abc1234", ".w.kvf.abc123",
                                     "v.kvf.abc123", ".v.kvf.abc-12", ".v.kvf.folder", ".v.kvf.link01"}));
    ::close(held);
    // A missing vault sweeps nothing.
    EXPECT_EQ(LoadDatabase((m_folder / "none.kvf").string(), "pw"), "");
    // held01 is unlocked now but stays, because no sweep has run since the close.
    EXPECT_TRUE(fs::exists(m_folder / ".v.kvf.held01"));
}

TEST(ProcessSafetyTest, AProcessMadeNonDumpableWritesNoCore)
{
    // In a child, so that this test program stays as it was.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool made = MakeProcessNonDumpable();
        rlimit core{};
        ::getrlimit(RLIMIT_CORE, &core);
        // Only a privileged process may raise the hard limit again.
        const rlimit larger{1024, 1024};
        // If setrlimit can raise the hard limit again, the lowered limit does not stick, although
        // for root it may succeed anyway.
        const bool raisable = ::setrlimit(RLIMIT_CORE, &larger) == 0;
        // PR_GET_DUMPABLE reporting 0, with both core limits at zero, means the process writes no
        // core file.
        const bool ok = made && ::prctl(PR_GET_DUMPABLE) == 0 && core.rlim_cur == 0 && core.rlim_max == 0;
        ::_exit(ok ? (raisable && ::geteuid() != 0 ? 2 : 0) : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
