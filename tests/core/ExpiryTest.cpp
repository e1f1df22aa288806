#include "core/Expiry.h"

#include "core/Clock.h"
#include "core/Settings.h"
#include "tests/support/MemorySettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

constexpr long long kNow = 1105358400;  // Monday, 10 January 2005, 12:00:00 UTC
constexpr long long kDay = 24 * 60 * 60;
constexpr long long kTicksPerSecond = 10000000;

std::string FileTime(long long unixSeconds, long long extraTicks = 0)
{
    return std::to_string((unixSeconds + 11644473600LL) * kTicksPerSecond + extraTicks);
}

// Runs each test in a known time zone at a pinned moment, and puts TZ back afterwards.
class ExpiryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* tz = std::getenv("TZ"))
            m_savedTz = tz;
        UseTimeZone("UTC");
        Clock::Pin(Clock::TimePoint(std::chrono::seconds(kNow)));
    }

    void TearDown() override
    {
        Clock::Pin(std::nullopt);
        if (m_savedTz)
            setenv("TZ", m_savedTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    static void UseTimeZone(const char* tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }

private:
    std::optional<std::string> m_savedTz;
};

struct ExpiryCase {
    const char* name;
    std::string value;
    std::string text;
    bool expired;
};

TEST_F(ExpiryTest, DatesAndExpiredFlag)
{
    const ExpiryCase cases[] = {
        {"empty never expires", "", "", false},
        {"one day before now", FileTime(kNow - kDay), "Sunday, January 09, 2005", true},
        {"the current second", FileTime(kNow), "Monday, January 10, 2005", false},
        {"late in the current second", FileTime(kNow, kTicksPerSecond - 1), "Monday, January 10, 2005", false},
        {"the second before", FileTime(kNow - 1, kTicksPerSecond - 1), "Monday, January 10, 2005", true},
        {"one second after", FileTime(kNow + 1), "Monday, January 10, 2005", false},
        {"far future", FileTime(kNow + 3650 * kDay), "Thursday, January 08, 2015", false},
        {"start of the count", "0", "Monday, January 01, 1601", true},
        {"leading zeros", "000" + FileTime(kNow - kDay), "Sunday, January 09, 2005", true},
        {"last day of year 9999", FileTime(253402300799LL), "Friday, December 31, 9999", false},
    };
    for (const ExpiryCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool expired = !c.expired;
        EXPECT_EQ(FormatExpiry(c.value, expired), c.text);
        EXPECT_EQ(expired, c.expired);
        EXPECT_EQ(IsExpired(c.value), c.expired);
    }
}

TEST_F(ExpiryTest, UnreadableCountsReadAsEmpty)
{
    const std::string unreadable[] = {
        "abc",
        "-5",
        "+5",
        " " + FileTime(kNow - kDay),
        FileTime(kNow - kDay) + "\r\n",
        "12a",
        "1.5",
        "18446744073709551616",    // one more than 64 bits hold
        "18446744073709551615",    // 64 bits hold it, but it is year 58000-odd
        FileTime(253402300800LL),  // 1 January 10000
    };
    for (const std::string& value : unreadable) {
        SCOPED_TRACE(value);
        bool expired = true;
        EXPECT_EQ(FormatExpiry(value, expired), "");
        EXPECT_FALSE(expired);
        EXPECT_FALSE(IsExpired(value));
    }
}

TEST_F(ExpiryTest, EnglishNamesForEveryDayAndMonth)
{
    // The first of each month in 2005, midday UTC.
    const char* expected[12] = {
        "Saturday, January 01, 2005", "Tuesday, February 01, 2005", "Tuesday, March 01, 2005",
        "Friday, April 01, 2005",     "Sunday, May 01, 2005",       "Wednesday, June 01, 2005",
        "Friday, July 01, 2005",      "Monday, August 01, 2005",    "Thursday, September 01, 2005",
        "Saturday, October 01, 2005", "Tuesday, November 01, 2005", "Thursday, December 01, 2005",
    };
    const int daysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const long long january1 = 1104580800;  // 2005-01-01 12:00 UTC
    for (int month = 0; month < 12; ++month) {
        bool expired = false;
        EXPECT_EQ(FormatExpiry(FileTime(january1 + daysBefore[month] * kDay), expired), expected[month]);
    }
}

TEST_F(ExpiryTest, DateIsTheLocalDate)
{
    // 03:00 UTC on Monday is still Sunday evening five hours west; the expired flag does not move.
    const std::string value = FileTime(kNow - 9 * 60 * 60);
    bool expired = false;
    EXPECT_EQ(FormatExpiry(value, expired), "Monday, January 10, 2005");
    UseTimeZone("EST5");
    EXPECT_EQ(FormatExpiry(value, expired), "Sunday, January 09, 2005");
    EXPECT_TRUE(expired);
    UseTimeZone("JST-9");
    EXPECT_EQ(FormatExpiry(value, expired), "Monday, January 10, 2005");
    EXPECT_TRUE(expired);
}

TEST_F(ExpiryTest, FlagAtAGivenNowAgreesWithTheDateAtTheEndsOfTheYearsShown)
{
    // Near 1 January 1601 and 31 December 9999 UTC the local date decides whether a value is a
    // date at all, and only a date can have expired.
    const long long first = -11644473600LL;
    const long long yearEnd = 253402300800LL;        // 1 January 10000 UTC
    const long long lateNow = yearEnd + 400 * kDay;  // a now after every date shown
    const long long offsets[] = {0, 60, 4 * 3600, 10 * 3600, kDay - 1, kDay, kDay + 1, 2 * kDay};
    for (const char* zone : {"UTC", "EST5", "JST-9", "<-14>14", "<+14>-14"}) {
        UseTimeZone(zone);
        for (const long long offset : offsets) {
            const std::string early = FileTime(first + offset);
            const std::string late = FileTime(yearEnd - offset - 1);
            SCOPED_TRACE(std::string(zone) + " " + early + " " + late);
            bool expired = false;
            const bool earlyShown = !FormatExpiry(early, expired).empty();
            EXPECT_EQ(expired, earlyShown);
            EXPECT_EQ(IsExpired(early, kNow), earlyShown);
            bool unused = false;
            const bool lateShown = !FormatExpiry(late, unused).empty();
            EXPECT_EQ(IsExpired(late, lateNow), lateShown);
        }
    }
    // Elsewhere the moments alone are compared.
    EXPECT_TRUE(IsExpired(FileTime(kNow - 1), kNow));
    EXPECT_FALSE(IsExpired(FileTime(kNow), kNow));
    EXPECT_FALSE(IsExpired("", kNow));
    EXPECT_FALSE(IsExpired("12a", kNow));
}

class ExpiredNoticeTest : public ::testing::Test {
protected:
    void SetUp() override { SetSettingsBackend(&m_settings); }
    void TearDown() override { SetSettingsBackend(nullptr); }

    testsupport::MemorySettings m_settings;
};

TEST_F(ExpiredNoticeTest, FollowsDontShowExpireDlg)
{
    EXPECT_TRUE(ExpiredNoticeWanted());  // missing: the default 0

    struct {
        std::uint32_t stored;
        bool wanted;
    } const cases[] = {{0, true}, {1, false}, {2, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteSettingDword("DontShowExpireDlg", c.stored));
        EXPECT_EQ(ExpiredNoticeWanted(), c.wanted) << c.stored;
    }

    // A value of the wrong type reads as the default.
    ASSERT_TRUE(WriteSettingString("DontShowExpireDlg", "1"));
    EXPECT_TRUE(ExpiredNoticeWanted());
}

TEST_F(ExpiredNoticeTest, WantedWithoutAnyStore)
{
    SetSettingsBackend(nullptr);
    EXPECT_TRUE(ExpiredNoticeWanted());
}

}  // namespace

// The ISO date of exports and karvola-cli: the local date, and back to the start of that day.
TEST_F(ExpiryTest, IsoDatesRoundTripAsLocalDates)
{
    UseTimeZone("Pacific/Auckland");
    EXPECT_EQ(ExpiryIsoDate(FileTime(kNow)), "2005-01-11");  // already the 11th there
    const std::optional<std::string> start = ExpiresFromIsoDate("2005-01-11");
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(ExpiryIsoDate(*start), "2005-01-11");
    EXPECT_TRUE(IsExpired(*start));  // from the start of the 11th on, noon of the 10th UTC is past it

    EXPECT_EQ(ExpiryIsoDate(""), "");
    EXPECT_EQ(ExpiryIsoDate("not a count"), "");
    for (const char* bad : {"2005-02-30", "2005-13-01", "2005-1-11", "20050111", "2005-01-11x", "", "0000-01-01",
                            "1600-06-01", "+005-01-11"})
        EXPECT_FALSE(ExpiresFromIsoDate(bad).has_value()) << bad;
    EXPECT_TRUE(ExpiresFromIsoDate("9999-12-31").has_value());
}
