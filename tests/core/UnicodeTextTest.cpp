/*
 * Checks the helpers that normalize, validate, case-fold and collate UTF-8 text, and shows that
 * the vault's record tree and the list sorter order names by those rules. SortedBy sorts a copy of
 * a word list with a collator's three-way Compare, so each locale check reads as an expected list.
 * The last test builds a record tree from vault text, then drives the sorter over the same
 * records, first as UTF-8 and then as the legacy encoding, and expects the two orders to differ.
 */
#include "core/EntrySorter.h"
#include "core/RecordList.h"
#include "core/UnicodeText.h"
#include "core/VaultText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The words are taken by value so the caller's list stays as given. Compare's sign becomes the
// strict less-than that std::sort needs, and words that compare equal (Compare gives 0) may end in
// either order.
std::vector<std::string> SortedBy(const TextCollator& collator, std::vector<std::string> words)
{
    std::sort(words.begin(), words.end(),
              [&collator](const std::string& a, const std::string& b) { return collator.Compare(a, b) < 0; });
    return words;
}

TEST(UnicodeText, NfcValidityAndFolding)
{
    EXPECT_EQ(ToNfc("E\xCC\x81mile"), "\xC3\x89mile");
    // Text already in NFC, such as plain ASCII, comes back unchanged.
    EXPECT_EQ(ToNfc("plain"), "plain");
    EXPECT_EQ(ToNfc("caf\xE9 \xD0\x96"), "caf\xC3\xA9 \xD0\x96");  // a stray Windows-1252 byte is read as such
    EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"));
    // Each rejected sequence is checked on its own, and streaming it into the failure message
    // tells which one was accepted.
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\xFF"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
    // Both sides are folded and then compared with each other, not with a fixed string, so the
    // test needs only that the two inputs fold alike, not any exact folded form.
    EXPECT_EQ(FoldUnicodeCase("Stra\xC3\x9F"
                              "e"),
              FoldUnicodeCase("STRASSE"));
    EXPECT_EQ(FoldUnicodeCase("\xC3\x89mile"), FoldUnicodeCase("\xC3\xA9MILE"));
    // Folding changes letter case only: an accented letter and its plain letter must still differ
    // after folding.
    EXPECT_NE(FoldUnicodeCase("\xC3\x89mile"), FoldUnicodeCase("Emile"));
    EXPECT_EQ(FoldUnicodeCase("\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91"),
              FoldUnicodeCase("\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1"));
}

TEST(UnicodeText, CollationPutsAccentedNamesBesideTheirLettersAndLeavesTurkishIToTheLocale)
{
    const TextCollator english("en");
    EXPECT_EQ(SortedBy(english, {"Zoe", "\xC3\x89mile", "Emile", "Eva"}),
              (std::vector<std::string>{"Emile", "\xC3\x89mile", "Eva", "Zoe"}));
    // Turkish sorts dotless i before dotted i; English puts them otherwise.
    const TextCollator turkish("tr");
    EXPECT_LT(turkish.Compare("\xC4\xB1", "i"), 0);
    EXPECT_GT(english.Compare("\xC4\xB1", "i"), 0);
    std::string a;
    std::string b;
    // AppendSortKey appends to its first argument. Comparing the two keys bytewise must give the
    // collator's own order, so the unaccented name's key comes first.
    english.AppendSortKey(a, "Emile");
    english.AppendSortKey(b, "\xC3\x89mile");
    EXPECT_LT(a, b);
    // The key carries no zero byte, so it survives being handled as a zero-terminated string.
    EXPECT_EQ(a.find('\0'), std::string::npos);
}

TEST(UnicodeText, TreeOfAUtf8VaultFoldsAndSortsByUnicodeRules)
{
    const std::string text =
        "<Version>1.2</Version>"
        "<Entry><Id>00000000000000000000000000000001</Id><Changed>x</Changed><Header>\xC3\x89tudes</Header></Entry>"
        "<Entry><Id>00000000000000000000000000000002</Id><Changed>x</Changed><Header>\xC3\xA9TUDES</Header>"
        "<Description>Zoe</Description></Entry>"
        "<Entry><Id>00000000000000000000000000000003</Id><Changed>x</Changed><Header>\xC3\x89tudes</Header>"
        "<Description>\xC3\x89mile</Description></Entry>"
        "<Entry><Id>00000000000000000000000000000004</Id><Changed>x</Changed><Header>\xC3\x89tudes</Header>"
        "<Description>Emile</Description></Entry>"
        "<Entry><Id>00000000000000000000000000000005</Id><Changed>x</Changed><Header>Fun</Header>"
        "<Description>Stra\xC3\x9F"
        "e</Description></Entry>";
    // Records 2 to 4 use a header that differs from record 1's only in letter case, so the tree
    // must merge all four under a single category.
    const RecordList list = BuildRecordList(text);
    ASSERT_EQ(list.categories.size(), 2u);  // "Études" and "éTUDES" are one category
    EXPECT_EQ(list.categories[0].name, "\xC3\x89tudes");
    EXPECT_EQ(list.categories[1].name, "Fun");
    std::vector<std::string> entries;
    // entry.record indexes into list.records. Record 1 has no Description and is not among the
    // expected entries, so only the three records with a Description appear, in collation order.
    for (const RecordTreeEntry& entry : list.categories[0].entries)
        entries.push_back(GetTagValue(list.records[entry.record], Tag::Description));
    EXPECT_EQ(entries, (std::vector<std::string>{"Emile", "\xC3\x89mile", "Zoe"}));

    // The sorter of the window's lists sorts the same way when told the records are UTF-8.
    std::vector<std::string> records = {"<Description>Zoe</Description>", "<Description>\xC3\x89mile</Description>",
                                        "<Description>Emile</Description>"};
    // The sorter takes its settings from public members: the tag name to sort by, a pointer to the
    // list it sorts in place, and the encoding of the records.
    CEntrySorter sorter;
    sorter.m_strPrimaryKey = "Description";
    sorter.m_pList = &records;
    sorter.m_encoding = VaultTextEncoding::Utf8;
    // Under UTF-8 rules the accented name falls between Emile and Zoe, so it ends up at index 1.
    sorter.SortEntries();
    EXPECT_EQ(GetTagValue(records[1], Tag::Description), "\xC3\x89mile");
    // Legacy order stays ASCII: the accented name goes last.
    sorter.m_encoding = VaultTextEncoding::Cp1252;
    sorter.SortEntries();
    EXPECT_EQ(GetTagValue(records[2], Tag::Description), "\xC3\x89mile");
}

}  // namespace
