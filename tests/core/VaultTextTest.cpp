/*
 * Tests the vault's text format layer. The tests cover reading a tag's value, recognising record
 * kinds and flags, replacing or appending a field, and splitting a document into records. They
 * also cover writing new-vault, category, logon, card and saved documents, and spotting vault tags
 * inside user values. Two randomized tests compare the one-pass splitter and the multi-tag reader
 * against plain rules built from single-tag reads. Parameterized suites take each test's name from
 * its case's name field.
 */
#include <array>
#include "core/VaultText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// gtest uses the returned text as the test name, so case names must be valid identifiers, hence
// the CamelCase names in the parameter tables.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& testCase)
{
    return testCase.param.name;
}

// ---------------------------------------------------------------------------
// Reading fields

struct TagCase {
    const char* name;
    std::string text;
    std::string tag;
    std::string expected;
};

// Each TagCase is checked twice, once per reader.
class GetTagValueTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(GetTagValueTest, ReadsTheFirstField)
{
    const TagCase& c = GetParam();
    // GetTagValue returns a string and FindTagValue a view; both must agree on every case.
    EXPECT_EQ(GetTagValue(c.text, c.tag), c.expected);
    EXPECT_EQ(FindTagValue(c.text, c.tag), c.expected);
}

// The cases spell out the reading rules. Tag names match ignoring ASCII letter case only. The
// closing tag is searched only after the opening tag. Leading white space is trimmed, including
// CR, LF, vertical tab and form feed. Trailing spaces and tabs go, but a trailing line break
// stays, so "a \r\n \t" reads as "a \r\n". A missing tag or an unclosed field reads as empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetTagValueTest,
    ::testing::Values(TagCase{"MixedCaseTags", "<HEADER>Mail</header>", "Header", "Mail"},
                      TagCase{"MixedCaseTagArgument", "<Header>Mail</Header>", "hEADER", "Mail"},
                      TagCase{"LeadingSpaceTrailingSpaceAndTab", "<Header> Mail \t</Header>", "Header", "Mail"},
                      TagCase{"LeadingLineBreaksAndControlSpace", "<Notes>\r\n\v\f\t line</Notes>", "Notes", "line"},
                      TagCase{"TrailingLineBreakStays", "<Notes>line\r\n</Notes>", "Notes", "line\r\n"},
                      TagCase{"TrailingBlanksBeforeLineBreakStay", "<Notes>a \r\n \t</Notes>", "Notes", "a \r\n"},
                      TagCase{"OnlyWhiteSpace", "<Notes> \t\r\n </Notes>", "Notes", ""},
                      TagCase{"MissingTag", "<Header>Mail</Header>", "Description", ""},
                      TagCase{"MissingClosingTag", "<Header>Mail", "Header", ""},
                      TagCase{"ClosingTagOnlyBeforeOpening", "</Header>x<Header>y", "Header", ""},
                      TagCase{"ClosingTagSearchedAfterOpening", "</Header>x<Header>y</Header>", "Header", "y"},
                      TagCase{"FirstOfTwoFields", "<Header>a</Header><Header>b</Header>", "Header", "a"},
                      TagCase{"EmptyText", "", "Version", ""},
                      TagCase{"TagIsNotAPrefixMatch", "<Headers>a</Headers><Header>b</Header>", "Header", "b"},
                      // No escaping: a later field's opening tag inside an earlier value is read as that field.
                      TagCase{"LaterTagInsideEarlierValue", "<Notes>see <url>x</Notes><URL>real</URL>", "URL",
                              "x</Notes><URL>real"},
                      TagCase{"BytesAboveAsciiKept", "<Header>Caf\xE9 \xC4\x80</Header>", "Header", "Caf\xE9 \xC4\x80"},
                      // Only ASCII letters fold: 0xC4 and 0xE4 are different bytes.
                      TagCase{"NonAsciiTagBytesDoNotFold", "<\xC4>v</\xC4>", "\xE4", ""},
                      TagCase{"NulBytesInValue", "<Notes>a\0b</Notes>"s, "Notes", "a\0b"s}),
    CaseName<TagCase>);

