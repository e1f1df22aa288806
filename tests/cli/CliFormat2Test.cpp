/*
 * Checks how the command-line tool handles format-2 vaults: the format create writes, that any
 * altered byte is refused without writing, the messages for a bad header or damaged legacy text,
 * re-keying with passwd, upgrading a legacy vault and naming the weak copies beside it, and
 * refusing key figures above the user's own. Each test runs commands through RunCliWords in a
 * fresh temporary folder and checks exit codes, standard error and file bytes. Format-2 vaults
 * come from WriteSmallVault, which uses one iteration and the least memory so that each open
 * derives quickly; legacy vaults come from testvault::OpenSslCrypt.
 */
#include "cli/CliCommands.h"
#include "cli/CliSupport.h"
#include "cli/CliTerminal.h"
#include "core/RecordList.h"
#include "core/VaultFile.h"
#include "core/VaultFormat2.h"
#include "core/VaultRevision.h"
#include "core/VaultTextEncoding.h"
#include "tests/cli/CliRunner.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OpenSslVault.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The figures in {iterations, memory KiB} order.
constexpr KdfFigures kSmall{1, kMinKdfMemoryKiB};
const std::string kText =
    "<Version>1.1</Version><Entry><Header>Web sites</Header><Description>Bank</Description>"
    "<CreditCard>FALSE</CreditCard><Password>s3cret</Password></Entry>";

// Reads four bytes, lowest first: the bytes 00 00 01 00 give 65536.
std::uint32_t Le32At(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class CliFormat2Test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    std::string Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)).toStdString(); }
    // A format-2 vault with small figures, so that each open derives in milliseconds.
    std::string WriteSmallVault(const std::string& path, const std::string& password = "pw")
    {
        std::unique_ptr<VaultKey> key = NewVaultKey(password, kSmall);
        EXPECT_TRUE(WriteVaultFile(path, password, kText, VaultFormat::Format2, key).IsOk());
        // Returns the bytes written, so a test can alter them and compare against them.
        return ReadFile(path);
    }
    QTemporaryDir m_dir;
};

TEST_F(CliFormat2Test, CreateWritesFormat2UnlessLegacyIsAsked)
{
    const std::string strong = Path("strong.kvf");
    CliRun run = RunCliWords({"create", "--weak-password-ok", strong}, "pw\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string bytes = ReadFile(strong);
    EXPECT_TRUE(IsFormat2File(bytes));
    // Offset 8 holds the iteration count and offset 12 the memory in KiB, as the slow-key test
    // writes them; create gives 3 and 65536.
    EXPECT_EQ(Le32At(bytes, 8), 3u);
    EXPECT_EQ(Le32At(bytes, 12), 65536u);
    // The 32-byte warning belongs to legacy vaults only, as the legacy create below shows.
    EXPECT_FALSE(Has(run.err, "32 bytes"));
    // A new format-2 vault is of the UTF-8 revision, its categories with ids.
    const std::string made = LoadDatabase(strong, "pw");
    EXPECT_EQ(VaultTextEncodingOf(made), VaultTextEncoding::Utf8);
    EXPECT_EQ(BuildRecordList(made).categories.size(), 3u);

    const std::string legacy = Path("legacy.kvf");
    // A 40-character password, of which the legacy format keeps only the first 32.
    run =
        RunCliWords({"create", "--legacy", "--weak-password-ok", legacy}, "0123456789012345678901234567890123456789\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Has(run.err, "only the first 32 bytes of its password")) << run.err;
    // Decrypting with the first 32 characters alone yields the text, which shows that the last 8
    // were dropped.
    EXPECT_EQ(testvault::OpenSslCrypt(ReadFile(legacy), "01234567890123456789012345678901", false).substr(0, 12),
              "<Version>1.1");
}

TEST_F(CliFormat2Test, EveryChangedByteOpensNothingAndWritesNothing)
{
    const std::string vault = Path("v.kvf");
    const std::string good = WriteSmallVault(vault);
    ASSERT_EQ(RunCliWords({"ls", vault}, "pw\n").exitCode, 0);
    // Flips the lowest bit of each byte in turn, header included.
    for (std::size_t at = 0; at < good.size(); ++at) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0x01);
        WriteFile(vault, bad);
        const CliRun run = RunCliWords({"ls", vault}, "pw\n");
        EXPECT_EQ(run.exitCode, kExitWrongPassword) << "byte " << at;
        EXPECT_TRUE(run.out.empty()) << "byte " << at;
        // Below offset 16 only the exit code is checked; from there on the message must say the
        // file was changed.
        if (at >= 16) {
            EXPECT_TRUE(Has(run.err, "wrong password, or the vault file was changed")) << at << ": " << run.err;
        }
        // Re-keying a changed file writes nothing either: one byte of each part of the file.
        if (at == 0 || at == 8 || at == 12 || at == 16 || at == 32 || at == 56 || at + 1 == good.size()) {
            EXPECT_EQ(RunCliWords({"passwd", "--weak-password-ok", vault}, "pw\nnew\nnew\n").exitCode,
                      kExitWrongPassword)
                << at;
        }
        // Neither ls nor passwd wrote: the file still holds the altered bytes.
        EXPECT_EQ(ReadFile(vault), bad) << "byte " << at;
    }
    // The loop leaves the last byte flipped; a wrong password on that file ends with the same
    // code.
    const CliRun wrong = RunCliWords({"ls", vault}, "PW\n");
    EXPECT_EQ(wrong.exitCode, kExitWrongPassword);
}

