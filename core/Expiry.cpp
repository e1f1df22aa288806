#include "core/Expiry.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>

#include "core/Clock.h"
#include "core/FileTime.h"
#include "core/SettingsTable.h"

namespace {

constexpr int kFirstYear = 1601;
constexpr int kLastYear = 9999;

constexpr const char* kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};

struct ExpiryMoment {
    long long unixSeconds;
    std::tm local;
};

// The seconds since 1970 UTC of an Expires value: digits only (no sign, no blanks), within
// 64 bits; nothing when it is empty or no such count.
std::optional<long long> ReadUnixSeconds(std::string_view expires)
{
    if (expires.empty())
        return std::nullopt;
    std::uint64_t ticks = 0;
    const char* end = expires.data() + expires.size();
    const auto [stop, error] = std::from_chars(expires.data(), end, ticks);
    if (error != std::errc{} || stop != end)
        return std::nullopt;
    return FileTimeToUnixSeconds(ticks);
}

// Moments from 2 January 1601 to 30 December 9999 UTC fall within years 1601 to 9999 in
// every time zone: no zone lies a whole day from UTC.
constexpr long long kSurelyShownFrom = -kSecondsFrom1601To1970 + 86'400;
constexpr long long kSurelyShownUntil = 253'402'128'000LL;  // 9999-12-30 00:00 UTC

// The moment of an Expires value, or nothing when it is empty or unreadable: a count as
// above and a local date with a four-digit year.
std::optional<ExpiryMoment> ReadExpiry(std::string_view expires)
{
    const std::optional<long long> seconds = ReadUnixSeconds(expires);
    if (!seconds)
        return std::nullopt;

    ExpiryMoment moment{};
    moment.unixSeconds = *seconds;
    const std::time_t time = static_cast<std::time_t>(moment.unixSeconds);
    if (static_cast<long long>(time) != moment.unixSeconds)
        return std::nullopt;  // beyond what this system's time type holds
    tzset();                  // follow TZ as it is now, as localtime does
    if (!localtime_r(&time, &moment.local))
        return std::nullopt;
    const long long year = moment.local.tm_year + 1900LL;
    if (year < kFirstYear || year > kLastYear || moment.local.tm_wday < 0 || moment.local.tm_wday > 6 ||
        moment.local.tm_mon < 0 || moment.local.tm_mon > 11)
        return std::nullopt;
    return moment;
}

}  // namespace

std::string FormatExpiry(std::string_view expires, bool& expired)
{
    expired = false;
    const std::optional<ExpiryMoment> moment = ReadExpiry(expires);
    if (!moment)
        return {};
    expired = moment->unixSeconds < Clock::NowSeconds();
    char text[128];
    const int length =
        std::snprintf(text, sizeof text, "%s, %s %02d, %04d", kDayNames[moment->local.tm_wday],
                      kMonthNames[moment->local.tm_mon], moment->local.tm_mday, moment->local.tm_year + 1900);
    return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

std::string ExpiryIsoDate(std::string_view expires)
{
    const std::optional<ExpiryMoment> moment = ReadExpiry(expires);
    if (!moment)
        return {};
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02d", moment->local.tm_year + 1900,
                                     moment->local.tm_mon + 1, moment->local.tm_mday);
    return length == 10 ? std::string(text, 10) : std::string();
}

std::optional<std::string> ExpiresFromIsoDate(std::string_view date)
{
    if (date.size() != 10 || date[4] != '-' || date[7] != '-')
        return std::nullopt;
    int parts[3] = {};
    const std::string_view pieces[3] = {date.substr(0, 4), date.substr(5, 2), date.substr(8, 2)};
    for (int i = 0; i < 3; ++i) {
        const char* end = pieces[i].data() + pieces[i].size();
        const auto [stop, error] = std::from_chars(pieces[i].data(), end, parts[i]);
        if (error != std::errc{} || stop != end)
            return std::nullopt;
    }
    std::tm local{};
    local.tm_year = parts[0] - 1900;
    local.tm_mon = parts[1] - 1;
    local.tm_mday = parts[2];
    local.tm_isdst = -1;
    tzset();
    const std::time_t time = std::mktime(&local);
    // mktime normalises 31 February into March: only a date that comes back as given is one.
    if (time == static_cast<std::time_t>(-1) || local.tm_year != parts[0] - 1900 || local.tm_mon != parts[1] - 1 ||
        local.tm_mday != parts[2])
        return std::nullopt;
    std::string expires = std::to_string(UnixSecondsToFileTime(static_cast<long long>(time)));
    if (ExpiryIsoDate(expires) != date)
        return std::nullopt;  // outside the years a date is shown for
    return expires;
}

bool IsExpired(std::string_view expires)
{
    return IsExpired(expires, Clock::NowSeconds());
}

bool IsExpired(std::string_view expires, long long nowSeconds)
{
    const std::optional<long long> seconds = ReadUnixSeconds(expires);
    if (!seconds || *seconds >= nowSeconds)
        return false;
    if (*seconds >= kSurelyShownFrom && *seconds < kSurelyShownUntil)
        return true;
    // Near the ends of the years shown, only the local date tells whether it is a date at all.
    return ReadExpiry(expires).has_value();
}

std::optional<long long> ExpirySeconds(std::string_view expires)
{
    const std::optional<long long> seconds = ReadUnixSeconds(expires);
    if (!seconds || (*seconds >= kSurelyShownFrom && *seconds < kSurelyShownUntil))
        return seconds;
    return ReadExpiry(expires) ? seconds : std::nullopt;
}

bool ExpiredNoticeWanted()
{
    return ReadSettingDword(Setting::DontShowExpireDlg) == 0;
}
