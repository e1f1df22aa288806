#include "core/RecordList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "core/AsciiCase.h"
#include "core/Clock.h"
#include "core/VaultText.h"

namespace {

constexpr long long kNow = 1105358400;  // Monday, 10 January 2005, 12:00 UTC
constexpr long long kDay = 24 * 60 * 60;

std::string FileTime(long long unixSeconds)
{
    return std::to_string((unixSeconds + 11644473600LL) * 10000000LL);
}

std::string Logon(const std::string& header, const std::string& description, const std::string& expires = "",
                  const std::string& url = "")
{
    LogonFields fields;
    fields.header = header;
    fields.description = description;
    fields.expires = expires;
    fields.url = url;
    fields.lockDownBrowser = "FALSE";
    return MakeLogonRecord(fields);
}

std::string Document(const std::vector<std::string>& wrappedRecords)
{
    std::string document = "<Version>1.1</Version>";
    for (const std::string& record : wrappedRecords)
        document += record;
    return document;
}

class RecordListTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::Pin(Clock::TimePoint(std::chrono::seconds(kNow))); }
    void TearDown() override { Clock::Pin(std::nullopt); }

    // Every tree item must point at a record of its own kind and name.
    static void ExpectConsistent(const RecordList& list)
    {
        bool anyExpired = false;
        for (const RecordTreeCategory& category : list.categories) {
            ASSERT_LT(category.record, list.records.size());
            EXPECT_FALSE(IsEntryRecord(list.records[category.record]));
            EXPECT_TRUE(EqualsIgnoringCase(GetTagValue(list.records[category.record], Tag::Header), category.name));
            for (const RecordTreeEntry& entry : category.entries) {
                ASSERT_LT(entry.record, list.records.size());
                EXPECT_TRUE(IsEntryRecord(list.records[entry.record]));
                EXPECT_TRUE(EqualsIgnoringCase(GetTagValue(list.records[entry.record], Tag::Header), category.name));
                EXPECT_TRUE(!entry.expired || category.expired);
                anyExpired = anyExpired || entry.expired;
            }
        }
        EXPECT_EQ(list.anyExpired, anyExpired);
        EXPECT_EQ(list.resaveNeeded, !list.resaveDocument.empty());
        // The web sites found while building are those the records hold.
        EXPECT_EQ(list.webSites, ListWebSites(list.records));
    }

    static std::vector<std::string> Names(const RecordList& list)
    {
        std::vector<std::string> names;
        for (const RecordTreeCategory& category : list.categories)
            names.push_back(category.name);
        return names;
    }
};

TEST_F(RecordListTest, NewVaultGivesThreeCategoriesAndNoResave)
{
    const RecordList list = BuildRecordList(MakeNewVaultText(true));
    ExpectConsistent(list);
    EXPECT_EQ(list.records,
              (std::vector<std::string>{"<Header>Credit Cards</Header>", "<Header>Email accounts</Header>",
                                        "<Header>Web sites</Header>"}));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Credit Cards", "Email accounts", "Web sites"}));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.categories[i].record, i);
        EXPECT_TRUE(list.categories[i].entries.empty());
    }
    EXPECT_FALSE(list.resaveNeeded);
    EXPECT_TRUE(list.resaveDocument.empty());
    EXPECT_FALSE(list.anyExpired);

    EXPECT_TRUE(BuildRecordList(MakeNewVaultText(false)).records.empty());
    EXPECT_TRUE(BuildRecordList("").categories.empty());
}

TEST_F(RecordListTest, CategoryRecordBeforeItsEntryIsDroppedAndWrittenBackWithout)
{
    const std::string shop = Logon("Web sites", "Shop");
    const RecordList list = BuildRecordList(MakeNewVaultText(true) + shop);
    ExpectConsistent(list);

    EXPECT_TRUE(list.resaveNeeded);
    EXPECT_EQ(list.resaveDocument,
              "<Version>1.1</Version><Entry><Header>Email accounts</Header></Entry>"
              "<Entry><Header>Credit Cards</Header></Entry>" +
                  shop);
    // The category still shows; its record is added after the sorted records.
    const std::string shopRecord = GetTagValue(shop, Tag::Entry);
    EXPECT_EQ(list.records,
              (std::vector<std::string>{"<Header>Credit Cards</Header>", "<Header>Email accounts</Header>", shopRecord,
                                        "<Header>Web sites</Header>"}));
    ASSERT_EQ(list.categories.size(), 3u);
    EXPECT_EQ(list.categories[2].name, "Web sites");
    EXPECT_EQ(list.categories[2].record, 3u);
    ASSERT_EQ(list.categories[2].entries.size(), 1u);
    EXPECT_EQ(list.categories[2].entries[0].record, 2u);

    // The written-back vault reads the same and needs no further save.
    const RecordList reread = BuildRecordList(list.resaveDocument);
    EXPECT_FALSE(reread.resaveNeeded);
    EXPECT_EQ(Names(reread), Names(list));
}