TEST_F(CliFormat2Test, BadHeaderAndDamagedLegacyTextAreNamed)
{
    const std::string vault = Path("v.kvf");
    std::string bytes = WriteSmallVault(vault);
    // Byte 15 is the top byte of the little-endian memory figure at offset 12.
    bytes[15] = '\x7f';  // memory far beyond 4 GiB
    WriteFile(vault, bytes);
    CliRun run = RunCliWords({"ls", vault}, "pw\n");
    EXPECT_EQ(run.exitCode, kExitWrongPassword);
    EXPECT_TRUE(Has(run.err, "is damaged: its header")) << run.err;

    // A NUL byte in the text with an entry after it; both ls and upgrade must call the vault
    // damaged, not misread it.
    ASSERT_TRUE(SaveDatabase(vault, "pw", kText + std::string(1, '\0') + "<Entry><Header>Lost</Header></Entry>"));
    const std::string cut = ReadFile(vault);
    for (const char* command : {"ls", "upgrade"}) {
        run = RunCliWords({command, vault}, "pw\n");
        EXPECT_EQ(run.exitCode, kExitWrongPassword) << command;
        EXPECT_TRUE(Has(run.err, "is damaged: its text was cut short or altered")) << run.err;
    }
    // A wrong password on the same file gets the not-a-vault message instead of the damaged one.
    run = RunCliWords({"ls", vault}, "wrong\n");
    EXPECT_TRUE(Has(run.err, "wrong password, or " + vault + " is not a Karvola vault")) << run.err;
    // The failed upgrade changed nothing and left no .legacy copy.
    EXPECT_EQ(ReadFile(vault), cut);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(vault + ".legacy")));
}

TEST_F(CliFormat2Test, PasswdKeepsFormat2WithANewSaltAndFiguresNoWeaker)
{
    const std::string vault = Path("v.kvf");
    const std::string before = WriteSmallVault(vault);
    // A wrong old password prints its message and leaves the file byte for byte.
    CliRun run = RunCliWords({"passwd", "--weak-password-ok", vault}, "wrong\nnew\nnew\n");
    EXPECT_TRUE(Has(run.err, "Error, database password incorrect, please try again.")) << run.err;
    EXPECT_EQ(ReadFile(vault), before);

    run = RunCliWords({"passwd", "--weak-password-ok", vault}, "pw\nnew\nnew\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string after = ReadFile(vault);
    EXPECT_TRUE(IsFormat2File(after));
    // Bytes 16 to 31 differ, the new salt the test name asks for.
    EXPECT_NE(after.substr(16, 16), before.substr(16, 16));
    // The small figures were raised to 3 and 65536, so the re-keyed vault is no weaker than a new
    // one.
    EXPECT_EQ(Le32At(after, 8), 3u);
    EXPECT_EQ(Le32At(after, 12), 65536u);
    // The same records in the UTF-8 revision, with the time of the password change.
    const std::string rekeyed = LoadDatabase(vault, "new");
    EXPECT_EQ(VaultTextEncodingOf(rekeyed), VaultTextEncoding::Utf8);
    EXPECT_FALSE(PasswordChangedOf(rekeyed).empty());
    // The records equal those of kText converted to the UTF-8 revision.
    EXPECT_EQ(BuildRecordList(rekeyed).records, BuildRecordList(ConvertVaultTextToUtf8Revision(kText)).records);
    EXPECT_EQ(RunCliWords({"ls", vault}, "pw\n").exitCode, kExitWrongPassword);
}

TEST_F(CliFormat2Test, UpgradeDeletesTheWeakCopyOnceTheStrongVaultReadsUnlessKept)
{
    // Separate file names keep the two runs' .legacy copies apart.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "--keep-legacy" : "default");
        const std::string vault = Path(keep ? "kept.kvf" : "v.kvf");
        WriteFile(vault, testvault::OpenSslCrypt(kText, "pw", true));
        const std::string legacy = ReadFile(vault);

        // A wrong password leaves the legacy vault as it was.
        CliRun run = RunCliWords({"upgrade", vault}, "wrong\n");
        EXPECT_EQ(run.exitCode, kExitWrongPassword);
        EXPECT_EQ(ReadFile(vault), legacy);

        std::vector<std::string> arguments = {"upgrade", vault};
        // The flag goes before the path.
        if (keep)
            arguments.insert(arguments.begin() + 1, "--keep-legacy");
        run = RunCliWords(arguments, "pw\n");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(Has(run.err, "Older programs can no longer open")) << run.err;
        if (keep) {
            EXPECT_EQ(ReadFile(vault + ".legacy"), legacy);
            EXPECT_TRUE(Has(run.err, "It is as weak as before")) << run.err;
        } else {
            EXPECT_FALSE(std::filesystem::exists(vault + ".legacy"));
            EXPECT_TRUE(Has(run.err, "The legacy copy was deleted")) << run.err;
        }
        EXPECT_TRUE(IsFormat2File(ReadFile(vault)));
        run = RunCliWords({"ls", vault}, "pw\n");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "Web sites\n  Bank\n");

        const std::string strong = ReadFile(vault);
        // A second upgrade finds format 2 and leaves the bytes alone.
        run = RunCliWords({"upgrade", vault}, "pw\n");
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(Has(run.err, "already uses the strong format")) << run.err;
        EXPECT_EQ(ReadFile(vault), strong);
    }
}