// A vault text needs a Version element, tags in any case, holding a non-blank value.
TEST(VaultTextTest, VersionTestAcceptsBothDocumentFormsOnly)
{
    EXPECT_TRUE(IsVaultText("<Version>1.1</Version><Entry><Header>Mail</Header></Entry>"));
    EXPECT_TRUE(IsVaultText(MakeNewVaultText(true)));
    EXPECT_TRUE(IsVaultText(MakeNewVaultText(false)));
    EXPECT_TRUE(IsVaultText("<version>2</VERSION>"));

    EXPECT_FALSE(IsVaultText(""));
    // Random bytes fail the test, as a wrongly decrypted vault would.
    EXPECT_FALSE(IsVaultText("\x8f\x13Z\xff random bytes of a wrong password"));
    EXPECT_FALSE(IsVaultText("<Version></Version>"));
    EXPECT_FALSE(IsVaultText("<Version> \t</Version>"));
    EXPECT_FALSE(IsVaultText("<Version>1.1"));
}

// In the new-vault form the default categories sit inside Version, so its value runs from "1.1" up
// to the final closing Version tag.
TEST(VaultTextTest, NewVaultFormVersionValueHoldsTheRecords)
{
    EXPECT_EQ(GetTagValue(MakeNewVaultText(true), Tag::Version),
              "1.1<Entry><Header>Email accounts</Header></Entry><Entry><Header>Web sites</Header></Entry>"
              "<Entry><Header>Credit Cards</Header></Entry>");
}

struct KindCase {
    const char* name;
    std::string record;
    bool entry;
    bool creditCard;
};

// An entry is any record with a non-blank description. A card is an entry whose CreditCard value
// is exactly "TRUE", with the tag name matched in any case. Without a description the card flag is
// ignored.
TEST(VaultTextTest, RecordKinds)
{
    const KindCase cases[] = {
        {"category", "<Header>Web sites</Header>", false, false},
        {"empty description", "<Header>h</Header><Description></Description><Notes>n</Notes>", false, false},
        {"blank description", "<Header>h</Header><Description> \t</Description>", false, false},
        {"card flag without description", "<Header>h</Header><CreditCard>TRUE</CreditCard>", false, false},
        {"logon", "<Header>h</Header><Description>d</Description><CreditCard>FALSE</CreditCard>", true, false},
        {"no card flag", "<Description>d</Description>", true, false},
        {"card", "<Header>h</Header><Description>d</Description><CreditCard>TRUE</CreditCard>", true, true},
        {"card tag in other case", "<Description>d</Description><creditcard>TRUE</CREDITCARD>", true, true},
        {"lower-case true is logon", "<Description>d</Description><CreditCard>true</CreditCard>", true, false},
        {"other word is logon", "<Description>d</Description><CreditCard>TRUEX</CreditCard>", true, false},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsEntryRecord(c.record), c.entry);
        EXPECT_EQ(IsCreditCardRecord(c.record), c.creditCard);
    }
}

TEST(VaultTextTest, FlagIsSetByExactUpperCaseWordOnly)
{
    EXPECT_TRUE(IsFlagSet("TRUE"));
    // The value is not trimmed before the check, so padded "TRUE" is not set.
    for (const char* value : {"", "true", "True", "FALSE", "TRUE ", " TRUE", "1", "YES"})
        EXPECT_FALSE(IsFlagSet(value)) << '"' << value << '"';
}

// ---------------------------------------------------------------------------
// Changing fields

struct SetCase {
    const char* name;
    std::string text;
    std::string tag;
    std::string value;
    std::string expected;
};

