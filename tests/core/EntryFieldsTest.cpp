/*
 * Checks the table that drives how entry fields are shown, the expiry text built from a stored
 * file-time count, and CSV export of entries. The export tests cover quoting, the fixed column
 * order, and conversion between the two vault text encodings and the two CSV encodings. When
 * Windows-1252 cannot hold some values, the export writes nothing and reports each entry that
 * could not be stored.
 */
#include "core/Clock.h"
#include "core/EntryFields.h"
#include "core/FileTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace {

TEST(EntryFieldsTest, TableShowsEveryEntryTagOnceAndNamesTheSecrets)
{
    // The set insert returns false on a repeated tag, which makes any tag listed twice fail the
    // test.
    std::set<std::string_view> shown;
    std::set<std::string_view> secrets;
    for (const EntryDisplayField& field : kEntryDisplayFields) {
        EXPECT_TRUE(shown.insert(field.tag).second) << field.tag;
        EXPECT_FALSE(field.label.empty());
        if (field.secret)
            secrets.insert(field.tag);
    }
    // Everything an entry holds is shown except its flags.
    for (const std::string_view tag : kEntryFieldTags) {
        // CreditCard and LockDownBrowser are the two tags allowed to have no display row.
        if (tag != Tag::CreditCard && tag != Tag::LockDownBrowser) {
            EXPECT_TRUE(shown.count(tag)) << tag;
        }
    }
    // Exactly these four tags are secret. Adding or removing a secret field requires changing this
    // set.
    EXPECT_EQ(secrets, (std::set<std::string_view>{Tag::Password, Tag::PasswordOld, Tag::CardNumber, Tag::CCVNumber}));
    EXPECT_EQ(CountEntryDisplayFields(EntryKind::CreditCard), 16);
    EXPECT_EQ(EntryDisplayFieldsOf(EntryKind::Logon).front().label, "Username or ID:");
    EXPECT_EQ(EntryFieldLabel(Tag::BillingCountry), "County:");
    // A tag with no display row gives an empty label.
    EXPECT_EQ(EntryFieldLabel(Tag::LockDownBrowser), "");
    // The kind depends on the exact text TRUE, so lowercase true falls back to Logon.
    EXPECT_EQ(EntryKindOf("<CreditCard>TRUE</CreditCard>"), EntryKind::CreditCard);
    EXPECT_EQ(EntryKindOf("<CreditCard>true</CreditCard>"), EntryKind::Logon);
}

TEST(EntryFieldsTest, ExpiryTextSaysNeverTheDateOrExpired)
{
    const long long now = Clock::NowSeconds();
    bool expired = true;
    // The flag is set to true beforehand so that this check shows the call resets it.
    EXPECT_EQ(ExpiryDisplayText("", expired), "Never");
    EXPECT_FALSE(expired);
    EXPECT_EQ(ExpiryDisplayText("not a count", expired), "Never");
    // 10 January 2005, 12:00 UTC.
    const std::string past = std::to_string(UnixSecondsToFileTime(1105358400));
    EXPECT_EQ(ExpiryDisplayText(past, expired), "Monday, January 10, 2005 Password Expired...");
    EXPECT_TRUE(expired);
    // 400 days is 34,560,000 seconds ahead of now, so the expiry lies in the future.
    const std::string future = std::to_string(UnixSecondsToFileTime(now + 400LL * 86400));
    const std::string text = ExpiryDisplayText(future, expired);
    EXPECT_FALSE(expired);
    EXPECT_EQ(text.find("Expired"), std::string::npos);
    // Converting from Unix seconds to a file time and back must return the same second.
    EXPECT_EQ(FileTimeToUnixSeconds(UnixSecondsToFileTime(now)), now);
}

TEST(EntryFieldsTest, CsvHasAHeaderRowAndOneQuotedRowPerEntry)
{
    // The first record is a category record with only a Header, so it produces no row. The output
    // is therefore the header line plus one row.
    const std::vector<std::string> records = {
        "<Header>Web sites</Header>",
        "<Header>Web sites</Header><Description>Bank, online</Description><CreditCard>FALSE</CreditCard>"
        "<UserID>jo\xE9</UserID><Password>s\"q</Password><Notes>a\r\nb</Notes>",
    };
    std::ostringstream out;
    EXPECT_TRUE(WriteEntriesCsv(out, records, VaultTextEncoding::Cp1252, CsvEncoding::Utf8).written);
    const std::string header =
        "Header,Description,CreditCard,UserID,Password,URL,Notes,Expires,LockDownBrowser,"
        "PasswordOld,CardType,CardNumber,NameOnCard,Expiredate,CCVNumber,BankName,BillingName,"
        "BillingCompany,BillingAddress1,BillingAddress2,BillingCity,BillingState,BillingPostcode,"
        "BillingCountry,BillingEmail,BillingPhone\r\n";
    // The row fills 7 of the 26 columns, and 19 trailing commas leave the rest empty. The comma,
    // the doubled quote and the CRLF each force quoting, and the Windows-1252 byte in UserID comes
    // out as UTF-8.
    EXPECT_EQ(out.str(), header + "Web sites,\"Bank, online\",FALSE,jo\xC3\xA9,\"s\"\"q\",,\"a\r\nb\"" +
                             std::string(19, ',') + "\r\n");
}

