#include "core/VaultFile.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/OpenSslVault.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::FileSizeLimit;
using testvault::Key32;

namespace {

const std::string kVaultText =
    "<Version>1.1</Version><Entry><Header>Web sites</Header></Entry>"
    "<Entry><Header>Web sites</Header><Description>Mail</Description><CreditCard>FALSE</CreditCard>"
    "<UserID>anna</UserID><Password>s3cret!</Password><URL>https://mail.example.org</URL>"
    "<Notes>line one\r\nline two</Notes><Expires></Expires><LockDownBrowser>FALSE</LockDownBrowser>"
    "<PasswordOld></PasswordOld></Entry>";

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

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

class VaultFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "karvola-vault-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    fs::path Path(const std::string& name) const { return m_folder / name; }

    fs::path m_folder;
};

TEST_F(VaultFileTest, SavedTextLoadsBackWithTheSamePassword)
{
    std::string allBytes;
    for (int c = 1; c < 256; ++c)
        allBytes += static_cast<char>(c);
    const std::string texts[] = {"x", std::string(15, 'a'), std::string(16, 'b'), std::string(17, 'c'),
                                 kVaultText, allBytes, std::string(300000, 'z') + kVaultText};
    for (const std::string& text : texts) {
        SCOPED_TRACE("length " + std::to_string(text.size()));
        ASSERT_TRUE(SaveDatabase(Path("v.kvf"), "pw", text));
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
    for (const Case& c : {Case{0, 0}, Case{1, 16}, Case{15, 16}, Case{16, 32}, Case{17, 32}, Case{32, 48}}) {
        SCOPED_TRACE(c.textLength);
        ASSERT_TRUE(SaveDatabase(Path("v.kvf"), "pw", std::string(c.textLength, 'q')));
        EXPECT_EQ(fs::file_size(Path("v.kvf")), c.fileSize);
        EXPECT_EQ(LoadDatabase(Path("v.kvf"), "pw"), std::string(c.textLength, 'q'));
    }
}

TEST_F(VaultFileTest, TextEndsAtItsFirstZeroByte)
{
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
    for (const std::size_t cut : {std::size_t{16}, std::size_t{32}, cipherText.size() - 16}) {
        WriteFile(Path("cut.kvf"), cipherText.substr(0, cut));
        EXPECT_EQ(LoadDatabase(Path("cut.kvf"), "pw"), "") << cut;
    }
}

TEST_F(VaultFileTest, WrongPasswordOnASingleBlockGivesNothing)
{
    ASSERT_TRUE(SaveDatabase(Path("v.kvf"), "right", "<Version>1.1"));
    ASSERT_EQ(fs::file_size(Path("v.kvf")), 16u);
    EXPECT_EQ(LoadDatabase(Path("v.kvf"), "wrong"), "");
}

TEST_F(VaultFileTest, OnlyTheFirst32PasswordBytesCount)
{
    const std::string longPassword = "0123456789abcdefghijklmnopqrstuvWXYZ!@#$";
    ASSERT_EQ(longPassword.size(), 40u);
    ASSERT_TRUE(SaveDatabase(Path("v.kvf"), longPassword, kVaultText));
    EXPECT_EQ(LoadDatabase(Path("v.kvf"), longPassword.substr(0, 32)), kVaultText);
    EXPECT_EQ(LoadDatabase(Path("v.kvf"), longPassword.substr(0, 32) + "something else"), kVaultText);
    EXPECT_NE(LoadDatabase(Path("v.kvf"), longPassword.substr(0, 31)), kVaultText);

    const std::string huge(100000, 'p');
    ASSERT_TRUE(SaveDatabase(Path("w.kvf"), huge, kVaultText));
    EXPECT_EQ(LoadDatabase(Path("w.kvf"), std::string(32, 'p')), kVaultText);
    // The empty password is a key of 32 zero bytes.
    ASSERT_TRUE(SaveDatabase(Path("e.kvf"), "", kVaultText));
    EXPECT_EQ(LoadDatabase(Path("e.kvf"), std::string(32, '\0')), kVaultText);
}

TEST_F(VaultFileTest, SaveIntoAMissingFolderFailsAndCreatesNothing)
{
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
        const FileSizeLimit diskFull(1024);
        ASSERT_TRUE(diskFull.Active());
        saved = SaveDatabase(Path("v.kvf"), "pw", std::string(5000, 'n'));
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(Path("v.kvf")), before);
    EXPECT_EQ(NamesIn(m_folder), std::set<std::string>{"v.kvf"});
}