// Each SetCase states the text, tag and value and the exact text SetTagValue must return.
class SetTagValueTest : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetTagValueTest, ReplacesOrAppends)
{
    const SetCase& c = GetParam();
    EXPECT_EQ(SetTagValue(c.text, c.tag, c.value), c.expected);
}

// A missing field is appended whole at the end, with nothing trimmed. An existing field has only
// its value replaced and keeps its tag spelling. Replacing a field also trims the whole result.
// The first field wins when there are duplicates.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetTagValueTest,
    ::testing::Values(
        SetCase{"AppendsWholeFieldAtTheEnd", "<Version>1.1</Version><Entry><Header>a</Header></Entry>", "OriginalPath",
                "/home/u/v.kvf",
                "<Version>1.1</Version><Entry><Header>a</Header></Entry><OriginalPath>/home/u/v.kvf</OriginalPath>"},
        SetCase{"AppendTrimsNothing", " text \n", "OriginalPath", " v ", " text \n<OriginalPath> v </OriginalPath>"},
        SetCase{"AppendToEmptyText", "", "OriginalPath", "", "<OriginalPath></OriginalPath>"},
        SetCase{"ReplacesJustTheValue", "<Version>1.1</Version><OriginalPath>old</OriginalPath><x/>", "OriginalPath",
                "new", "<Version>1.1</Version><OriginalPath>new</OriginalPath><x/>"},
        SetCase{"EmptyValueLeavesTagsTogether", "<Version>1.1</Version><OriginalPath>old</OriginalPath>",
                "OriginalPath", "", "<Version>1.1</Version><OriginalPath></OriginalPath>"},
        SetCase{"ExistingTagInOtherCaseKeepsItsCase", "<originalpath>old</ORIGINALPATH>", "OriginalPath", "new",
                "<originalpath>new</ORIGINALPATH>"},
        SetCase{"ReplacesFirstFieldOnly", "<A>1</A><A>2</A>", "A", "x", "<A>x</A><A>2</A>"},
        SetCase{"WholeResultIsTrimmed", " \r\n<A>x</A>\t\n", "A", "y", "<A>y</A>"},
        SetCase{"ValueIsNotTrimmedInside", "<A>x</A>", "A", " y ", "<A> y </A>"},
        // The closing tag is the first in the whole text, even one before the opening tag.
        SetCase{"ClosingTagFromStartOfText", "</A>mid<A>old</A>", "A", "new", "</A>mid<A>new</A>mid<A>old</A>"},
        // A field that was never closed is closed after the new value; the rest is kept.
        SetCase{"UnclosedFieldKeepsTheRest", "<A>old tail", "A", "new", "<A>new</A>old tail"}),
    CaseName<SetCase>);

TEST(VaultTextTest, SetThenGetReadsTheNewValue)
{
    // The appended OriginalPath lands after the Version element that holds the three categories.
    const std::string backup = SetTagValue(MakeNewVaultText(true), Tag::OriginalPath, "/data/my.kvf");
    EXPECT_EQ(GetTagValue(backup, Tag::OriginalPath), "/data/my.kvf");
    const std::string restored = SetTagValue(backup, Tag::OriginalPath, "");
    EXPECT_EQ(GetTagValue(restored, Tag::OriginalPath), "");
    // Clearing writes an empty field rather than removing it.
    EXPECT_NE(restored.find("<OriginalPath></OriginalPath>"), std::string::npos);
    // The extra field outside the records does not change the split: still three categories.
    EXPECT_EQ(SplitRecords(restored).size(), 3u);
}

// ---------------------------------------------------------------------------
// Splitting a document into records

TEST(SplitRecordsTest, SavedFormGivesRecordsInFileOrder)
{
    const std::string document =
        "<Version>1.1</Version><Entry><Header>Web sites</Header><Description>Shop</Description></Entry>"
        "<Entry><Header>Email accounts</Header></Entry>";
    // Records come back without their Entry wrappers, in file order.
    EXPECT_EQ(SplitRecords(document),
              (std::vector<std::string>{"<Header>Web sites</Header><Description>Shop</Description>",
                                        "<Header>Email accounts</Header>"}));
}

