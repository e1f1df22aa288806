/*
 * Checks vault search from start to finish. A small Windows-1252 vault is built from logon and
 * card records and read into a record list. Each query then indexes it, runs the query and maps
 * the hits back through the category tree to entry descriptions. SetUp pins the clock to kNow
 * before building the list and TearDown releases it, so expiry terms compare against a fixed
 * moment. The last three tests check text folding and query parsing on their own, without the
 * fixture.
 */
#include "core/VaultSearch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/VaultText.h"

namespace {

constexpr long long kNow = 1105358400;  // Monday, 10 January 2005, 12:00 UTC
constexpr long long kDay = 24 * 60 * 60;

// Adds the offset between the Unix and Windows FILETIME epochs, then scales seconds to
// 100-nanosecond ticks and writes them as decimal text, the form the Expires field is given here;
// FileTime(kNow - 10 * kDay) is thus an expiry ten days in the past.
std::string FileTime(long long unixSeconds)
{
    return std::to_string((unixSeconds + 11644473600LL) * 10000000LL);
}

// Only header, description and the LockDownBrowser flag are set; every other field stays empty, so
// each test fills in just the fields its queries look at.
LogonFields Logon(const char* header, const char* description)
{
    LogonFields fields;
    fields.header = header;
    fields.description = description;
    fields.lockDownBrowser = "FALSE";
    return fields;
}

// A small vault in Windows-1252, as today's vaults are: logons, a card, an accented name, a
// record the tree hides and a category without entries.
std::string SmallVault()
{
    std::vector<std::string> records;
    LogonFields norwegian = Logon("Travel", "Norwegian Air Shuttle");
    norwegian.userId = "ola@example.no";
    norwegian.url = "https://www.norwegian.com";
    norwegian.notes = "Frequent flyer 12345";
    norwegian.password = "Fjord-Secret-77";
    records.push_back(MakeLogonRecord(norwegian));

    LogonFields hotel = Logon("Travel", "Hotel Z\xFCrich");
    hotel.userId = "guest";
    hotel.url = "https://hotel.example.ch";
    hotel.notes = "Room with a view of the lake";
    records.push_back(MakeLogonRecord(hotel));

    LogonFields work = Logon("Email accounts", "Work mail");
    work.userId = "jane.doe";
    work.url = "https://mail.example.com";
    // The CRLF, the double space and the tab let the phrase tests show that any run of white space
    // between phrase words still matches.
    work.notes = "two-factor: app\r\nrecovery  words\tin notes";
    work.password = "hunter2";
    // Ten days before kNow: already expired, so both is:expired and is:expired:10 find it.
    work.expires = FileTime(kNow - 10 * kDay);
    records.push_back(MakeLogonRecord(work));

    // This header differs from "Email accounts" only in letter case, which the "mail" and
    // "accounts" cases show is one merged category in the tree.
    LogonFields home = Logon("email ACCOUNTS", "Home mail");
    home.userId = "jane";
    home.url = "https://home.example.org";
    // Twenty days after kNow: not yet expired, and outside a 10-day window, but within
    // is:expired:30.
    home.expires = FileTime(kNow + 20 * kDay);
    records.push_back(MakeLogonRecord(home));

    LogonFields shop = Logon("Shopping",
                             "Stra\xDF"
                             "e Shop");
    shop.notes =
        "Cr\xE8me br\xFBl\xE9"
        "e vouchers";
    records.push_back(MakeLogonRecord(shop));

    CreditCardFields card;
    card.header = "Credit Cards";
    card.description = "Visa Gold";
    card.cardType = "Visa";
    card.cardNumber = "4111 1111 1111 1111";
    card.nameOnCard = "JANE DOE";
    card.bankName = "Nordbank";
    card.billingCity = "Oslo";
    card.ccvNumber = "123";
    // The card's type, billing city and verification number are set so the tests can show that
    // none of them is ever searched.
    records.push_back(MakeCreditCardRecord(card));

    // No description: no tree item, so never found.
    records.push_back("<Entry><Header>Travel</Header><UserID>ghost</UserID></Entry>");
    // A header with no description is a category record, not an entry, so this category holds
    // nothing a query could return.
    records.push_back("<Entry><Header>Empty category</Header></Entry>");

    // The records follow a closed Version element, the saved-document form BuildRecordList reads.
    std::string document = "<Version>1.1</Version>";
    for (const std::string& record : records)
        document += record;
    return document;
}

class VaultSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Pinned before the list is built so nothing sees the real time; TearDown unpins so later
        // tests are unaffected.
        Clock::Pin(Clock::TimePoint(std::chrono::seconds(kNow)));
        m_list = BuildRecordList(SmallVault());
    }
    void TearDown() override { Clock::Pin(std::nullopt); }

    // The descriptions of the entries a query finds, in tree order.
    std::vector<std::string> Found(const std::string& query, bool withSecrets = false) const
    {
        // A fresh index per call lets each query choose whether secrets are indexed; Cp1252
        // matches the bytes SmallVault writes.
        const VaultSearchIndex index(m_list.categories, m_list.records, VaultTextEncoding::Cp1252, withSecrets);
        const std::vector<SearchHit> hits = index.Find(ParseSearchQuery(query), kNow);
        std::vector<std::string> found;
        // Results are read category by category, then entry by entry. The expected lists show
        // sorted order, not file order, e.g. "Home mail" before "Work mail".
        for (const RecordTreeCategory& category : MatchingTree(m_list.categories, hits)) {
            for (const RecordTreeEntry& entry : category.entries)
                found.push_back(GetTagValue(m_list.records[entry.record], Tag::Description));
        }
        return found;
    }

    RecordList m_list;
};