struct DropCase {
    const char* name;
    std::vector<std::string> records;  // wrapped, in file order
    bool resaveNeeded;
    std::size_t categoryRecordsKept;   // category records read from the text that stay
    std::size_t categoryRecordsAdded;  // records added for categories left without one
};

TEST_F(RecordListTest, WhichCategoryRecordsSurvive)
{
    const DropCase cases[] = {
        {"record after its entry stays", {Logon("Web", "a"), MakeCategoryRecord("Web")}, false, 1, 0},
        {"record in other case is dropped", {MakeCategoryRecord("web SITES"), Logon("Web sites", "a")}, true, 0, 1},
        {"one record dropped per entry",
         {MakeCategoryRecord("W"), MakeCategoryRecord("W"), Logon("W", "a")},
         true,
         1,
         0},
        {"two entries drop two records",
         {MakeCategoryRecord("W"), MakeCategoryRecord("w"), Logon("W", "a"), Logon("w", "b")},
         true,
         0,
         1},
        {"record between entries is dropped", {Logon("W", "a"), MakeCategoryRecord("W"), Logon("W", "b")}, true, 0, 1},
        {"other category untouched", {MakeCategoryRecord("Mail"), Logon("Web", "a")}, false, 1, 1},
        // A nameless category record is dropped at once, so its entry finds nothing to remove.
        {"nameless category", {MakeCategoryRecord(""), Logon("", "a")}, false, 0, 1},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordList list = BuildRecordList(Document(c.records));
        ExpectConsistent(list);
        EXPECT_EQ(list.resaveNeeded, c.resaveNeeded);
        std::size_t entries = 0;
        for (const RecordTreeCategory& category : list.categories)
            entries += category.entries.size();
        ASSERT_EQ(list.records.size(), entries + c.categoryRecordsKept + c.categoryRecordsAdded);
        // Added records stand last and belong to the categories that had no record.
        const std::size_t firstAdded = list.records.size() - c.categoryRecordsAdded;
        std::size_t pointingAtAdded = 0;
        for (const RecordTreeCategory& category : list.categories)
            pointingAtAdded += category.record >= firstAdded ? 1 : 0;
        EXPECT_EQ(pointingAtAdded, c.categoryRecordsAdded);
        if (c.resaveNeeded) {
            std::size_t categoriesWritten = 0;
            for (const std::string& record : SplitRecords(list.resaveDocument))
                categoriesWritten += IsEntryRecord(record) ? 0 : 1;
            EXPECT_EQ(categoriesWritten, c.categoryRecordsKept);
        }
    }
}

TEST_F(RecordListTest, CategoryRecordSortsBeforeItsEntries)
{
    const RecordList list =
        BuildRecordList(Document({Logon("Web", "b"), Logon("Web", "a"), MakeCategoryRecord("Web")}));
    ExpectConsistent(list);
    ASSERT_EQ(list.records.size(), 3u);  // the category has its record: none added
    EXPECT_EQ(list.records[0], "<Header>Web</Header>");
    EXPECT_EQ(GetTagValue(list.records[1], Tag::Description), "a");
    EXPECT_EQ(GetTagValue(list.records[2], Tag::Description), "b");
    ASSERT_EQ(list.categories.size(), 1u);
    EXPECT_EQ(list.categories[0].record, 0u);
    ASSERT_EQ(list.categories[0].entries.size(), 2u);
    EXPECT_EQ(list.categories[0].entries[0].record, 1u);
    EXPECT_EQ(list.categories[0].entries[1].record, 2u);
}

