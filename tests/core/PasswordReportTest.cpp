#include "core/FileTime.h"
#include "core/PasswordReport.h"
#include "core/VaultText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr long long kNow = 1'800'000'000;  // 2027-01-15
constexpr long long kDay = 24 * 60 * 60;

std::string ExpiresAt(long long seconds)
{
    return std::to_string(UnixSecondsToFileTime(seconds));
}

// A record's change time, for the tests: the value of a tag the vault's own texts do not have.
std::optional<long long> TestChangeTime(std::string_view record)
{
    const std::string value = GetTagValue(record, "TestChanged");
    if (value.empty())
        return std::nullopt;
    return std::stoll(value);
}

std::string Logon(const char* description, const char* password, std::string expires = {}, std::string extra = {})
{
    LogonFields fields;
    fields.header = "Web sites";
    fields.description = description;
    fields.userId = "jsmith";
    fields.password = password;
    fields.expires = std::move(expires);
    const std::string record = MakeLogonRecord(fields);
    return record + extra;
}

std::string Card()
{
    CreditCardFields card;
    card.header = "Cards";
    card.description = "Visa";
    card.cardNumber = "4111111111111111";
    card.ccvNumber = "123";
    return MakeCreditCardRecord(card);
}

// A small vault: one of each finding, and entries that must not be listed.
class PasswordReportTest : public ::testing::Test {
protected:
    enum Index { kCategory, kWeak, kBank, kShop, kExpired, kSoon, kLater, kOld, kCard, kNoPassword };

    std::vector<std::string> records = {
        "<Header>Web sites</Header>",
        Logon("Mail", "jsmith1"),
        Logon("Bank", "Qx7mP2kL9vRt4wZs8nBd"),
        Logon("Shop", "Qx7mP2kL9vRt4wZs8nBd"),
        Logon("Forum", "v8#Lq2!zWp5@nR7xTb3k", ExpiresAt(kNow - kDay)),
        Logon("Library", "Hk4$mZ9qPw2!tX6vNc8r", ExpiresAt(kNow + 10 * kDay)),
        Logon("Cinema", "Rb5@wQ8nLz3#kM7pXv2t", ExpiresAt(kNow + 60 * kDay)),
        Logon("Club", "Tz6!pK3wQm9@vL4xNb7r", {},
              "<TestChanged>" + std::to_string(kNow - 400 * kDay) + "</TestChanged>"),
        Card(),
        Logon("Notes only", ""),
    };
};

TEST_F(PasswordReportTest, ListsEachFindingOnce)
{
    records[kWeak] += "<TestChanged>" + std::to_string(kNow - 10 * kDay) + "</TestChanged>";
    const PasswordReport report = BuildPasswordReport(records, VaultTextEncoding::Cp1252, kNow, TestChangeTime);

    // Every logon with a password, once, weakest first; no card, no category, no empty password.
    ASSERT_EQ(report.rated.size(), 7u);
    EXPECT_EQ(report.rated.front().record, std::size_t{kWeak});
    EXPECT_EQ(report.rated.front().strength.band, StrengthBand::Poor);
    EXPECT_TRUE(std::is_sorted(report.rated.begin(), report.rated.end(), [](const RatedEntry& a, const RatedEntry& b) {
        return a.strength.bits < b.strength.bits;
    }));
    std::vector<std::size_t> rated;
    for (const RatedEntry& entry : report.rated)
        rated.push_back(entry.record);
    std::sort(rated.begin(), rated.end());
    EXPECT_EQ(rated, (std::vector<std::size_t>{kWeak, kBank, kShop, kExpired, kSoon, kLater, kOld}));

    ASSERT_EQ(report.reused.size(), 1u);
    EXPECT_EQ(report.reused[0], (std::vector<std::size_t>{kBank, kShop}));

    ASSERT_EQ(report.expiring.size(), 2u);
    EXPECT_EQ(report.expiring[0].record, std::size_t{kExpired});
    EXPECT_TRUE(report.expiring[0].expired);
    EXPECT_EQ(report.expiring[1].record, std::size_t{kSoon});
    EXPECT_FALSE(report.expiring[1].expired);

    EXPECT_TRUE(report.changeTimesKnown);
    EXPECT_EQ(report.unchanged, std::vector<std::size_t>{kOld});
}

TEST_F(PasswordReportTest, WithoutChangeTimesTheUnchangedListIsLeftOut)
{
    const PasswordReport report = BuildPasswordReport(records, VaultTextEncoding::Cp1252, kNow);
    EXPECT_FALSE(report.changeTimesKnown);
    EXPECT_TRUE(report.unchanged.empty());
    EXPECT_EQ(report.rated.size(), 7u);
}

TEST_F(PasswordReportTest, ThreeEntriesSharingAPasswordMakeOneGroup)
{
    records[kWeak] = Logon("Mail", "Qx7mP2kL9vRt4wZs8nBd");
    const PasswordReport report = BuildPasswordReport(records, VaultTextEncoding::Cp1252, kNow);
    ASSERT_EQ(report.reused.size(), 1u);
    EXPECT_EQ(report.reused[0], (std::vector<std::size_t>{kWeak, kBank, kShop}));
}

TEST_F(PasswordReportTest, TheEntrysOwnWordsCount)
{
    // "jsmith1" is the user name and a digit: rated as such, not as seven random characters.
    const PasswordReport report = BuildPasswordReport(records, VaultTextEncoding::Cp1252, kNow);
    EXPECT_EQ(report.rated.front().strength.bits,
              RatePassword("jsmith1", EntryWeakWords(records[kWeak]), VaultTextEncoding::Cp1252).bits);
    EXPECT_LT(report.rated.front().strength.bits, RatePassword("jsmith1", {}, VaultTextEncoding::Cp1252).bits);
}

}  // namespace
