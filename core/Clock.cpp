/*
 * Now returns system time unless Pin has set a moment, and NowSeconds goes through Now, so one
 * pinned value governs both.
 */
#include "core/Clock.h"

namespace {
std::optional<Clock::TimePoint>& PinnedMoment()
{
    // A function-local static, empty until Pin stores a moment, and emptied again by
    // Pin(std::nullopt).
    static std::optional<Clock::TimePoint> moment;
    return moment;
}
}  // namespace

Clock::TimePoint Clock::Now()
{
    const auto& pinned = PinnedMoment();
    return pinned ? *pinned : std::chrono::system_clock::now();
}

long long Clock::NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(Now().time_since_epoch()).count();
}

void Clock::Pin(std::optional<TimePoint> moment)
{
    PinnedMoment() = moment;
}
