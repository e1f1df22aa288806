/*
 * Exercises the format-2 vault file end to end: a 56-byte header (8-byte magic, iterations and
 * memory as little-endian 32-bit figures, 16-byte salt, 24-byte nonce), then ciphertext as long as
 * the text, then a 16-byte tag. WriteVaultFile produces it and ReadVaultFile checks it. The tests
 * show that a kept VaultKey is reused only while the header names its salt and figures. Any
 * changed, cut or grown file yields no text and is left as it was, and out-of-range figures are
 * refused before any key is derived. They also cover how legacy files are read, saved and upgraded
 * beside a backup, and that files match libsodium's XChaCha20-Poly1305 in both directions. The
 * settings tests install a MemorySettings backend with SetSettingsBackend and set it back to
 * nullptr at the end.
 */
#include "core/SettingsTable.h"
#include "core/VaultFile.h"
#include "core/VaultFormat2.h"
#include "core/VaultRecordReader.h"
#include "core/VaultRevision.h"
#include "core/VaultSession.h"
#include "core/VaultText.h"
#include "core/VaultTextEncoding.h"

#include "tests/support/FileBytes.h"
#include "tests/support/MemorySettings.h"
#include "tests/support/OpenSslVault.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The smallest figures a header may name: tests derive keys in milliseconds with them.
constexpr KdfFigures kSmall{1, kMinKdfMemoryKiB};

// One entry whose password holds a single non-ASCII byte, so the upgrade test can see it turn into
// a two-byte UTF-8 sequence; the word Online is later searched for in the written file.
const std::string kText =
    "<Version>1.1</Version><Entry><Header>Bank</Header><Description>Online</Description>"
    "<CreditCard>FALSE</CreditCard><UserID>me</UserID><Password>p\xE4ss</Password>"
    "<URL>https://bank.example</URL></Entry>";

// Reads four bytes from `at` as a little-endian value, the order the header stores its figures in:
// bytes 00 20 00 00 give 0x2000, that is 8192. The caller must ensure at + 4 <= bytes.size().
std::uint32_t Le32At(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// Takes the bytes by value and returns the changed copy, so tests can build a bad file from a good
// one while keeping the good one intact.
std::string WithLe32At(std::string bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// Each test works in its own temporary folder; SetUp stops the test when the folder could not be
// made, so Path never names a file in a missing directory.
class VaultFormat2Test : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_temp.Made()); }
    std::string Path(const std::string& name) const { return (m_folder / name).string(); }

    // Writes kText as a format-2 vault with small figures; gives its bytes.
    std::string WriteSmallVault(const std::string& path, const std::string& password = "pw")
    {
        std::unique_ptr<VaultKey> key = NewVaultKey(password, kSmall);
        // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
        // returning void.
        EXPECT_TRUE(key);
        EXPECT_TRUE(WriteVaultFile(path, password, kText, VaultFormat::Format2, key).IsOk());
        return ReadFile(path);
    }

    TempFolder m_temp{"karvola-format2"};
    // Binds to m_temp's path, so m_temp must stay declared above this member and thus be
    // constructed first.
    const fs::path& m_folder = m_temp.Path();
};

