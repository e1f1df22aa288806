#include "core/Clock.h"
#include "core/EntryFields.h"
#include "core/FileTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

namespace {

TEST(EntryFieldsTest, TableShowsEveryEntryTagOnceAndNamesTheSecrets)
{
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
        if (tag != Tag::CreditCard && tag != Tag::LockDownBrowser) {
            EXPECT_TRUE(shown.count(tag)) << tag;
        }
    }
    EXPECT_EQ(secrets, (std::set<std::string_view>{Tag::Password, Tag::PasswordOld, Tag::CardNumber, Tag::CCVNumber}));
    EXPECT_EQ(CountEntryDisplayFields(EntryKind::CreditCard), 16);
    EXPECT_EQ(EntryDisplayFieldsOf(EntryKind::Logon).front().label, "Username or ID:");
    EXPECT_EQ(EntryFieldLabel(Tag::BillingCountry), "County:");
    EXPECT_EQ(EntryFieldLabel(Tag::LockDownBrowser), "");
    EXPECT_EQ(EntryKindOf("<CreditCard>TRUE</CreditCard>"), EntryKind::CreditCard);
    EXPECT_EQ(EntryKindOf("<CreditCard>true</CreditCard>"), EntryKind::Logon);
}

TEST(EntryFieldsTest, ExpiryTextSaysNeverTheDateOrExpired)
{
    const long long now = Clock::NowSeconds();
    bool expired = true;
    EXPECT_EQ(ExpiryDisplayText("", expired), "Never");
    EXPECT_FALSE(expired);
    EXPECT_EQ(ExpiryDisplayText("not a count", expired), "Never");
    // 10 January 2005, 12:00 UTC.
    const std::string past = std::to_string(UnixSecondsToFileTime(1105358400));
    EXPECT_EQ(ExpiryDisplayText(past, expired), "Monday, January 10, 2005 Password Expired...");
    EXPECT_TRUE(expired);
    const std::string future = std::to_string(UnixSecondsToFileTime(now + 400LL * 86400));
    const std::string text = ExpiryDisplayText(future, expired);
    EXPECT_FALSE(expired);
    EXPECT_EQ(text.find("Expired"), std::string::npos);
    EXPECT_EQ(FileTimeToUnixSeconds(UnixSecondsToFileTime(now)), now);
}

TEST(EntryFieldsTest, CsvHasAHeaderRowAndOneQuotedRowPerEntry)
{
    const std::vector<std::string> records = {
        "<Header>Web sites</Header>",
        "<Header>Web sites</Header><Description>Bank, online</Description><CreditCard>FALSE</CreditCard>"
        "<UserID>jo\xE9</UserID><Password>s\"q</Password><Notes>a\r\nb</Notes>",
    };
    std::ostringstream out;
    WriteEntriesCsv(out, records);
    const std::string header =
        "Header,Description,CreditCard,UserID,Password,URL,Notes,Expires,LockDownBrowser,"
        "PasswordOld,CardType,CardNumber,NameOnCard,Expiredate,CCVNumber,BankName,BillingName,"
        "BillingCompany,BillingAddress1,BillingAddress2,BillingCity,BillingState,BillingPostcode,"
        "BillingCountry,BillingEmail,BillingPhone\r\n";
    EXPECT_EQ(out.str(), header + "Web sites,\"Bank, online\",FALSE,jo\xC3\xA9,\"s\"\"q\",,\"a\r\nb\"" +
                             std::string(19, ',') + "\r\n");
}

}  // namespace
