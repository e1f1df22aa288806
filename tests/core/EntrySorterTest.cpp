/*
 * Tests for CEntrySorter, which reorders the vector of record strings that m_pList points to. It
 * orders them by the case-folded value of the tag named in m_strPrimaryKey, then by the tag in
 * m_strSecondaryKey when one is set, comparing bytes. A helper builds records and sorts a copy
 * with both keys. The tests cover grouping by folded case, a primary key alone, the byte order of
 * characters other than letters, an empty or absent list, and a large random set checked as an
 * ordered permutation.
 */
#include "core/EntrySorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/VaultText.h"

namespace {

// An empty description goes through MakeCategoryRecordInMemory, so a category record takes that
// function's shape. Any other pair is pasted into the two tags as given, with no escaping.
std::string Record(const std::string& header, const std::string& description = "")
{
    if (description.empty())
        return MakeCategoryRecordInMemory(header);
    return "<Header>" + header + "</Header><Description>" + description + "</Description>";
}

// The vector is taken by value, so the sorter works on a local copy and the caller's records stay
// untouched. The fields must be set before SortEntries runs.
std::vector<std::string> SortByHeaderThenDescription(std::vector<std::string> records)
{
    CEntrySorter sorter;
    sorter.m_strPrimaryKey = "Header";
    sorter.m_strSecondaryKey = "Description";
    sorter.m_pList = &records;
    sorter.SortEntries();
    // The pointer must still name the local vector, which shows the entries were reordered in
    // place.
    EXPECT_EQ(sorter.m_pList, &records);
    return records;
}

// "Alpha", "alpha" and "ALPHA" fold to one header, so they form a single run. Inside it the folded
// descriptions order as "" < "apple" < "mid" < "zed". In the same way "Beta" with no description
// comes before "beta"/"one".
TEST(EntrySorterTest, CategoriesDifferingInCaseFormOneRunOrderedByDescription)
{
    const std::vector<std::string> sorted = SortByHeaderThenDescription({
        Record("beta", "one"),
        Record("Alpha", "zed"),
        Record("alpha", "Mid"),
        Record("ALPHA", "apple"),
        Record("Beta"),
        Record("alpha"),
    });
    ASSERT_EQ(sorted.size(), 6u);
    // The category records (empty description) lead their runs; which spelling of a
    // category record comes first is free.
    EXPECT_FALSE(IsEntryRecord(sorted[0]));
    EXPECT_EQ(sorted[1], Record("ALPHA", "apple"));
    EXPECT_EQ(sorted[2], Record("alpha", "Mid"));
    EXPECT_EQ(sorted[3], Record("Alpha", "zed"));
    EXPECT_EQ(sorted[4], Record("Beta"));
    EXPECT_EQ(sorted[5], Record("beta", "one"));
}

// "b" and "B" fold to the same key, and without a secondary key their relative order is free, so
// only their folded headers are checked. "C" comes last because it folds to "c".
TEST(EntrySorterTest, PrimaryKeyAloneLeavesDescriptionsUnordered)
{
    std::vector<std::string> records = {Record("b", "1"), Record("C", "2"), Record("a", "3"), Record("B", "4")};
    CEntrySorter sorter;
    sorter.m_strPrimaryKey = "Header";
    sorter.m_pList = &records;
    sorter.SortEntries();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0], Record("a", "3"));
    EXPECT_EQ(FoldCase(GetTagValue(records[1], "Header")), "b");
    EXPECT_EQ(FoldCase(GetTagValue(records[2], "Header")), "b");
    EXPECT_EQ(records[3], Record("C", "2"));
}

TEST(EntrySorterTest, ByteOrderOfFoldedValues)
{
    // Letters fold to lower case, so '_' (between the two alphabets) sorts before every
    // letter; bytes above ASCII sort after them by value; a missing field reads as empty.
    const std::vector<std::string> sorted = SortByHeaderThenDescription({
        Record("\xE9t\xE9", "x"),
        Record("Zed", "x"),
        Record("_under", "x"),
        "<Description>no header</Description>",
        Record("\xC9T\xC9", "y"),
        Record("a", "x"),
    });
    // The record with no Header tag yields "", which is why it sorts first.
    const std::vector<std::string> headers = [&] {
        std::vector<std::string> result;
        for (const std::string& record : sorted)
            result.push_back(GetTagValue(record, "Header"));
        return result;
    }();
    // The two headers above ASCII keep their byte order, 0xC9 before 0xE9, even though they differ
    // from each other only in letter case. Folding therefore changes only the ASCII letters.
    EXPECT_EQ(headers, (std::vector<std::string>{"", "_under", "a", "Zed", "\xC9T\xC9", "\xE9t\xE9"}));
}

// A default CEntrySorter has a null m_pList, and SortEntries must return without touching it. One
// sorter is reused across lists by repointing m_pList.
TEST(EntrySorterTest, EmptyOrMissingListIsLeftAlone)
{
    std::vector<std::string> empty;
    CEntrySorter sorter;
    sorter.m_strPrimaryKey = "Header";
    sorter.m_pList = &empty;
    sorter.SortEntries();
    EXPECT_TRUE(empty.empty());

    CEntrySorter noList;
    noList.m_strPrimaryKey = "Header";
    noList.SortEntries();
    EXPECT_EQ(noList.m_pList, nullptr);

    std::vector<std::string> one = {Record("only", "one")};
    sorter.m_pList = &one;
    sorter.SortEntries();
    EXPECT_EQ(one, std::vector<std::string>{Record("only", "one")});
}

TEST(EntrySorterTest, ManyRecordsComeOutAsAnOrderedPermutation)
{
    // The fixed seed makes the 2000 records repeatable. Words of length 0 to 3 drawn from a
    // seven-character alphabet give many duplicates and empty fields.
    std::mt19937 random(7);
    const std::string alphabet = "aAbB_z\xE9";
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 3);
    const auto word = [&] {
        std::string w;
        for (int n = length(random); n > 0; --n)
            w += alphabet[letter(random)];
        return w;
    };
    std::vector<std::string> records;
    for (int i = 0; i < 2000; ++i)
        records.push_back(Record(word(), word()));

    const std::vector<std::string> sorted = SortByHeaderThenDescription(records);
    // Sorting both copies with std::sort and comparing them proves nothing was lost or duplicated.
    std::vector<std::string> before = records, after = sorted;
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    ASSERT_EQ(before, after);
    // Each adjacent pair must be non-decreasing in the lexicographic pair of folded header and
    // folded description.
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const auto key = [&](std::size_t k) {
            return std::make_pair(FoldCase(GetTagValue(sorted[k], "Header")),
                                  FoldCase(GetTagValue(sorted[k], "Description")));
        };
        ASSERT_LE(key(i - 1), key(i)) << "at " << i;
    }
}

}  // namespace