TEST_F(VaultFormat2Test, WritesTheDocumentedLayoutAndReadsItBack)
{
    std::unique_ptr<VaultKey> key = NewVaultKey("pw", kSmall);
    ASSERT_TRUE(key);
    ASSERT_TRUE(WriteVaultFile(Path("v.kvf"), "pw", kText, VaultFormat::Format2, key).IsOk());
    const std::string first = ReadFile(Path("v.kvf"));
    // 56 header bytes, a ciphertext exactly as long as kText because the stream cipher adds no
    // padding, and the 16-byte tag.
    ASSERT_EQ(first.size(), 56 + kText.size() + 16);
    EXPECT_EQ(first.substr(0, 8), std::string("KARVOLA\x02", 8));
    // Iterations at offset 8 and memory at offset 12 are kSmall's figures; the memory figure reads
    // as 8192 KiB.
    EXPECT_EQ(Le32At(first, 8), 1u);
    EXPECT_EQ(Le32At(first, 12), 8192u);
    // Bytes 16 to 31 are the key's own salt, which a later read needs to derive the same key.
    EXPECT_EQ(first.substr(16, 16), std::string(key->Salt().begin(), key->Salt().end()));
    // A word from the plaintext must not appear anywhere in the file.
    EXPECT_EQ(first.find("Online"), std::string::npos);

    // A second save keeps salt and figures and draws a new nonce.
    ASSERT_TRUE(WriteVaultFile(Path("v.kvf"), "pw", kText, VaultFormat::Format2, key).IsOk());
    const std::string second = ReadFile(Path("v.kvf"));
    // Magic, figures and salt, the first 32 bytes, survive a second save with the same key, while
    // the 24-byte nonce at 32 changes.
    EXPECT_EQ(second.substr(0, 32), first.substr(0, 32));
    EXPECT_NE(second.substr(32, 24), first.substr(32, 24));

    std::unique_ptr<VaultKey> none;
    std::string text;
    const VaultRead read = ReadVaultFile(Path("v.kvf"), "pw", text, none);
    EXPECT_EQ(read.result, VaultReadResult::Read);
    EXPECT_EQ(read.format, VaultFormat::Format2);
    EXPECT_EQ(text, kText);
    // An empty key pointer makes the read derive a key and hand it back; Fits confirms it matches
    // the header's salt and figures.
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->Fits(key->Salt(), kSmall));
    // The legacy entry points read format 2 too.
    EXPECT_EQ(LoadDatabase(Path("v.kvf"), "pw"), kText);
    // The legacy entry point reports a wrong password as an empty string.
    EXPECT_EQ(LoadDatabase(Path("v.kvf"), "PW"), "");
    // The written vault is readable and writable by its owner only.
    EXPECT_TRUE(fs::status(Path("v.kvf")).permissions() == (fs::perms::owner_read | fs::perms::owner_write));
}

TEST_F(VaultFormat2Test, AKeptKeyServesWhileTheHeaderNamesItsSalt)
{
    WriteSmallVault(Path("v.kvf"));
    std::unique_ptr<VaultKey> key;
    std::string text;
    ASSERT_TRUE(ReadVaultFile(Path("v.kvf"), "pw", text, key).IsRead());
    // The raw pointer is kept only to compare identity later; the unique_ptr still owns the key.
    const VaultKey* kept = key.get();
    ASSERT_TRUE(
        WriteVaultFile(Path("v.kvf"), "pw", kText + "<Entry><Header>New</Header></Entry>", VaultFormat::Format2, key)
            .IsOk());
    ASSERT_TRUE(ReadVaultFile(Path("v.kvf"), "pw", text, key).IsRead());
    EXPECT_EQ(key.get(), kept) << "the same key served the save and the re-read";
    EXPECT_EQ(text, kText + "<Entry><Header>New</Header></Entry>");

    // Re-keyed elsewhere under the same password: a new salt, so a new key.
    WriteSmallVault(Path("v.kvf"));
    ASSERT_TRUE(ReadVaultFile(Path("v.kvf"), "pw", text, key).IsRead());
    EXPECT_NE(key.get(), kept);
    EXPECT_EQ(text, kText);
}

TEST_F(VaultFormat2Test, EveryChangedByteOpensNothing)
{
    const std::string good = WriteSmallVault(Path("v.kvf"));
    std::unique_ptr<VaultKey> key;
    std::string text;
    ASSERT_TRUE(ReadVaultFile(Path("v.kvf"), "pw", text, key).IsRead());
    for (std::size_t at = 0; at < good.size(); ++at) {
        std::string bad = good;
        // Flipping the low bit of one byte per pass tries every position in the file once.
        bad[at] = static_cast<char>(bad[at] ^ 0x01);
        WriteFile(Path("v.kvf"), bad);
        const VaultRead read = ReadVaultFile(Path("v.kvf"), "pw", text, key);
        EXPECT_FALSE(read.IsRead()) << "byte " << at;
        EXPECT_TRUE(text.empty()) << "byte " << at;
        // A failed read must leave the file byte for byte as it was.
        EXPECT_EQ(ReadFile(Path("v.kvf")), bad) << "byte " << at;
        // A changed magic makes it legacy, changed figures may be refused; salt, nonce, text
        // and tag all fail the tag.
        if (at >= 16) {
            // From the salt onward a changed byte gives exactly the result a wrong password gives.
            EXPECT_EQ(read.result, VaultReadResult::WrongPassword) << "byte " << at;
        }
    }
    // Cut at any length, or grown by a byte.
    for (std::size_t length = 0; length < good.size(); ++length) {
        // Length 0 is an empty file; every shorter length lacks at least the tag's last byte.
        WriteFile(Path("v.kvf"), good.substr(0, length));
        EXPECT_FALSE(ReadVaultFile(Path("v.kvf"), "pw", text, key).IsRead()) << length;
    }
    // One trailing byte moves where the tag is taken from, so the tag no longer checks.
    WriteFile(Path("v.kvf"), good + "x");
    EXPECT_FALSE(ReadVaultFile(Path("v.kvf"), "pw", text, key).IsRead());
}