TEST(SplitRecordsTest, NewVaultFormGivesTheThreeDefaultCategories)
{
    // The records must come in kDefaultCategories order, and each must be a category rather than
    // an entry.
    const std::vector<std::string> records = SplitRecords(MakeNewVaultText(true));
    ASSERT_EQ(records.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(GetTagValue(records[i], Tag::Header), kDefaultCategories[i]);
        EXPECT_FALSE(IsEntryRecord(records[i]));
    }
    // Without default categories the document has no records at all.
    EXPECT_TRUE(SplitRecords(MakeNewVaultText(false)).empty());
}

struct SplitCase {
    const char* name;
    std::string document;
    std::vector<std::string> expected;
};

TEST(SplitRecordsTest, OddDocuments)
{
    // Only an exact-case closing tag counts as a record end.
    const SplitCase cases[] = {
        {"empty", "", {}},
        {"no closing tag", "<Version>1.1</Version><Entry><Header>a</Header>", {}},
        {"only lower-case closing tag", "<Entry><Header>a</Header></entry>", {}},
        {"records are trimmed", "<Entry> \r\n<Header>h</Header>\t </Entry>", {"<Header>h</Header>"}},
        {"text after last record ignored", "<Entry>a</Entry></Version>junk", {"a"}},
        {"opening tag in other case", "<ENTRY>a</Entry>", {"a"}},
        // The record ends at the first closing tag in any case, the next one starts after the exact one.
        {"mixed-case closing tag ends the record", "<Entry>a</ENTRY>b</Entry><Entry>c</Entry>", {"a", "c"}},
        {"missing opening tag gives an empty record", "<Entry>a</Entry>b</Entry>", {"a", ""}},
        // A value holding the closing tag splits its record in two.
        {"value holding closing tag",
         "<Version>1.1</Version><Entry><Header>H</Header><Description>D</Description><Notes>a</Entry>b</Notes>"
         "</Entry>",
         {"<Header>H</Header><Description>D</Description><Notes>a", ""}},
        // With no opening tag before it, the record is read from the next one.
        {"record read from beyond its closing tag", "</Entry><Entry>x</Entry>", {"x", "x"}},
        {"unclosed record after exact close", "</Entry><Entry>x", {""}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitRecords(c.document), c.expected);
    }
}

// The splitting rule written the plain way, rescanning the remaining text each time.
std::vector<std::string> SplitByRescanning(std::string remaining)
{
    std::vector<std::string> records;
    for (std::size_t end = remaining.find("</Entry>"); end != std::string::npos; end = remaining.find("</Entry>")) {
        records.push_back(GetTagValue(remaining, "Entry"));
        // 8 is the length of "</Entry>".
        remaining = remaining.substr(end + 8);
    }
    return records;
}

TEST(SplitRecordsTest, SameRecordsAsRescanningOnRandomTagSoup)
{
    // The one-pass splitter keeps where it last found each tag; any slip in that shows up
    // as a difference from the plain rule on documents made of mixed tags.
    const std::vector<std::string> pieces = {"<Entry>", "</Entry>", "<entry>",   "</ENTRY>", "</eNtry>",
                                             "<ENTRY>", "<Header>", "</Header>", "x",        " ",
                                             "\r\n",    "<",        "</",        "Entry>"};
    // A fixed seed makes every generated document repeatable, and a failure prints the document
    // that caused it.
    std::mt19937 random(20240517);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    // Lengths start at zero, so the empty document is checked too.
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 3000; ++round) {
        std::string document;
        for (int n = length(random); n > 0; --n)
            document += pieces[pick(random)];
        // ASSERT stops at the first mismatch so one slip does not flood the output.
        ASSERT_EQ(SplitRecords(document), SplitByRescanning(document)) << document;
    }
}

