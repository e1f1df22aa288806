#pragma once

#include <cstdint>

// File-time counts, as an entry's Expires value holds them: 100-nanosecond ticks since
// 1 January 1601 UTC.
inline constexpr std::uint64_t kFileTimeTicksPerSecond = 10'000'000;
inline constexpr long long kSecondsFrom1601To1970 = 11'644'473'600LL;

// Seconds since 1970 (UTC) of a file-time count, whole seconds.
constexpr long long FileTimeToUnixSeconds(std::uint64_t ticks)
{
    return static_cast<long long>(ticks / kFileTimeTicksPerSecond) - kSecondsFrom1601To1970;
}

// The file-time count of a moment in seconds since 1970 (UTC); moments before 1601 give 0.
constexpr std::uint64_t UnixSecondsToFileTime(long long unixSeconds)
{
    const long long since1601 = unixSeconds + kSecondsFrom1601To1970;
    return since1601 < 0 ? 0 : static_cast<std::uint64_t>(since1601) * kFileTimeTicksPerSecond;
}