TEST_F(RecordListTest, NamesDifferingInCaseMergeUnderTheFormMetFirst)
{
    const RecordList list = BuildRecordList(
        Document({Logon("alpha", "b2"), Logon("Beta", "x"), Logon("Alpha", "a1"), Logon("ALPHA", "C3")}));
    ExpectConsistent(list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Alpha", "Beta"}));
    ASSERT_EQ(list.categories[0].entries.size(), 3u);
    // Implicit categories get their records appended in the order they are met.
    ASSERT_EQ(list.records.size(), 6u);
    EXPECT_EQ(list.records[4], "<Header>Alpha</Header>");
    EXPECT_EQ(list.records[5], "<Header>Beta</Header>");
    EXPECT_EQ(list.categories[0].record, 4u);
    EXPECT_EQ(list.categories[1].record, 5u);
}

TEST_F(RecordListTest, EmptyCategoriesDifferingInCaseShowOnce)
{
    const RecordList list = BuildRecordList(Document({MakeCategoryRecord("Mail"), MakeCategoryRecord("MAIL")}));
    ExpectConsistent(list);
    ASSERT_EQ(list.categories.size(), 1u);
    EXPECT_TRUE(EqualsIgnoringCase(list.categories[0].name, "mail"));
    EXPECT_EQ(list.records.size(), 2u);  // both records stay in the list
}

TEST_F(RecordListTest, ExpiredEntryMarksItsCategory)
{
    const RecordList list = BuildRecordList(Document({
        Logon("Web", "old", FileTime(kNow - kDay)),
        Logon("Web", "current", FileTime(kNow + kDay)),
        Logon("Web", "never"),
        Logon("Mail", "now", FileTime(kNow)),
    }));
    ExpectConsistent(list);
    EXPECT_TRUE(list.anyExpired);
    ASSERT_EQ(list.categories.size(), 2u);
    const RecordTreeCategory& mail = list.categories[0];
    const RecordTreeCategory& web = list.categories[1];
    EXPECT_FALSE(mail.expired);
    EXPECT_TRUE(web.expired);
    ASSERT_EQ(web.entries.size(), 3u);
    // Sorted by description: current, never, old.
    EXPECT_FALSE(web.entries[0].expired);
    EXPECT_FALSE(web.entries[1].expired);
    EXPECT_TRUE(web.entries[2].expired);
}

TEST_F(RecordListTest, ExpiredEntryMarksACategoryThatHasARecord)
{
    const RecordList list =
        BuildRecordList(Document({Logon("Web", "old", FileTime(kNow - kDay)), MakeCategoryRecord("Web")}));
    ExpectConsistent(list);
    ASSERT_EQ(list.categories.size(), 1u);
    EXPECT_TRUE(list.categories[0].expired);
    EXPECT_EQ(list.categories[0].record, 0u);
}

TEST_F(RecordListTest, RecordWithNeitherHeaderNorDescriptionIsDropped)
{
    const RecordList list = BuildRecordList(Document({
        MakeCategoryRecord("Web"),
        "<Entry><Notes>orphan</Notes></Entry>",
        "<Entry></Entry>",
        Logon("Web", "a"),
    }));
    ExpectConsistent(list);
    ASSERT_EQ(list.records.size(), 2u);
    EXPECT_EQ(list.resaveDocument, "<Version>1.1</Version>" + Logon("Web", "a"));
    for (const std::string& record : list.records)
        EXPECT_EQ(record.find("orphan"), std::string::npos);
}

TEST_F(RecordListTest, EntriesWithoutHeaderHangUnderANamelessCategory)
{
    const RecordList list = BuildRecordList(Document({Logon("", "loose"), Logon("Web", "a")}));
    ExpectConsistent(list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"", "Web"}));
    ASSERT_EQ(list.categories[0].entries.size(), 1u);
    EXPECT_EQ(GetTagValue(list.records[list.categories[0].entries[0].record], Tag::Description), "loose");
    EXPECT_EQ(list.records[list.categories[0].record], "<Header></Header>");
}

TEST_F(RecordListTest, EntriesWithADescriptionAndAUrlAreListedAsWebSites)
{
    const RecordList list = BuildRecordList(Document({
        "<Entry><Header>Bank</Header><URL>https://bank.example/</URL></Entry>",  // a category record
        Logon("bank", "Chase", "", "https://chase.example/"),
        Logon("Bank", "Amex", "", "  "),  // blanks only: no address
        Logon("", "loose", "", "https://loose.example/"),
        Logon("Mail", "Home"),
    }));
    ExpectConsistent(list);
    std::vector<std::pair<std::string, std::string>> listed;  // exact Header, Description
    for (const ListedWebSite& site : list.webSites) {
        const std::string& record = list.records.at(site.record);
        listed.emplace_back(record.substr(site.headerStart, site.headerLength), GetTagValue(record, Tag::Description));
    }
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{{"", "loose"}, {"bank", "Chase"}}));
}