TEST_F(VaultFormat2Test, WrongPasswordIsTheSameAsAChangedByte)
{
    WriteSmallVault(Path("v.kvf"));
    std::unique_ptr<VaultKey> key;
    std::string text;
    const VaultRead read = ReadVaultFile(Path("v.kvf"), "wrong", text, key);
    EXPECT_EQ(read.result, VaultReadResult::WrongPassword);
    EXPECT_EQ(read.format, VaultFormat::Format2);
    EXPECT_TRUE(text.empty());
}

TEST_F(VaultFormat2Test, ZeroOrAbsurdFiguresAreRefusedBeforeAnyDerivation)
{
    const std::string good = WriteSmallVault(Path("v.kvf"));
    struct Case {
        const char* name;
        std::uint32_t iterations;
        std::uint32_t memoryKiB;
    };
    // A derivation over 4 GiB and more would take the machine's memory: reaching one fails the
    // test by its size alone.
    for (const Case& c :
         {Case{"no iterations", 0, 8192}, Case{"101 iterations", 101, 8192}, Case{"all iterations", 0xFFFFFFFF, 8192},
          Case{"too little memory", 1, 8191}, Case{"no memory", 1, 0}, Case{"just over 4 GiB", 1, kMaxKdfMemoryKiB + 1},
          Case{"all memory", 1, 0xFFFFFFFF}}) {
        SCOPED_TRACE(c.name);
        // Overwrites only iterations at offset 8 and memory at offset 12 of a valid file, so the
        // refusal comes from the figures alone.
        WriteFile(Path("v.kvf"), WithLe32At(WithLe32At(good, 8, c.iterations), 12, c.memoryKiB));
        std::unique_ptr<VaultKey> key;
        std::string text;
        const VaultRead read = ReadVaultFile(Path("v.kvf"), "pw", text, key);
        EXPECT_EQ(read.result, VaultReadResult::BadHeader);
        // No key is handed back, which shows the read stopped before any derivation.
        EXPECT_FALSE(key);
    }
    // The bounds themselves pass: 8192 KiB is accepted where 8191 was refused, and the maxima are
    // accepted where one KiB more was refused.
    EXPECT_TRUE(KdfFiguresAcceptable({kMaxKdfIterations, kMaxKdfMemoryKiB}));
    EXPECT_TRUE(KdfFiguresAcceptable({1, 8192}));
    // A magic with no room for a header and a tag.
    std::unique_ptr<VaultKey> key;
    std::string text;
    // 71 bytes, one short of the 72 that a header, an empty ciphertext and a tag need, so it is
    // refused as a bad header rather than decrypted.
    WriteFile(Path("v.kvf"), good.substr(0, 56 + 15));
    EXPECT_EQ(ReadVaultFile(Path("v.kvf"), "pw", text, key).result, VaultReadResult::BadHeader);
}