TEST(FindTagValuesTest, SameValuesAsOneTagAtATimeOnRandomTagSoup)
{
    // Reading several tags in one pass must give exactly what reading each alone gives,
    // however the tags are nested, repeated, cut short or spelled.
    const std::vector<std::string> pieces = {"<Header>",
                                             "</Header>",
                                             "<header>",
                                             "</HEADER>",
                                             "<Description>",
                                             "</description>",
                                             "<Expires>",
                                             "</Expires>",
                                             "<",
                                             "</",
                                             ">",
                                             "x",
                                             " ",
                                             "\t",
                                             "\r\n",
                                             "Header>",
                                             "<<",
                                             "<Head"};
    // Three tags read together, with pieces that spell them in several cases and cut them short.
    const std::array<std::string_view, 3> tags = {"Header", "Description", "Expires"};
    std::mt19937 random(777);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 30);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        for (int n = length(random); n > 0; --n)
            text += pieces[pick(random)];
        // The values are views into text, so text must outlive them, which holds within each
        // round.
        std::array<std::string_view, 3> values;
        // Fills values in the same order as tags; each slot must equal a single-tag read of that
        // tag.
        FindTagValues(text, tags, values);
        for (std::size_t i = 0; i < tags.size(); ++i)
            ASSERT_EQ(values[i], FindTagValue(text, tags[i])) << text << " / " << tags[i];
    }
}

// ---------------------------------------------------------------------------
// Writing

TEST(VaultTextWriteTest, NewVaultForms)
{
    EXPECT_EQ(MakeNewVaultText(true),
              "<Version>1.1<Entry><Header>Email accounts</Header></Entry><Entry><Header>Web sites</Header></Entry>"
              "<Entry><Header>Credit Cards</Header></Entry></Version>");
    // Without categories the Version element is closed at once, the saved form with no records.
    EXPECT_EQ(MakeNewVaultText(false), "<Version>1.1</Version>");
}

TEST(VaultTextWriteTest, CategoryRecords)
{
    // The in-memory form has no Entry wrapper; SplitRecords strips it and MakeSavedDocument adds
    // it back.
    EXPECT_EQ(MakeCategoryRecordInMemory("Web sites"), "<Header>Web sites</Header>");
    EXPECT_EQ(MakeCategoryRecord("Web sites"), "<Entry><Header>Web sites</Header></Entry>");
}

LogonFields SampleLogon()
{
    // Positional initialisation: header, description, user ID, password, URL, notes, expiry,
    // lock-down flag and old password, in that order. Reordering the struct's fields would
    // silently change this sample.
    return LogonFields{"Web sites",          "Shop", "jane", "s3cr%t", "https://shop.example/", "line 1\r\nline 2",
                       "127000000000000000", "TRUE", "old"};
}

CreditCardFields SampleCard()
{
    // Positional as well; the field order matches the card values checked in the read-back test.
    return CreditCardFields{"Credit Cards", "Visa",   "Visa",   "4111", "J Doe", "12/27", "123",  "Bank",        "Jane",
                            "Acme",         "1 Road", "Flat 2", "Town", "ST",    "12345", "Land", "j@x.example", "555"};
}

TEST(VaultTextWriteTest, LogonRecordByteForByte)
{
    // The CreditCard flag is written as "FALSE" straight after the description. This is the tag
    // order a logon record uses.
    EXPECT_EQ(MakeLogonRecord(SampleLogon()),
              "<Entry><Header>Web sites</Header><Description>Shop</Description><CreditCard>FALSE</CreditCard>"
              "<UserID>jane</UserID><Password>s3cr%t</Password><URL>https://shop.example/</URL>"
              "<Notes>line 1\r\nline 2</Notes><Expires>127000000000000000</Expires>"
              "<LockDownBrowser>TRUE</LockDownBrowser><PasswordOld>old</PasswordOld></Entry>");
}

