// Reading a vault's records a piece at a time gives what splitting its whole text gives: the
// same records in the same order and the same verdict on whether it is a vault, wherever the
// pieces happen to cut the text.

#include "core/VaultFile.h"
#include "core/VaultFormat2.h"
#include "core/VaultRecordReader.h"
#include "core/VaultText.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A document of many small records whose tags come in every odd form the splitting knows:
// record tags of any case, a closing tag missing or doubled, values padded with white space,
// text between records. Cut into pieces of a few blocks, its tags straddle every boundary.
std::string OddDocument()
{
    static const std::string kFragments[] = {
        "<Entry><Header>Bank</Header><Description>Chase</Description></Entry>",
        "<ENTRY> <Description>Upper</Description>\t</entry></Entry>",
        "<entry>\r\n<Header>lower</Header></Entry>",
        "stray text</Entry>",
        "<Entry><Description>Open</Description>",
        "<Entry><Notes>a</entry>b</Notes></Entry>",
        "</entry></Entry>",
        "<Entry></Entry>",
        "<Entry><Version>2</Version></Entry>",
        "<Entry><Description>" + std::string(70, 'x') + "</Description></Entry>",
    };
    std::string document = "<Version>1.1</Version>";
    unsigned state = 7;
    for (int i = 0; i < 400; ++i) {
        state = state * 1103515245u + 12345u;
        document += kFragments[(state >> 16) % std::size(kFragments)];
    }
    return document;
}

std::string ManyRecords()
{
    std::string document = "<Version>1.1</Version>";
    for (int i = 0; i < 3000; ++i)
        document += "<Entry><Header>H" + std::to_string(i % 7) + "</Header><Description>D" + std::to_string(i) +
                    "</Description></Entry>";
    return document;
}

struct ReadCase {
    const char* name;
    std::string text;
};

void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

class VaultRecordReaderTest : public ::testing::TestWithParam<ReadCase> {
protected:
    void SetUp() override { ASSERT_TRUE(m_temp.Made()); }

    TempFolder m_temp{"karvola-records"};
    const std::string m_path = (m_temp.Path() / "vault.kvf").string();
};

TEST_P(VaultRecordReaderTest, GivesWhatTheWholeTextGives)
{
    ASSERT_TRUE(SaveDatabase(m_path, "secret", GetParam().text));
    const std::string whole = LoadDatabase(m_path, "secret");
    const std::vector<std::string> expected = SplitRecords(whole);

    // Pieces of two blocks up to one piece for the whole file.
    for (const std::size_t piece : {16u, 48u, 80u, 4096u, static_cast<unsigned>(kVaultPieceBytes)}) {
        SCOPED_TRACE("piece of " + std::to_string(piece) + " bytes");
        VaultRecords read;
        ASSERT_TRUE(ReadVaultRecords(m_path, "secret", read, piece).IsOk());
        EXPECT_EQ(read.isVault, IsVaultText(whole));
        // A text that is no vault gives no records: they would be meaningless.
        EXPECT_EQ(read.records, read.isVault ? expected : std::vector<std::string>());
    }
}

// The smallest figures a header may name: keys in milliseconds.
constexpr KdfFigures kSmall{1, kMinKdfMemoryKiB};