TEST_F(VaultFormat2Test, LegacyTextCutAtAZeroByteIsDamagedAndAWrongPasswordStaysWrong)
{
    // A zero byte inside the legacy plaintext; the read must report damage instead of handing back
    // only the text before the zero.
    const std::string cut = kText + std::string(1, '\0') + "<Entry><Header>Lost</Header></Entry>";
    ASSERT_TRUE(SaveDatabase(Path("v.kvf"), "pw", cut));
    const std::string bytes = ReadFile(Path("v.kvf"));
    std::unique_ptr<VaultKey> key;
    std::string text;
    VaultRead read = ReadVaultFile(Path("v.kvf"), "pw", text, key);
    EXPECT_EQ(read.result, VaultReadResult::Damaged);
    EXPECT_EQ(read.format, VaultFormat::Legacy);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(ReadFile(Path("v.kvf")), bytes);

    // A wrong password whose last block happens to pad correctly decrypts to noise, zero bytes
    // and all: that is a wrong password, not damage.
    ASSERT_TRUE(SaveDatabase(Path("w.kvf"), "pw", kText));
    const std::string cipherText = ReadFile(Path("w.kvf"));
    int found = 0;
    // Tries up to 20000 made-up passwords and keeps the first three for which the OpenSSL helper
    // reports a successful decryption of the legacy file.
    for (int n = 0; n < 20000 && found < 3; ++n) {
        const std::string password = "wrong" + std::to_string(n);
        if (!testvault::OpenSslCipher(false, password, cipherText, true))
            continue;
        ++found;
        read = ReadVaultFile(Path("w.kvf"), password, text, key);
        EXPECT_EQ(read.result, VaultReadResult::WrongPassword) << password;
    }
    // Fails when fewer than three such passwords turn up within the limit.
    EXPECT_EQ(found, 3);

    ASSERT_TRUE(SaveDatabase(Path("ok.kvf"), "pw", kText));
    read = ReadVaultFile(Path("ok.kvf"), "pw", text, key);
    EXPECT_EQ(read.result, VaultReadResult::Read);
    EXPECT_EQ(read.format, VaultFormat::Legacy);
    EXPECT_EQ(text, kText);
    // A legacy read hands back no key; only format 2 has a key to keep.
    EXPECT_FALSE(key);
}

TEST_F(VaultFormat2Test, SessionSavesInTheFormatItRead)
{
    ASSERT_TRUE(SaveDatabase(Path("legacy.kvf"), "pw", kText));
    WriteSmallVault(Path("strong.kvf"));
    const std::string strongBefore = ReadFile(Path("strong.kvf"));
    // The same session steps run on a legacy file and a format-2 file; each must be saved back in
    // its own format.
    for (const char* name : {"legacy.kvf", "strong.kvf"}) {
        SCOPED_TRACE(name);
        VaultSession session;
        session.SetVault(Path(name), "pw");
        std::string text;
        ASSERT_TRUE(session.ReadOpenVault(text).IsRead());
        ASSERT_TRUE(session.WriteOpenVault(text + "<Entry><Header>X</Header></Entry>").IsOk());
        const std::string after = ReadFile(Path(name));
        EXPECT_EQ(LoadDatabase(Path(name), "pw"), kText + "<Entry><Header>X</Header></Entry>");
        if (std::string(name) == "legacy.kvf") {
            EXPECT_EQ(session.m_vaultFormat, VaultFormat::Legacy);
            EXPECT_EQ(testvault::OpenSslCipher(false, "pw", after, true), kText + "<Entry><Header>X</Header></Entry>");
        } else {
            EXPECT_EQ(session.m_vaultFormat, VaultFormat::Format2);
            // The save reused the session's key, so magic, figures and salt are unchanged.
            EXPECT_EQ(after.substr(0, 32), strongBefore.substr(0, 32)) << "same salt and figures";
            ASSERT_TRUE(session.m_pVaultKey);
            // Forgetting the password drops the kept key too.
            session.ForgetVaultPassword();
            EXPECT_FALSE(session.m_pVaultKey);
        }
    }
}