// One query and the descriptions it must find, in tree order.
struct QueryCase {
    const char* query;
    std::vector<std::string> found;
};

using Descriptions = std::vector<std::string>;
// These hold the same bytes as the descriptions SmallVault writes, so expected lists can compare
// against them directly.
const std::string kHotel = "Hotel Z\xFCrich";
const std::string kShop =
    "Stra\xDF"
    "e Shop";

TEST_F(VaultSearchTest, FindsEntriesByEveryWordOfTheQuery)
{
    // Every case runs against the same index without secrets, so the secret-field cases must find
    // nothing here.
    const QueryCase cases[] = {
        // Words, in any order and any case, in any searched field.
        {"norwegian", {"Norwegian Air Shuttle"}},
        {"AIR norWEGIAN", {"Norwegian Air Shuttle"}},
        {"norwegian hotel", {}},
        {"ola@example", {"Norwegian Air Shuttle"}},
        {"norwegian.com", {"Norwegian Air Shuttle"}},
        {"flyer", {"Norwegian Air Shuttle"}},
        {"https://hotel", {kHotel}},  // no prefix the language knows: one word
        // Accents, and letters that fold to two.
        {"zurich", {kHotel}},
        {"Z\xC3\x9CRICH", {kHotel}},
        {"strasse", {kShop}},
        {"stra\xC3\x9F"
         "e",
         {kShop}},
        {"creme brulee", {kShop}},
        // A category's name matches all of its entries; categories merged by case are one.
        {"mail", {"Home mail", "Work mail"}},
        {"accounts", {"Home mail", "Work mail"}},
        // Phrases: next to each other, in order, white space of any kind and length between.
        {"\"view of the\"", {kHotel}},
        {"\"the view\"", {}},
        {"\"recovery words in\"", {"Work mail"}},
        {"\"frequent fly", {"Norwegian Air Shuttle"}},  // still being typed
        // Exclusion.
        {"mail -home", {"Work mail"}},
        {"-mail -travel -shopping", {"Visa Gold"}},
        {"mail -\"home mail\"", {"Work mail"}},
        // Prefixes.
        {"user:jane", {"Home mail", "Work mail"}},
        {"user:doe", {"Work mail"}},
        {"url:norwegian", {"Norwegian Air Shuttle"}},
        {"url:shuttle", {}},
        {"notes:lake", {kHotel}},
        {"desc:lake", {}},
        {"desc:mail", {"Home mail", "Work mail"}},
        {"cat:travel", {kHotel, "Norwegian Air Shuttle"}},
        {"cat:air", {}},
        {"-cat:travel -cat:email -cat:credit", {kShop}},
        {"desc:\"air shuttle\"", {"Norwegian Air Shuttle"}},
        {"USER:guest", {kHotel}},
        // Expiry: expired, or expiring within so many days.
        {"is:expired", {"Work mail"}},
        {"is:expired:10", {"Work mail"}},
        {"is:expired:30", {"Home mail", "Work mail"}},
        {"-is:expired cat:email", {"Home mail"}},
        {"is:soon", {}},
        // Cards: by description, bank and name on the card; never the card type or billing.
        {"nordbank", {"Visa Gold"}},
        {"jane doe", {"Visa Gold", "Work mail"}},
        {"gold", {"Visa Gold"}},
        {"oslo", {}},
        // Secrets are not searched by an index without them.
        {"hunter2", {}},
        {"4111", {}},
        {"fjord", {}},
        // What the tree hides is never found.
        {"ghost", {}},
        {"empty", {}},
    };
    // The query is streamed into each failure so a broken case can be told apart from the others.
    for (const QueryCase& c : cases)
        EXPECT_EQ(Found(c.query), c.found) << c.query;
}