TEST_P(VaultRecordReaderTest, Format2GivesWhatTheWholeTextGives)
{
    std::unique_ptr<VaultKey> key = NewVaultKey("secret", kSmall);
    ASSERT_TRUE(key);
    ASSERT_TRUE(WriteVaultFile(m_path, "secret", GetParam().text, VaultFormat::Format2, key).IsOk());
    std::string whole;
    const VaultRead wholeRead = ReadVaultFile(m_path, "secret", whole, key);
    const std::vector<std::string> expected = SplitRecords(whole);

    for (const std::size_t piece : {1u, 63u, 4096u, static_cast<unsigned>(kVaultPieceBytes)}) {
        SCOPED_TRACE("piece of " + std::to_string(piece) + " bytes");
        std::unique_ptr<VaultKey> fresh;
        VaultRecords read;
        const VaultRead result = ReadVaultFileRecords(m_path, "secret", read, fresh, {}, piece);
        EXPECT_EQ(result.result, wholeRead.result);
        EXPECT_EQ(result.format, VaultFormat::Format2);
        EXPECT_EQ(read.records, result.IsRead() ? expected : std::vector<std::string>());
        ASSERT_TRUE(fresh);
        EXPECT_TRUE(fresh->Fits(key->Salt(), kSmall));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VaultRecordReaderTest,
    ::testing::Values(ReadCase{"Vault",
                               "<Version>1.1</Version><Entry><Header>Mail</Header></Entry><Entry><Header>Mail</Header>"
                               "<Description>Home</Description></Entry>"},
                      ReadCase{"OddTagsEverywhere", OddDocument()},
                      ReadCase{"VersionAfterTheRecords", "<Entry><Header>A</Header></Entry><version> 1 </VERSION>"},
                      ReadCase{"BlankVersion", "<Version> \r\n\t</Version><Entry><Header>A</Header></Entry>"},
                      ReadCase{"NoVersion", "<Entry><Header>A</Header></Entry>"},
                      ReadCase{"VersionNeverClosed", "<Version>1.1<Entry><Header>A</Header></Entry>"},
                      ReadCase{"EndsAtTheFirstZeroByte",
                               std::string("<Version>1.1</Version><Entry><Header>A</Header></Entry><Entry>B") +
                                   std::string(1, '\0') + "</Entry><Entry>C</Entry>"},
                      ReadCase{"RecordNeverEnded",
                               "<Version>1.1</Version><Entry><Header>A</Header>" + std::string(300, 'y')},
                      ReadCase{"OneBlock", "<Version>1</Version>"},
                      // Held text outgrows the room of a piece: the buffer grows, the text moves.
                      ReadCase{"RecordLongerThanManyPieces",
                               "<Version>1.1</Version><Entry><Notes>" + std::string(3000, 'm') +
                                   "</Notes></Entry><Entry><Header>A</Header><Notes>" + std::string(20000, 'n') +
                                   "</Notes></Entry><Entry><Header>B</Header></Entry>"},
                      ReadCase{"LongTextVersionNeverClosed", "<Version>1.1" + OddDocument()},
                      // Thousands of tag positions pass through the splitter's queues.
                      ReadCase{"ManyRecords", ManyRecords()}),
    [](const ::testing::TestParamInfo<ReadCase>& testInfo) { return std::string(testInfo.param.name); });

class VaultRecordReaderFailureTest : public VaultRecordReaderTest {};

TEST_F(VaultRecordReaderFailureTest, NoVaultWhereTheWholeTextIsNone)
{
    ASSERT_TRUE(SaveDatabase(m_path, "secret", OddDocument()));
    VaultRecords read;
    read.records = {"left from before"};

    // A wrong password fails the padding: no records at all, not even the blocks before it.
    EXPECT_TRUE(ReadVaultRecords(m_path, "wrong", read, 64).IsOk());
    EXPECT_FALSE(read.isVault);
    EXPECT_TRUE(read.records.empty());

    // A file cut short of a whole block.
    fs::resize_file(m_path, fs::file_size(m_path) - 5);
    EXPECT_TRUE(ReadVaultRecords(m_path, "secret", read, 64).IsOk());
    EXPECT_FALSE(read.isVault);

    // An empty file.
    fs::resize_file(m_path, 0);
    EXPECT_TRUE(ReadVaultRecords(m_path, "secret", read).IsOk());
    EXPECT_FALSE(read.isVault);
    EXPECT_TRUE(read.records.empty());

    // No file, and a folder.
    const FileStatus missing = ReadVaultRecords(m_path + ".missing", "secret", read);
    EXPECT_EQ(missing.Problem(), FileProblem::Missing);
    EXPECT_EQ(ReadVaultRecords(m_temp.Path().string(), "secret", read).Problem(), FileProblem::IsFolder);
    EXPECT_FALSE(read.isVault);
}

TEST_F(VaultRecordReaderFailureTest, Format2HandsOutNoRecordUnlessTheTagVerifies)
{
    std::unique_ptr<VaultKey> key = NewVaultKey("secret", kSmall);
    ASSERT_TRUE(key);
    const std::string text = ManyRecords();
    ASSERT_TRUE(WriteVaultFile(m_path, "secret", text, VaultFormat::Format2, key).IsOk());
    const std::string good = ReadFile(m_path);

    // Every byte of header, text and tag, flipped: records are split from the unverified text
    // as it is decrypted, and none may come out. Pieces of 4 KiB cut the text many times.
    const auto readBack = [&](VaultRecords& read) {
        read.records = {"left from before"};
        return ReadVaultFileRecords(m_path, "secret", read, key, {}, 4096);
    };
    std::vector<std::size_t> positions;
    for (std::size_t at = 0; at < 80; ++at)
        positions.push_back(at);
    for (std::size_t at = 80; at < good.size(); at += 997)
        positions.push_back(at);
    for (std::size_t at = good.size() - 40; at < good.size(); ++at)
        positions.push_back(at);
    for (const std::size_t at : positions) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0x01);
        WriteFile(m_path, bad);
        VaultRecords read;
        const VaultRead result = readBack(read);
        EXPECT_FALSE(result.IsRead()) << "byte " << at;
        EXPECT_TRUE(read.records.empty()) << "byte " << at;
        if (at >= 16) {
            EXPECT_EQ(result.result, VaultReadResult::WrongPassword) << "byte " << at;
        }
    }
    // Cut short anywhere, or grown by a byte.
    for (const std::size_t length : {std::size_t{0}, std::size_t{8}, std::size_t{71}, std::size_t{72},
                                     std::size_t{5000}, good.size() - 16, good.size() - 1}) {
        WriteFile(m_path, good.substr(0, length));
        VaultRecords read;
        EXPECT_FALSE(readBack(read).IsRead()) << length;
        EXPECT_TRUE(read.records.empty()) << length;
    }
    WriteFile(m_path, good + "x");
    VaultRecords grown;
    EXPECT_FALSE(readBack(grown).IsRead());
    EXPECT_TRUE(grown.records.empty());

    // A wrong password is a tag that fails too.
    WriteFile(m_path, good);
    std::unique_ptr<VaultKey> none;
    VaultRecords read;
    EXPECT_EQ(ReadVaultFileRecords(m_path, "Secret", read, none).result, VaultReadResult::WrongPassword);
    EXPECT_TRUE(read.records.empty());
    EXPECT_EQ(readBack(read).result, VaultReadResult::Read);
    EXPECT_EQ(read.records, SplitRecords(text));
}

TEST_F(VaultRecordReaderFailureTest, Format2KeyComesFromTheDeriverWhichMayDecline)
{
    std::unique_ptr<VaultKey> key = NewVaultKey("secret", kSmall);
    ASSERT_TRUE(key);
    ASSERT_TRUE(WriteVaultFile(m_path, "secret", ManyRecords(), VaultFormat::Format2, key).IsOk());
    int asked = 0;
    KdfFigures askedFor;
    const VaultKeyDeriver decline = [&](std::string_view, const VaultSalt&, KdfFigures figures, bool& declined) {
        ++asked;
        askedFor = figures;
        declined = true;
        return std::unique_ptr<VaultKey>();
    };
    std::unique_ptr<VaultKey> none;
    VaultRecords read;
    EXPECT_EQ(ReadVaultFileRecords(m_path, "secret", read, none, decline).result, VaultReadResult::KeyDeclined);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(askedFor, kSmall);
    EXPECT_FALSE(none);
    EXPECT_TRUE(read.records.empty());
    // A key that fits the header needs no deriver.
    EXPECT_EQ(ReadVaultFileRecords(m_path, "secret", read, key, decline).result, VaultReadResult::Read);
    EXPECT_EQ(asked, 1);
}

}  // namespace