// Each vault encoding exported in each CSV encoding: characters convert where the target holds
// them; where Windows-1252 cannot, nothing is written and every such entry is named once with
// its fields, never with its values.
TEST(EntryFieldsTest, CsvInEitherEncodingConvertsOrRefusesNamingTheEntries)
{
    // utf8Latin carries the same text in UTF-8, which is why both can give the same Windows-1252
    // row. utf8Cyrillic and utf8Card hold characters Windows-1252 lacks.
    const std::string cp1252Entry =
        "<Header>Caf\xE9</Header><Description>\x80 Z\xFCrich</Description>"
        "<CreditCard>FALSE</CreditCard><Password>na\xEFve</Password>";
    const std::string utf8Latin =
        "<Header>Caf\u00E9</Header><Description>\u20AC Z\u00FCrich</Description>"
        "<CreditCard>FALSE</CreditCard><Password>na\u00EFve</Password>";
    const std::string utf8Cyrillic =
        "<Header>Mail</Header><Description>\u041F\u043E\u0447\u0442\u0430</Description>"
        "<CreditCard>FALSE</CreditCard><Password>\u5BC6\U0001F511</Password>"
        "<Notes>plain</Notes>";
    const std::string utf8Card =
        "<Header>Cards</Header><Description>Visa</Description><CreditCard>TRUE</CreditCard>"
        "<NameOnCard>\u05E9\u05DC\u05D5\u05DD</NameOnCard>";
    const struct {
        std::vector<std::string> records;
        VaultTextEncoding source;
        CsvEncoding target;
        std::string row;  // the first entry's row up to its password, when written
        std::vector<std::pair<std::string, std::vector<std::string_view>>> refused;
    } cases[] = {
        {{cp1252Entry},
         VaultTextEncoding::Cp1252,
         CsvEncoding::Utf8,
         "Caf\u00E9,\u20AC Z\u00FCrich,FALSE,,na\u00EFve",
         {}},
        {{cp1252Entry},
         VaultTextEncoding::Cp1252,
         CsvEncoding::Windows1252,
         "Caf\xE9,\x80 Z\xFCrich,FALSE,,na\xEFve",
         {}},
        {{utf8Latin}, VaultTextEncoding::Utf8, CsvEncoding::Windows1252, "Caf\xE9,\x80 Z\xFCrich,FALSE,,na\xEFve", {}},
        {{utf8Cyrillic},
         VaultTextEncoding::Utf8,
         CsvEncoding::Utf8,
         "Mail,\u041F\u043E\u0447\u0442\u0430,FALSE,,\u5BC6\U0001F511",
         {}},
        {{utf8Latin, utf8Cyrillic, utf8Card},
         VaultTextEncoding::Utf8,
         CsvEncoding::Windows1252,
         "",
         {{"\u041F\u043E\u0447\u0442\u0430", {"Description", "Password"}}, {"Visa", {"NameOnCard"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        std::ostringstream out;
        const CsvExportResult result = WriteEntriesCsv(out, c.records, c.source, c.target);
        // A file is written only when no entry is refused.
        EXPECT_EQ(result.written, c.refused.empty());
        if (c.refused.empty()) {
            const std::string csv = out.str();
            // The check starts just past the header's CRLF and compares only as many bytes as the
            // expected row holds.
            EXPECT_EQ(csv.substr(csv.find("\r\n") + 2, c.row.size()), c.row);
        } else {
            EXPECT_TRUE(out.str().empty());
        }
        // In the last case utf8Latin converts and is not listed. Mail is reported with just
        // Description and Password, because its Notes converts, and Visa is reported with only
        // NameOnCard.
        ASSERT_EQ(result.unstorable.size(), c.refused.size());
        for (std::size_t i = 0; i < c.refused.size(); ++i) {
            EXPECT_EQ(result.unstorable[i].description, c.refused[i].first);
            EXPECT_EQ(result.unstorable[i].tags, c.refused[i].second);
        }
    }
}

}  // namespace
