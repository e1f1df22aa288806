/*
 * Turns typed lengths into numbers and draws random passwords from the ticked character ranges.
 * Length parsing saturates or rejects rather than overflowing. GeneratePassword bounds its loop by
 * a draw count, so heavy exclusions end in a short password instead of a hang.
 */
#include "core/PasswordGenerator.h"

#include <algorithm>

namespace {

// White space as the C library's isspace sees it in the "C" locale.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Characters drawn past the wanted length before the generator gives up.
constexpr std::int64_t kSpareDraws = 10000;

}  // namespace

std::vector<CharRange> PasswordRanges(bool upper, bool lower, bool digits, bool special)
{
    std::vector<CharRange> ranges;
    if (upper)
        ranges.push_back(kUpperRange);
    if (lower)
        ranges.push_back(kLowerRange);
    if (digits)
        ranges.push_back(kDigitRange);
    if (special)
        ranges.push_back(kSpecialRange);
    return ranges;
}

std::int64_t ParsePasswordLength(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    std::int64_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        // Once past the maximum the rest of the digits change nothing.
        value = std::min(value * 10 + (text[pos] - '0'), kMaxPasswordLength + 1);
    }
    // Digits stop growing the value at kMaxPasswordLength + 1, then it is clamped: "  -123456789"
    // gives -100000, and "abc" gives 0.
    value = std::min(value, kMaxPasswordLength);
    return negative ? -value : value;
}

std::optional<int> ParseCountInRange(std::string_view text, int min, int max)
{
    // Leading zeros aside, four digits hold every count a box takes; more are too many.
    while (text.size() > 1 && text.front() == '0')
        text.remove_prefix(1);
    // Zeros are stripped down to one character, so "0007" reads as 7 and "0" stays "0"; four
    // digits cap the value at 9,999, far from int overflow.
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

std::optional<int> ParseGeneratorLength(std::string_view text)
{
    return ParseCountInRange(text, kMinGeneratorLength, kMaxGeneratorLength);
}

GeneratedPassword GeneratePassword(const std::vector<CharRange>& ranges, std::string_view exclude, std::int64_t length,
                                   const RandomSource& random)
{
    GeneratedPassword result;
    if (ranges.empty() || length <= 0)
        return result;
    length = std::min(length, kMaxPasswordLength);

    std::int64_t accepted = 0;
    // Each draw counts once in draws, and an accepted one counts again in accepted; with length 8
    // and every draw dropped, the loop stops after 10,008 draws with empty text.
    while (result.draws + accepted < length + kSpareDraws) {
        ++result.draws;
        // Two random calls per draw: one picks the range, the other the offset within it.
        const CharRange& range = ranges[random(static_cast<std::uint32_t>(ranges.size()))];
        const char c = static_cast<char>(range.first + random(range.count));
        if (!exclude.empty() && exclude.find(c) != std::string_view::npos)
            continue;
        result.text.push_back(c);
        // Stops as soon as the wanted length is reached, without another draw.
        if (++accepted == length)
            break;
    }
    return result;
}