TEST_F(VaultSearchTest, EmptyQueriesShowEveryEntry)
{
    // Six entries: the description-less "ghost" record and the empty category never show, even
    // when nothing filters.
    const Descriptions all = {"Visa Gold", "Home mail", "Work mail", kShop, kHotel, "Norwegian Air Shuttle"};
    // Each of these parses to no terms at all: blanks, a prefix with no word, a lone minus and an
    // empty phrase. No terms means no filter.
    for (const char* query : {"", "   ", "user:", "-", "\"\""})
        EXPECT_EQ(Found(query), all) << query;
}

TEST_F(VaultSearchTest, SecretsAreSearchedOnlyByAnIndexThatHoldsThem)
{
    EXPECT_EQ(Found("hunter2", true), Descriptions({"Work mail"}));
    EXPECT_EQ(Found("4111", true), Descriptions({"Visa Gold"}));
    // The hyphen inside a word keeps "fjord-secret" one term rather than an exclusion, so it
    // matches the password.
    EXPECT_EQ(Found("fjord-secret", true), Descriptions({"Norwegian Air Shuttle"}));
    // The verification number is never searched.
    EXPECT_EQ(Found("123", true), Descriptions({"Norwegian Air Shuttle"}));  // its notes hold 12345
    const VaultSearchIndex without(m_list.categories, m_list.records, VaultTextEncoding::Cp1252, false);
    const VaultSearchIndex with(m_list.categories, m_list.records, VaultTextEncoding::Cp1252, true);
    EXPECT_FALSE(without.HoldsSecrets());
    EXPECT_TRUE(with.HoldsSecrets());
    // Six again: the index counts only entries the tree shows, not the ghost record or the
    // category.
    EXPECT_EQ(with.EntryCount(), 6u);
}

TEST_F(VaultSearchTest, ReadsUtf8VaultText)
{
    std::string document = "<Version>1.1</Version>";
    document += MakeLogonRecord(Logon("Reisen", "Hotel Z\xC3\xBCrich"));
    // Both descriptions are UTF-8, one with a multi-byte punctuation character, to check decoding
    // beyond accented letters.
    document += MakeLogonRecord(Logon("Reisen", "\xC3\x85lesund \xE2\x80\x94 ferry"));
    const RecordList list = BuildRecordList(document);
    const VaultSearchIndex index(list.categories, list.records, VaultTextEncoding::Utf8, false);
    EXPECT_EQ(index.Find(ParseSearchQuery("zurich"), kNow).size(), 1u);
    EXPECT_EQ(index.Find(ParseSearchQuery("alesund"), kNow).size(), 1u);
    // A term made of a single non-letter character still finds the entry holding it.
    EXPECT_EQ(index.Find(ParseSearchQuery("\xE2\x80\x94"), kNow).size(), 1u);
    // Read as Windows-1252 the same bytes are other letters.
    const VaultSearchIndex misread(list.categories, list.records, VaultTextEncoding::Cp1252, false);
    EXPECT_TRUE(misread.Find(ParseSearchQuery("zurich"), kNow).empty());
}

