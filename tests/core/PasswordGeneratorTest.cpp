/*
 * Tests for password generation. PasswordRanges picks the enabled character ranges in a fixed
 * order. GeneratePassword asks an injected RandomSource first for a range index and then for a
 * position in that range, drops excluded characters, and gives up after a bounded number of draws.
 * ParsePasswordLength reads a leading integer clamped to kMaxPasswordLength. ScriptedSource feeds
 * chosen answers and records each bound, so every draw can be traced.
 */
#include "core/PasswordGenerator.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace {

// A random source that answers from a queue of scripted values (then 0) and records every
// bound it was asked for.
class ScriptedSource {
public:
    // The returned lambda captures this, so the ScriptedSource must outlive any RandomSource it
    // hands out. Once the script is used up every answer is 0, the first character of the first
    // range.
    explicit ScriptedSource(std::deque<std::uint32_t> answers = {}) : m_answers(std::move(answers)) {}

    RandomSource Source()
    {
        return [this](std::uint32_t n) {
            m_bounds.push_back(n);
            std::uint32_t value = 0;
            if (!m_answers.empty()) {
                value = m_answers.front();
                m_answers.pop_front();
            }
            // An answer outside [0, n) would mean the script itself is wrong, not the generator.
            EXPECT_LT(value, n) << "the script answered outside the bound";
            return value;
        };
    }
    const std::vector<std::uint32_t>& Bounds() const { return m_bounds; }

private:
    std::deque<std::uint32_t> m_answers;
    std::vector<std::uint32_t> m_bounds;
};

// The enabled ranges come back in the order upper, lower, digits, special: 26, 26, 10 and 15
// characters. Disabled ones are simply left out.
TEST(PasswordGeneratorTest, RangesKeepTheirFixedOrder)
{
    const std::vector<CharRange> all = PasswordRanges(true, true, true, true);
    ASSERT_EQ(all.size(), 4u);
    const std::pair<char, std::uint32_t> expected[] = {{'A', 26}, {'a', 26}, {'0', 10}, {'!', 15}};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].first, expected[i].first);
        EXPECT_EQ(all[i].count, expected[i].second);
    }
    // The special range ends at the slash.
    EXPECT_EQ(static_cast<char>(kSpecialRange.first + kSpecialRange.count - 1), '/');

    const std::vector<CharRange> some = PasswordRanges(false, true, false, true);
    ASSERT_EQ(some.size(), 2u);
    EXPECT_EQ(some[0].first, 'a');
    EXPECT_EQ(some[1].first, '!');
    EXPECT_TRUE(PasswordRanges(false, false, false, false).empty());
}

// The answers are read in pairs: (0,25) gives 'A'+25 = 'Z', (1,0) gives 'a', (2,9) gives '9',
// (3,14) gives '/', (3,0) gives '!', and (1,25) gives 'z'.
TEST(PasswordGeneratorTest, EachDrawPicksARangeThenACharacterOfIt)
{
    // Ranges are drawn with equal chance whatever their size: the first draw of each
    // character is bounded by the number of ranges, the second by the size of the one chosen.
    ScriptedSource script({0, 25, 1, 0, 2, 9, 3, 14, 3, 0, 1, 25});
    const GeneratedPassword result = GeneratePassword(PasswordRanges(true, true, true, true), "", 6, script.Source());
    EXPECT_EQ(result.text, "Za9/!z");
    EXPECT_EQ(result.draws, 6);
    const std::vector<std::uint32_t> bounds = {4, 26, 4, 26, 4, 10, 4, 15, 4, 15, 4, 26};
    EXPECT_EQ(script.Bounds(), bounds);
}

// The first pair (1,0) yields the excluded "a". That rejected draw still counts, so two accepted
// characters take three draws.
TEST(PasswordGeneratorTest, ExcludedCharactersAreDroppedExactly)
{
    // Upper and lower case only: "a" is excluded, "A" is not.
    ScriptedSource script({1, 0, 0, 0, 1, 1});
    const GeneratedPassword result =
        GeneratePassword(PasswordRanges(true, true, false, false), "a", 2, script.Source());
    EXPECT_EQ(result.text, "Ab");
    EXPECT_EQ(result.draws, 3);
}

