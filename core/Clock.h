#pragma once

#include <chrono>
#include <optional>

// The one clock the program reads the current time from. Tests pin it so that
// expiry and delays are checked without waiting.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static TimePoint Now();
    // Seconds since 1 January 1970 UTC, truncated.
    static long long NowSeconds();

    // Pins the clock to a moment (tests), or releases it with std::nullopt.
    static void Pin(std::optional<TimePoint> moment);
};