TEST(VaultTextWriteTest, CreditCardRecordByteForByte)
{
    // The tab runs and spaces between some billing fields must be written byte for byte; readers
    // skip text between tags, so the values still read back.
    EXPECT_EQ(MakeCreditCardRecord(SampleCard()),
              "<Entry><Header>Credit Cards</Header><Description>Visa</Description><CreditCard>TRUE</CreditCard>"
              "<CardType>Visa</CardType><CardNumber>4111</CardNumber><NameOnCard>J Doe</NameOnCard>"
              "<Expiredate>12/27</Expiredate><CCVNumber>123</CCVNumber><BankName>Bank</BankName>"
              "<BillingName>Jane</BillingName>\t\t\t\t\t\t <BillingCompany>Acme</BillingCompany>"
              "<BillingAddress1>1 Road</BillingAddress1><BillingAddress2>Flat 2</BillingAddress2>\t\t\t\t\t\t "
              "<BillingCity>Town</BillingCity><BillingState>ST</BillingState><BillingPostcode>12345</BillingPostcode>"
              "<BillingCountry>Land</BillingCountry>\t\t\t\t\t\t <BillingEmail>j@x.example</BillingEmail>"
              "<BillingPhone>555</BillingPhone></Entry>");
}

TEST(VaultTextWriteTest, WrittenRecordsReadBackFieldByField)
{
    const LogonFields logon = SampleLogon();
    const CreditCardFields card = SampleCard();
    // Both records in one string split into two, so each field can be checked in its own record.
    const std::vector<std::string> records = SplitRecords(MakeLogonRecord(logon) + MakeCreditCardRecord(card));
    ASSERT_EQ(records.size(), 2u);

    // Both value lists follow the order of kEntryFieldTags, with the literal card flag third.
    const std::vector<std::string> logonValues = {logon.header,          logon.description, "FALSE",     logon.userId,
                                                  logon.password,        logon.url,         logon.notes, logon.expires,
                                                  logon.lockDownBrowser, logon.passwordOld};
    const std::vector<std::string> cardValues = {card.header,          card.description,    "TRUE",
                                                 card.cardType,        card.cardNumber,     card.nameOnCard,
                                                 card.expireDate,      card.ccvNumber,      card.bankName,
                                                 card.billingName,     card.billingCompany, card.billingAddress1,
                                                 card.billingAddress2, card.billingCity,    card.billingState,
                                                 card.billingPostcode, card.billingCountry, card.billingEmail,
                                                 card.billingPhone};
    // A logon entry holds the first ten field tags; a card entry the first three and the last sixteen.
    for (std::size_t i = 0; i < kEntryFieldTags.size(); ++i) {
        SCOPED_TRACE(std::string(kEntryFieldTags[i]));
        EXPECT_EQ(GetTagValue(records[0], kEntryFieldTags[i]), i < 10 ? logonValues[i] : "");
        // Card fields from index 10 on map back by 7 in cardValues: index 10 gives cardValues[3],
        // the card type, and the last, 25, gives cardValues[18], the billing phone.
        const std::string expectedCard = i < 3 ? cardValues[i] : i >= 10 ? cardValues[i - 7] : "";
        EXPECT_EQ(GetTagValue(records[1], kEntryFieldTags[i]), expectedCard);
    }
    EXPECT_FALSE(IsCreditCardRecord(records[0]));
    EXPECT_TRUE(IsCreditCardRecord(records[1]));
}

struct SavedCase {
    const char* name;
    std::vector<std::string> records;
    std::string expected;
};