// With every digit excluded and every answer 0, no draw is ever accepted. The generator stops
// after length + 10000 draws, each asking the source twice.
TEST(PasswordGeneratorTest, EverythingExcludedGivesUpAfterLengthPlusTenThousandDraws)
{
    ScriptedSource script;
    const GeneratedPassword result =
        GeneratePassword(PasswordRanges(false, false, true, false), "0123456789", 8, script.Source());
    EXPECT_EQ(result.text, "");
    EXPECT_EQ(result.draws, 8 + 10000);
    EXPECT_EQ(script.Bounds().size(), 2u * (8 + 10000));
}

// Generation stops once draws plus accepted characters reach length + 10000. With every draw
// accepted the output is the smaller of length and half of length + 10000, rounded up. For
// example, 30000 gives (30000 + 10000) / 2 = 20000.
TEST(PasswordGeneratorTest, LongLengthsStopWhereDrawsAndAcceptedMeetTheBound)
{
    struct Case {
        std::int64_t length;
        std::size_t expectedLength;
    };
    const Case cases[] = {
        {1, 1},         {8, 8}, {10001, 10001},  // 2 * 10000 still lies below 20001
        {10002, 10001},                          // (10002 + 10000) / 2
        {10003, 10002},                          // (10003 + 10000) / 2, rounded up
        {30000, 20000},
    };
    for (const Case& c : cases) {
        ScriptedSource script;
        const GeneratedPassword result =
            GeneratePassword(PasswordRanges(false, false, true, false), "", c.length, script.Source());
        EXPECT_EQ(result.text.size(), c.expectedLength) << "length " << c.length;
        EXPECT_EQ(result.text, std::string(c.expectedLength, '0')) << "length " << c.length;
        EXPECT_EQ(result.draws, static_cast<std::int64_t>(c.expectedLength)) << "length " << c.length;
    }
}

// No ranges, a zero length or a negative length return at once, without a single call to the
// source.
TEST(PasswordGeneratorTest, NothingIsDrawnWithoutRangesOrLength)
{
    ScriptedSource script;
    EXPECT_EQ(GeneratePassword({}, "", 8, script.Source()).text, "");
    EXPECT_EQ(GeneratePassword(PasswordRanges(true, false, false, false), "", 0, script.Source()).text, "");
    EXPECT_EQ(GeneratePassword(PasswordRanges(true, false, false, false), "", -3, script.Source()).text, "");
    EXPECT_TRUE(script.Bounds().empty());
}

// Leading spaces or tabs and one sign are allowed, and the digits stop at the first other
// character. A sign followed by a space reads as 0. Values of any size clamp to plus or minus
// kMaxPasswordLength instead of overflowing.
TEST(PasswordGeneratorTest, LengthIsTheIntegerAtTheStartOfTheText)
{
    const std::pair<const char*, std::int64_t> cases[] = {
        {"8", 8},
        {"  12", 12},
        {"\t+7", 7},
        {"-5", -5},
        {"16 characters", 16},
        {"3.9", 3},
        {"", 0},
        {"abc", 0},
        {"- 4", 0},
        {"0", 0},
        {"00020", 20},
        {"100000", 100000},
        {"100001", kMaxPasswordLength},
        {"99999999999999999999999999999", kMaxPasswordLength},
        {"-99999999999999999999999999999", -kMaxPasswordLength},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParsePasswordLength(text), expected) << '"' << text << '"';
}

// The length is clamped to kMaxPasswordLength first, so the draw bound is (kMaxPasswordLength +
// 10000) / 2 rounded up, which the "+ 1" in integer division gives.
TEST(PasswordGeneratorTest, AHugeLengthIsClampedBeforeDrawing)
{
    ScriptedSource script;
    const GeneratedPassword result =
        GeneratePassword(PasswordRanges(false, false, true, false), "", kMaxPasswordLength * 1000, script.Source());
    EXPECT_EQ(result.text.size(), static_cast<std::size_t>((kMaxPasswordLength + 10000 + 1) / 2));
}

}  // namespace
