#include "platform/SecureRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <set>
#include <vector>

namespace {

// Feeds UniformBelow scripted 32-bit words and counts how many it took.
struct ScriptedWords {
    std::deque<std::uint32_t> words;
    int taken = 0;

    std::uint32_t Next()
    {
        ++taken;
        EXPECT_FALSE(words.empty()) << "drew more words than scripted";
        if (words.empty())
            return 0;
        const std::uint32_t word = words.front();
        words.pop_front();
        return word;
    }
};

TEST(SecureRandomTest, WordsThatWouldBiasTheResultAreDrawnAgain)
{
    // 2^32 = 429496729 * 10 + 6: the six highest words would make 0 to 5 likelier.
    struct Case {
        std::uint32_t n;
        std::vector<std::uint32_t> words;
        std::uint32_t expected;
        int taken;
    };
    const Case cases[] = {
        {10, {4294967289u}, 9, 1},                         // the highest word kept
        {10, {4294967290u, 4294967295u, 1234567u}, 7, 3},  // the six above it rejected
        {3, {4294967295u, 5u}, 2, 2},                      // 2^32 mod 3 = 1: only the top word goes
        {3, {4294967294u}, 2, 1},
        {256, {0xFFFFFFFFu}, 255, 1},  // a power of two rejects nothing
        {1, {0xFFFFFFFFu}, 0, 1},
        // Nearly half of all words go for n = 2^31 + 1: everything from n itself upwards.
        {0x80000001u, {0xFFFFFFFFu, 0x80000001u, 0x80000000u}, 0x80000000u, 3},
    };
    for (const Case& c : cases) {
        ScriptedWords script{{c.words.begin(), c.words.end()}};
        EXPECT_EQ(UniformBelow(c.n, [&] { return script.Next(); }), c.expected) << "n " << c.n;
        EXPECT_EQ(script.taken, c.taken) << "n " << c.n;
    }
}

TEST(SecureRandomTest, SystemSourceStaysInRangeAndReachesEveryValue)
{
    // Missing one of six values in 2000 fair draws has a chance far below 1e-100.
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::uint32_t value = SecureRandomBelow(6);
        ASSERT_LT(value, 6u);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(SecureRandomBelow(1), 0u);
    EXPECT_EQ(SecureRandomBelow(0), 0u);
}

}  // namespace