TEST_F(VaultFormat2Test, UpgradeKeepsTheLegacyFileBesideAndWritesFormat2)
{
    ASSERT_TRUE(SaveDatabase(Path("v.kvf"), "pw", kText));
    const std::string legacy = ReadFile(Path("v.kvf"));
    // A file already holding the first backup name makes the upgrade choose v.kvf.legacy-2 and
    // leave this one alone.
    WriteFile(Path("v.kvf.legacy"), "someone else's file");

    std::unique_ptr<VaultKey> key;
    // A wrong password stops the upgrade at the read, before any backup is written or the vault is
    // rewritten.
    VaultUpgrade upgrade = UpgradeVaultFile(Path("v.kvf"), "wrong", key);
    EXPECT_EQ(upgrade.outcome, UpgradeOutcome::ReadFailed);
    EXPECT_EQ(upgrade.read.result, VaultReadResult::WrongPassword);
    EXPECT_EQ(ReadFile(Path("v.kvf")), legacy);
    EXPECT_FALSE(fs::exists(Path("v.kvf.legacy-2")));

    upgrade = UpgradeVaultFile(Path("v.kvf"), "pw", key);
    ASSERT_EQ(upgrade.outcome, UpgradeOutcome::Upgraded);
    EXPECT_EQ(upgrade.backupPath, Path("v.kvf.legacy-2"));
    EXPECT_EQ(ReadFile(Path("v.kvf.legacy-2")), legacy);
    EXPECT_EQ(ReadFile(Path("v.kvf.legacy")), "someone else's file");
    EXPECT_TRUE(fs::status(Path("v.kvf.legacy-2")).permissions() == (fs::perms::owner_read | fs::perms::owner_write));
    const std::string strong = ReadFile(Path("v.kvf"));
    EXPECT_TRUE(IsFormat2File(strong));
    // The upgraded vault uses the default figures, not the small ones the legacy test data was
    // made with.
    EXPECT_EQ(Le32At(strong, 8), kDefaultKdfFigures.iterations);
    EXPECT_EQ(Le32At(strong, 12), kDefaultKdfFigures.memoryKiB);
    ASSERT_TRUE(key);
    std::string text;
    const VaultKey* kept = key.get();
    ASSERT_TRUE(ReadVaultFile(Path("v.kvf"), "pw", text, key).IsRead());
    EXPECT_EQ(key.get(), kept);
    // The strengthened vault holds the UTF-8 revision of the same records.
    EXPECT_EQ(VaultTextEncodingOf(text), VaultTextEncoding::Utf8);
    // The first record gained an identity whose id is 32 characters long.
    EXPECT_EQ(ReadRecordIdentity(SplitRecords(text).at(0)).id.size(), 32u);
    // The legacy byte E4 is now the UTF-8 pair C3 A4.
    EXPECT_EQ(GetTagValue(text, Tag::Password), "p\xC3\xA4ss");
    EXPECT_EQ(GetTagValue(text, Tag::URL), "https://bank.example");

    // An upgrade of a format-2 file does nothing and leaves its bytes unchanged.
    EXPECT_EQ(UpgradeVaultFile(Path("v.kvf"), "pw", key).outcome, UpgradeOutcome::AlreadyStrong);
    EXPECT_EQ(ReadFile(Path("v.kvf")), strong);

    // A damaged legacy vault is not upgraded: that would seal the loss.
    ASSERT_TRUE(SaveDatabase(Path("cut.kvf"), "pw", kText + std::string(1, '\0') + "rest"));
    EXPECT_EQ(UpgradeVaultFile(Path("cut.kvf"), "pw", key).read.result, VaultReadResult::Damaged);
    // A damaged read writes no backup either.
    EXPECT_FALSE(fs::exists(Path("cut.kvf.legacy")));
}

// The program's own XChaCha20-Poly1305, made a piece at a time, is libsodium's AEAD byte for
// byte: each reads what the other wrote, for texts that end anywhere in a block.
TEST_F(VaultFormat2Test, FilesAreLibsodiumsAeadBothWays)
{
    std::unique_ptr<VaultKey> key = NewVaultKey("pw", kSmall);
    ASSERT_TRUE(key);
    // Lengths on either side of the 16-byte tag block and the 64-byte cipher block, plus one
    // spanning many blocks, each appended to kText.
    for (const std::size_t length : {0u, 1u, 15u, 16u, 17u, 63u, 64u, 65u, 1000u, 70000u}) {
        SCOPED_TRACE(length);
        const std::string plain = kText + std::string(length, 'z');
        const std::optional<std::string> sealed = SealFormat2(plain, *key);
        ASSERT_TRUE(sealed);
        auto* bytes = reinterpret_cast<const unsigned char*>(sealed->data());
        std::string opened(plain.size(), '\0');
        // Ciphertext and tag start at offset 56, the whole 56-byte header is the associated data,
        // and the nonce is at offset 32.
        ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(opened.data()), nullptr,
                                                             nullptr, bytes + 56, sealed->size() - 56, bytes, 56,
                                                             bytes + 32, key->Bytes()),
                  0);
        EXPECT_EQ(opened, plain);

        // libsodium's file, read whole and a piece at a time.
        std::string file = sealed->substr(0, 56) + std::string(plain.size() + 16, '\0');
        auto* out = reinterpret_cast<unsigned char*>(file.data());
        crypto_aead_xchacha20poly1305_ietf_encrypt(out + 56, nullptr,
                                                   reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                                                   out, 56, nullptr, out + 32, key->Bytes());
        WriteFile(Path("v.kvf"), file);
        std::string text;
        EXPECT_TRUE(ReadVaultFile(Path("v.kvf"), "pw", text, key).IsRead());
        EXPECT_EQ(text, plain);
        VaultRecords records;
        // The record reader must yield the same records SplitRecords gives for the plaintext.
        EXPECT_TRUE(ReadVaultFileRecords(Path("v.kvf"), "pw", records, key, {}, 100).IsRead());
        EXPECT_EQ(records.records, SplitRecords(plain));
    }
}