// Older weak copies of the vault beside it are named: an earlier upgrade's copy and a legacy
// backup of it; a backup of another vault is not.
TEST_F(CliFormat2Test, UpgradeNamesOlderWeakCopiesBesideTheVault)
{
    const std::string vault = Path("v.kvf");
    WriteFile(vault, testvault::OpenSslCrypt(kText, "pw", true));
    // A copy an earlier upgrade would leave; the backup below names this vault in OriginalPath,
    // the other file a different one.
    const std::string earlier = vault + ".legacy";
    WriteFile(earlier, ReadFile(vault));
    const std::string backup = Path("Karvola backup 01-12-2026.kvf");
    WriteFile(backup, testvault::OpenSslCrypt(kText + "<OriginalPath>" + vault + "</OriginalPath>", "pw", true));
    const std::string other = Path("other.kvf");
    WriteFile(other, testvault::OpenSslCrypt(kText + "<OriginalPath>/else.kvf</OriginalPath>", "pw", true));

    const CliRun run = RunCliWords({"upgrade", vault}, "pw\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Has(run.err, "Warning: " + backup + " is an older copy")) << run.err;
    EXPECT_TRUE(Has(run.err, "Warning: " + earlier + " is an older copy")) << run.err;
    EXPECT_FALSE(Has(run.err, other)) << run.err;
    // The older copies are only named in warnings: none is renamed or deleted.
    EXPECT_FALSE(std::filesystem::exists(vault + ".legacy-2"));
    EXPECT_TRUE(std::filesystem::exists(earlier));
    EXPECT_TRUE(std::filesystem::exists(backup));
}

// A header asking for more than this user's settings give a key is refused before a password
// is read or any work done, unless --allow-slow-key is given.
TEST_F(CliFormat2Test, KeyFiguresAboveTheUsersOwnAreRefusedUnlessAllowed)
{
    struct Case {
        const char* name;
        std::uint32_t iterations;
        std::uint32_t memoryKiB;
    };
    // Deriving either would take minutes (4 GiB, the machine's memory): a command that derived
    // before refusing would not end.
    for (const Case& c : {Case{"4 GiB", 1, kMaxKdfMemoryKiB}, Case{"100 iterations", kMaxKdfIterations, 1u << 20}}) {
        const std::string vault = Path("slow.kvf");
        std::string bytes = WriteSmallVault(vault);
        // Overwrites the iteration figure at offset 8 and the memory figure at 12, lowest byte
        // first.
        for (std::size_t i = 0; i < 4; ++i) {
            bytes[8 + i] = static_cast<char>(c.iterations >> (8 * i));
            bytes[12 + i] = static_cast<char>(c.memoryKiB >> (8 * i));
        }
        WriteFile(vault, bytes);
        for (const std::vector<std::string>& words : {std::vector<std::string>{"ls", vault},
                                                      {"show", vault, "Bank"},
                                                      {"export", vault, "--format", "csv"},
                                                      {"passwd", vault}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + words[0]);
            // No password is given: one that was asked for would fail differently.
            const CliRun run = RunCliWords(words, "");
            EXPECT_EQ(run.exitCode, 3);
            EXPECT_TRUE(Has(run.err, "--allow-slow-key")) << run.err;
            EXPECT_TRUE(Has(run.err, "more than this computer's settings use")) << run.err;
            EXPECT_TRUE(run.out.empty());
            EXPECT_EQ(ReadFile(vault), bytes);
        }
    }

    // Figures one iteration above the defaults: refused, then read when allowed.
    std::unique_ptr<VaultKey> key = NewVaultKey("pw", {kDefaultKdfFigures.iterations + 1, kMinKdfMemoryKiB});
    ASSERT_TRUE(key);
    const std::string above = Path("above.kvf");
    ASSERT_TRUE(WriteVaultFile(above, "pw", kText, VaultFormat::Format2, key).IsOk());
    // A single iteration above the defaults is already refused with exit 3.
    EXPECT_EQ(RunCliWords({"ls", above}, "pw\n").exitCode, 3);
    CliRun run = RunCliWords({"ls", "--allow-slow-key", above}, "pw\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Web sites\n  Bank\n");
    // The user's own figures need nothing.
    WriteSmallVault(above);
    run = RunCliWords({"ls", above}, "pw\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

}  // namespace