TEST_F(RecordListTest, ManyEntriesInManyCategories)
{
    // Every category spelled two ways, entries in reverse order, a record for every tenth category.
    constexpr int kCategories = 500;
    constexpr int kPerCategory = 20;
    std::string document = "<Version>1.1</Version>";
    for (int c = kCategories - 1; c >= 0; --c) {
        const std::string name = "Category " + std::to_string(c);
        if (c % 10 == 0)
            document += MakeCategoryRecord(name);
        for (int e = kPerCategory - 1; e >= 0; --e)
            document += Logon(e % 2 ? name : FoldCase(name), "Entry " + std::to_string(e));
    }
    const RecordList list = BuildRecordList(document);
    ExpectConsistent(list);
    EXPECT_TRUE(list.resaveNeeded);  // each category record is followed by its entries
    ASSERT_EQ(list.categories.size(), static_cast<std::size_t>(kCategories));
    EXPECT_EQ(list.records.size(), static_cast<std::size_t>(kCategories * kPerCategory + kCategories));
    for (const RecordTreeCategory& category : list.categories)
        EXPECT_EQ(category.entries.size(), static_cast<std::size_t>(kPerCategory));
}

TEST_F(RecordListTest, EntriesSortByFoldedHeaderThenFoldedDescription)
{
    // The sort packs each key's header rank in as few bytes as the number of headers needs,
    // and only the first description bytes beside it: descriptions alike in their first
    // dozen bytes, spelled in either case, under few and under very many headers.
    struct Case {
        int headers;
        int entries;
    };
    for (const Case c : {Case{3, 400}, Case{300, 2000}, Case{70000, 70000}}) {
        std::string document = "<Version>1.1</Version>";
        unsigned state = 12345;
        for (int e = 0; e < c.entries; ++e) {
            state = state * 1103515245u + 12345u;
            const int header = e % c.headers;  // every header used
            std::string description = (state & 1 ? "Shared prefix " : "shared PREFIX ") + std::to_string(state % 997);
            if (state & 2)
                description = std::to_string(state % 7);
            document += Logon((state & 4 ? "Group " : "GROUP ") + std::to_string(header), description);
        }
        const RecordList list = BuildRecordList(document);
        ASSERT_EQ(list.records.size(), static_cast<std::size_t>(c.entries) + list.categories.size())
            << c.headers << " headers";
        const auto keyOf = [&](std::size_t i) {
            return std::make_pair(FoldCase(GetTagValue(list.records[i], Tag::Header)),
                                  FoldCase(GetTagValue(list.records[i], Tag::Description)));
        };
        for (std::size_t i = 1; i < static_cast<std::size_t>(c.entries); ++i)
            ASSERT_LE(keyOf(i - 1), keyOf(i)) << c.headers << " headers, record " << i;
    }
}

TEST_F(RecordListTest, ConsumingTheTextGivesTheSameListAndWipesIt)
{
    // Megabytes of records, so that the text is let go piece by piece, with odd tags among
    // them: a record without its opening tag, tags in other letter cases, a closing tag in
    // lower case that lets a record run on.
    std::string document = "<Version>1.1</Version>" + MakeCategoryRecord("Web");
    for (int i = 0; i < 30000; ++i) {
        const std::string header = "Category " + std::to_string(i % 37);
        document += Logon(i % 2 ? header : FoldCase(header), "Entry " + std::to_string(i * 7919 % 30000),
                          i % 10 == 0 ? FileTime(kNow - kDay) : "");
        if (i % 5000 == 1)
            document += "<Header>stray</Header></Entry><ENTRY><Header>Web</Header></entry><Notes>n</Notes></Entry>";
    }
    const RecordList expected = BuildRecordList(document);
    ASSERT_GT(document.size(), 4u << 20);

    std::string text = document;
    const RecordList list = BuildRecordListConsuming(std::move(text));
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(list.records, expected.records);
    EXPECT_EQ(list.anyExpired, expected.anyExpired);
    EXPECT_EQ(list.resaveNeeded, expected.resaveNeeded);
    EXPECT_EQ(list.resaveDocument, expected.resaveDocument);
    ASSERT_EQ(list.categories.size(), expected.categories.size());
    for (std::size_t c = 0; c < list.categories.size(); ++c) {
        const RecordTreeCategory& got = list.categories[c];
        const RecordTreeCategory& want = expected.categories[c];
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.record, want.record);
        EXPECT_EQ(got.expired, want.expired);
        ASSERT_EQ(got.entries.size(), want.entries.size());
        for (std::size_t e = 0; e < got.entries.size(); ++e) {
            EXPECT_EQ(got.entries[e].record, want.entries[e].record);
            EXPECT_EQ(got.entries[e].expired, want.entries[e].expired);
        }
    }
    ExpectConsistent(list);
}

}  // namespace
