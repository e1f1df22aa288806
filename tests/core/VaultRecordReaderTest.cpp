// Reading a vault's records a piece at a time gives what splitting its whole text gives: the
// same records in the same order and the same verdict on whether it is a vault, wherever the
// pieces happen to cut the text.

#include "core/VaultFile.h"
#include "core/VaultRecordReader.h"
#include "core/VaultText.h"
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

}  // namespace