TEST(VaultSearchFolding, FoldsCaseAccentsAndWhiteSpace)
{
    struct FoldCase {
        const char* text;
        VaultTextEncoding encoding;
        const char* folded;
    };
    // Folding lowercases, strips accents, expands some letters to two, trims and collapses white
    // space runs to one space, and drops some invisible bytes. An undecodable UTF-8 byte becomes a
    // fixed substitute instead of vanishing.
    const FoldCase cases[] = {
        {"Z\xFCrich", VaultTextEncoding::Cp1252, "zurich"},
        {"Z\xC3\xBCrich", VaultTextEncoding::Utf8, "zurich"},
        {"Cr\xC3\xA8me Br\xC3\xBBl\xC3\xA9"
         "e",
         VaultTextEncoding::Utf8, "creme brulee"},
        {"Stra\xDF"
         "e",
         VaultTextEncoding::Cp1252, "strasse"},
        {"\xC4\xB0stanbul", VaultTextEncoding::Utf8, "istanbul"},
        {"\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1", VaultTextEncoding::Utf8,
         "\xCE\xBA\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xB5\xCF\x81\xCE\xB1"},  // Greek, tonos gone
        {"  two \t\r\n words\xA0here  ", VaultTextEncoding::Cp1252, "two words here"},
        {"soft\xADhyphen", VaultTextEncoding::Cp1252, "softhyphen"},
        {"bad \xFF byte", VaultTextEncoding::Utf8, "bad \xEF\xBF\xBD byte"},
        {"", VaultTextEncoding::Utf8, ""},
    };
    for (const FoldCase& c : cases)
        EXPECT_EQ(FoldForSearch(c.text, c.encoding), c.folded) << c.text;
}

TEST(VaultSearchFolding, NoByteFoldsToAControlCharacter)
{
    // Fields are kept apart by a control character: no folded text may hold one.
    for (int byte = 0; byte < 256; ++byte) {
        // A one-character string, so byte 0 is tested too rather than ending the text.
        const std::string text(1, static_cast<char>(byte));
        for (const char c : FoldForSearch(text, VaultTextEncoding::Cp1252))
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << byte;
    }
}

TEST(VaultSearchQuery, ReadsWordsPhrasesPrefixesAndExpiry)
{
    // With the defaults the lambda builds a plain, included word that is searched in every field.
    const auto text = [](const char* folded, bool excluded = false, std::optional<SearchField> field = {}) {
        SearchTerm term;
        term.text = folded;
        term.excluded = excluded;
        term.field = field;
        return term;
    };
    // withinDays 0 stands for plain "is:expired"; "is:expired:30" gives 30.
    const auto expired = [](int days, bool excluded = false) {
        SearchTerm term;
        term.kind = SearchTerm::Kind::Expired;
        term.withinDays = days;
        term.excluded = excluded;
        return term;
    };
    struct ParseCase {
        const char* query;
        std::vector<SearchTerm> terms;
    };
    // Unknown or malformed "is:" forms fall back to plain words. A lone "-" is dropped while a
    // hyphen inside a word stays. A prefix followed by a space yields no term of its own, and the
    // next word is plain.
    const ParseCase cases[] = {
        {"Air  Norwegian", {text("air"), text("norwegian")}},
        {"-home", {text("home", true)}},
        {"\"Two   Words\" x", {text("two words"), text("x")}},
        {"-user:\"Jane Doe\"", {text("jane doe", true, SearchField::UserName)}},
        {"url:https://a.b", {text("https://a.b", false, SearchField::WebSite)}},
        {"NOTES:x cat:y desc:z",
         {text("x", false, SearchField::Notes), text("y", false, SearchField::Category),
          text("z", false, SearchField::Description)}},
        {"https://a.b", {text("https://a.b")}},
        {"is:expired -is:expired:30", {expired(0), expired(30, true)}},
        {"is:expired:x is:later", {text("is:expired:x"), text("is:later")}},
        {"a-b - \"c\" -", {text("a-b"), text("c")}},
        {"user: bob", {text("bob")}},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(ParseSearchQuery(c.query).terms, c.terms) << c.query;
}

}  // namespace
