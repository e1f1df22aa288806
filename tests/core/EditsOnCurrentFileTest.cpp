// Deleting works on the vault text as it is in the file now, found by its text, so that what
// another program changed meanwhile stays.

#include "core/RecordList.h"
#include "core/VaultEdits.h"
#include "core/VaultText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::string kCurrent =
    "<Version>1.1</Version>"
    "<Entry><Header>Bank</Header><Description>Chase</Description></Entry>"
    "<Entry><Header>Mail</Header><Description>Work</Description></Entry>"
    "<Entry><Header>mail</Header><Description>Home</Description></Entry>"
    "<Entry><Header>Synced</Header><Description>From laptop</Description></Entry>";

bool Holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(EditsOnCurrentFileTest, RemovingARecordFindsItByItsTextAndKeepsItsCategory)
{
    const std::optional<std::string> removed =
        RemoveRecordFromText(kCurrent, "<Header>Bank</Header><Description>Chase</Description>");
    ASSERT_TRUE(removed);
    EXPECT_TRUE(IsVaultText(*removed));
    EXPECT_FALSE(Holds(*removed, "Chase"));
    // The last entry of Bank leaves Bank behind, empty; everything else stays.
    EXPECT_TRUE(Holds(*removed, "<Entry><Header>Bank</Header></Entry>"));
    for (const char* kept : {"Work", "Home", "From laptop"})
        EXPECT_TRUE(Holds(*removed, kept)) << kept;

    // Gone from the file, or changed there: nothing to remove.
    EXPECT_FALSE(RemoveRecordFromText(kCurrent, "<Header>Bank</Header><Description>Amex</Description>"));
    EXPECT_FALSE(RemoveRecordFromText(kCurrent, "<Header>Bank</Header><Description>Chase</Description><X>1</X>"));
}

// The document is what saving the list less the record and then writing back what reading it
// drops would leave, in one step: for every record of a text with category records before and
// after their entries, two of one name, and names in two letter cases.
TEST(EditsOnCurrentFileTest, RemovingARecordLeavesTheDocumentAsReadingItWritesItBack)
{
    const std::string text =
        "<Version>1.1</Version><Entry><Header>Bank</Header></Entry><Entry><Header>bank</Header></Entry>"
        "<Entry><Header>Bank</Header><Description>Chase</Description></Entry>"
        "<Entry><Header>Mail</Header><Description>Work</Description></Entry><Entry><Header>Mail</Header></Entry>"
        "<Entry><Header>mail</Header><Description>Home</Description></Entry>"
        "<Entry><Header>Games</Header><Description>Go</Description></Entry><Entry><Header>Games</Header></Entry>";
    const std::vector<std::string> records = BuildRecordList(text).records;
    for (const std::string& record : records) {
        SCOPED_TRACE(record);
        std::vector<std::string> less = records;
        RemoveEntry(less, static_cast<std::size_t>(std::find(less.begin(), less.end(), record) - less.begin()));
        const std::string saved = MakeSavedDocument(less);
        const RecordList reread = BuildRecordList(saved);

        const std::optional<std::string> removed = RemoveRecordFromText(text, record);
        ASSERT_TRUE(removed);
        EXPECT_EQ(*removed, reread.resaveNeeded ? reread.resaveDocument : saved);
    }
}

TEST(EditsOnCurrentFileTest, RemovingACategoryTakesItsExactNameOnly)
{
    const std::optional<std::string> removed = RemoveCategoryFromText(kCurrent, "Mail");
    ASSERT_TRUE(removed);
    EXPECT_TRUE(IsVaultText(*removed));
    EXPECT_FALSE(Holds(*removed, "Work"));
    for (const char* kept : {"Home", "Chase", "From laptop"})
        EXPECT_TRUE(Holds(*removed, kept)) << kept;

    EXPECT_FALSE(RemoveCategoryFromText(kCurrent, "Letters"));
}

}  // namespace