// Zero or below-default settings fall back to the defaults, larger ones are used as given, and
// values past the maxima are clamped: 1000 iterations and 0xFFFFFFFF KiB become kMaxKdfIterations
// and kMaxKdfMemoryKiB.
TEST(KdfFiguresSetting, RaisesTheDefaultsAndNeverLowersThem)
{
    testsupport::MemorySettings settings;
    SetSettingsBackend(&settings);
    struct Case {
        std::uint32_t iterations;
        std::uint32_t memoryKiB;
        KdfFigures expected;
    };
    for (const Case& c :
         {Case{0, 0, kDefaultKdfFigures}, Case{1, 8192, kDefaultKdfFigures}, Case{4, 262144, {4, 262144}},
          Case{1000, 0xFFFFFFFF, {kMaxKdfIterations, kMaxKdfMemoryKiB}}}) {
        WriteSettingDword(Setting::VaultKeyIterations, c.iterations);
        WriteSettingDword(Setting::VaultKeyMemoryKiB, c.memoryKiB);
        EXPECT_EQ(ConfiguredKdfFigures(), c.expected) << c.iterations << " " << c.memoryKiB;
    }
    SetSettingsBackend(nullptr);
    // With no backend, the configured figures are the defaults.
    EXPECT_EQ(ConfiguredKdfFigures(), kDefaultKdfFigures);
}

// Figures above the user's own are the ones asked about (window) or refused (karvola-cli).
TEST(KdfFiguresSetting, FiguresAboveTheUsersOwnAreTold)
{
    testsupport::MemorySettings settings;
    SetSettingsBackend(&settings);
    // With empty settings the user's figures are the defaults; figures at or below them are not
    // flagged, while raising either iterations or memory alone is.
    EXPECT_FALSE(KdfFiguresAboveConfigured(kDefaultKdfFigures));
    EXPECT_FALSE(KdfFiguresAboveConfigured({1, kMinKdfMemoryKiB}));
    EXPECT_TRUE(KdfFiguresAboveConfigured({4, 65536}));
    EXPECT_TRUE(KdfFiguresAboveConfigured({3, 65537}));
    EXPECT_TRUE(KdfFiguresAboveConfigured({1, kMaxKdfMemoryKiB}));
    EXPECT_TRUE(KdfFiguresAboveConfigured({kMaxKdfIterations, kMinKdfMemoryKiB}));
    WriteSettingDword(Setting::VaultKeyIterations, 4);
    WriteSettingDword(Setting::VaultKeyMemoryKiB, 131072);
    // Once the settings name 4 and 131072, those figures no longer count as above, and one more
    // iteration does.
    EXPECT_FALSE(KdfFiguresAboveConfigured({4, 131072}));
    EXPECT_TRUE(KdfFiguresAboveConfigured({5, 131072}));
    SetSettingsBackend(nullptr);
    // About a second per GiB and iteration: the defaults a fifth of a second, the largest minutes.
    EXPECT_NEAR(EstimatedDerivationSeconds(kDefaultKdfFigures), 0.19, 0.01);
    EXPECT_GT(EstimatedDerivationSeconds({kMaxKdfIterations, kMaxKdfMemoryKiB}), 60.0);
}

}  // namespace