TEST(VaultTextWriteTest, SavedDocument)
{
    // Records are written in the given order after a closed Version element.
    const SavedCase cases[] = {
        {"no records", {}, "<Version>1.1</Version>"},
        {"records in order",
         {"<Header>b</Header>", "<Header>a</Header>"},
         "<Version>1.1</Version><Entry><Header>b</Header></Entry><Entry><Header>a</Header></Entry>"},
        // A record that still holds its wrapper is not wrapped twice.
        {"doubled wrapper undone", {"<Entry>x</Entry>", "y"}, "<Version>1.1</Version><Entry>x</Entry><Entry>y</Entry>"},
        // The repair runs only when a doubled opening tag shows.
        {"doubled closing alone kept", {"x</Entry>"}, "<Version>1.1</Version><Entry>x</Entry></Entry>"},
        {"one pass, no rescan", {"<Entry><Entry>x"}, "<Version>1.1</Version><Entry><Entry>x</Entry>"},
    };
    for (const SavedCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MakeSavedDocument(c.records), c.expected);
    }
}

TEST(VaultTextWriteTest, SavedDocumentSplitsBackIntoItsRecords)
{
    // Records are taken in their in-memory form, so the saved document must split back into
    // exactly these strings.
    const std::vector<std::string> records = {MakeCategoryRecordInMemory("Email accounts"),
                                              SplitRecords(MakeLogonRecord(SampleLogon()))[0],
                                              SplitRecords(MakeCreditCardRecord(SampleCard()))[0]};
    const std::string document = MakeSavedDocument(records);
    EXPECT_TRUE(IsVaultText(document));
    EXPECT_EQ(SplitRecords(document), records);
}

TEST(VaultTextMarkupTest, FindsTheFirstTagOfTheFormatAValueHolds)
{
    struct MarkupCase {
        const char* value;
        const char* found;
    };
    // Only tags of the vault format count, opening or closing, matched ignoring letter case and
    // returned as written. "<Billing</BillingPhone>" yields the closing tag because "<Billing" is
    // not a known tag.
    const MarkupCase cases[] = {
        {"", ""},
        {"plain text", ""},
        {"a < b > c", ""},
        {"<html><b>bold</b></html>", ""},  // not tags of the vault format
        {"<notes>", "<notes>"},            // readers match tags ignoring letter case
        {"a</EntrY>b", "</EntrY>"},
        {"<note>", ""},
        {"<Notes", ""},
        {"x</Notes>y", "</Notes>"},
        {"my <Password> here", "<Password>"},
        {"<<Entry>", "<Entry>"},
        {"a</Entry><Entry>b", "</Entry>"},
        {"</Version>", "</Version>"},
        {"<OriginalPath>", "<OriginalPath>"},
        {"<Billing</BillingPhone>", "</BillingPhone>"},
        {"</>", ""},
    };
    for (const MarkupCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FindVaultMarkup(c.value), c.found);
    }
}

// Every value the check lets through reads back unchanged from a saved record.
TEST(VaultTextMarkupTest, ValuesWithoutMarkupReadBackWhole)
{
    // Each value looks tag-like but holds no complete vault tag. In the fourth, a control byte
    // sits between the bracket and the name.
    const std::string values[] = {"a < b",
                                  "<note>",
                                  "</",
                                  "<",
                                  ">",
                                  "x<Notes",
                                  "Notes>",
                                  "<\x13"
                                  "Entry>",
                                  "<</Notes"};
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(FindVaultMarkup(value).empty());
        LogonFields fields;
        fields.description = "d";
        fields.notes = value;
        fields.password = value;
        // Built as a full saved document, so the split and read run the same way as for a loaded
        // vault.
        const std::vector<std::string> records = SplitRecords("<Version>1.1</Version>" + MakeLogonRecord(fields));
        ASSERT_EQ(records.size(), 1u);
        // Both notes and password are checked, since a value in one field could cut into the next
        // tag's read.
        EXPECT_EQ(GetTagValue(records[0], Tag::Notes), value);
        EXPECT_EQ(GetTagValue(records[0], Tag::Password), value);
    }
}

}  // namespace