TEST_F(VaultFileTest, SaveOverSomethingThatIsNoFileFails)
{
    // A folder where the vault should be.
    fs::create_directory(Path("folder.kvf"));
    WriteFile(Path("folder.kvf/inside"), "keep");
    EXPECT_FALSE(SaveDatabase(Path("folder.kvf"), "pw", kVaultText));
    EXPECT_EQ(ReadFile(Path("folder.kvf/inside")), "keep");

    // A regular file where the vault's folder should be.
    WriteFile(Path("plain"), "keep too");
    EXPECT_FALSE(SaveDatabase(Path("plain/v.kvf"), "pw", kVaultText));
    EXPECT_EQ(ReadFile(Path("plain")), "keep too");

    // Links that lead round in a circle.
    fs::create_symlink("loop-b", Path("loop-a"));
    fs::create_symlink("loop-a", Path("loop-b"));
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
    fs::create_symlink("../real/v.kvf", Path("links/v.kvf"));
    // A link to a link, and one whose target does not exist yet.
    fs::create_symlink(Path("links/v.kvf"), Path("links/twice.kvf"));
    fs::create_symlink("../real/new.kvf", Path("links/dangling.kvf"));

    ASSERT_TRUE(SaveDatabase(Path("links/twice.kvf"), "pw", kVaultText));
    ASSERT_TRUE(SaveDatabase(Path("links/dangling.kvf"), "pw", "fresh"));

    EXPECT_TRUE(fs::is_symlink(Path("links/v.kvf")));
    EXPECT_TRUE(fs::is_symlink(Path("links/twice.kvf")));
    EXPECT_TRUE(fs::is_symlink(Path("links/dangling.kvf")));
    EXPECT_EQ(LoadDatabase(Path("real/v.kvf"), "pw"), kVaultText);
    EXPECT_EQ(ModeOf(Path("real/v.kvf")), 0640u);
    EXPECT_EQ(LoadDatabase(Path("real/new.kvf"), "pw"), "fresh");
    EXPECT_EQ(NamesIn(Path("real")), (std::set<std::string>{"v.kvf", "new.kvf"}));
    EXPECT_EQ(NamesIn(Path("links")), (std::set<std::string>{"v.kvf", "twice.kvf", "dangling.kvf"}));
}

TEST_F(VaultFileTest, ReadsWhatOpenSSLWritesAndTheOtherWayRound)
{
    for (const std::string password : {"", "pw", "exactly-thirty-two-bytes-long!!!", "a password much longer than 32 bytes"}) {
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
    if (std::system("command -v openssl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no openssl command";
    const std::string password = "command line";
    WriteFile(Path("plain.txt"), kVaultText);
    const std::string options =
        " -aes-256-cbc -nosalt -K " + HexOf(Key32(password)) + " -iv " + std::string(32, '0');

    const std::string encrypt = "openssl enc" + options + " -in " + Path("plain.txt").string() +
                                " -out " + Path("cli.kvf").string();
    ASSERT_EQ(std::system(encrypt.c_str()), 0);
    EXPECT_EQ(LoadDatabase(Path("cli.kvf"), password), kVaultText);

    ASSERT_TRUE(SaveDatabase(Path("ours.kvf"), password, kVaultText));
    const std::string decrypt = "openssl enc -d" + options + " -in " + Path("ours.kvf").string() +
                                " -out " + Path("back.txt").string();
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
    const Case cases[] = {
        {Path("file"), true, false},
        {Path("folder"), true, true},
        {Path("folder") / "", true, true},
        {Path("missing"), false, false},
        {Path("dangling"), false, false},
        {"", false, false},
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
    EXPECT_TRUE(CreateFolderPath("/"));
    EXPECT_EQ(NamesIn(m_folder), std::set<std::string>{"a"});
}

TEST_F(VaultFileTest, CreateFolderPathFailsOnAFileInTheWay)
{
    WriteFile(Path("file"), "x");
    EXPECT_FALSE(CreateFolderPath(Path("file/sub")));
    EXPECT_FALSE(CreateFolderPath(Path("file")));
    EXPECT_EQ(ReadFile(Path("file")), "x");
    EXPECT_FALSE(CreateFolderPath(""));
}

TEST_F(VaultFileTest, CreateFolderPathKeepsTheLevelsMadeBeforeAFailure)
{
    // The second level has a name longer than any file system allows.
    EXPECT_FALSE(CreateFolderPath(Path("made/" + std::string(300, 'n'))));
    EXPECT_TRUE(FolderExists(Path("made")));
}

TEST(VaultFileBytesTest, EncryptAndDecryptWithoutFiles)
{
    const std::optional<std::string> cipherText = EncryptVault(kVaultText, "pw");
    ASSERT_TRUE(cipherText.has_value());
    EXPECT_EQ(cipherText->size(), 16 * (kVaultText.size() / 16 + 1));
    EXPECT_EQ(DecryptVault(*cipherText, "pw"), kVaultText);
    EXPECT_EQ(EncryptVault("", "pw"), std::string());
    EXPECT_EQ(DecryptVault("", "pw"), "");
}

}  // namespace
