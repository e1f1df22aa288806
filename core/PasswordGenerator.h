#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The password generator: random characters from the ranges the user ticked, leaving out the
// characters the user excluded.

// A uniform random integer in [0, n), n >= 1. The program draws from the operating system's
// secure source; tests script the draws.
using RandomSource = std::function<std::uint32_t(std::uint32_t n)>;

// A run of consecutive characters: the first one and how many.
struct CharRange {
    char first;
    std::uint32_t count;
};

inline constexpr CharRange kUpperRange{'A', 26};
inline constexpr CharRange kLowerRange{'a', 26};
inline constexpr CharRange kDigitRange{'0', 10};
// "!" to "/": the 15 characters with codes 0x21 to 0x2F.
inline constexpr CharRange kSpecialRange{'!', 15};

// The ticked ranges in their fixed order: A-Z, a-z, 0-9, special.
std::vector<CharRange> PasswordRanges(bool upper, bool lower, bool digits, bool special);

// The largest length the generator works with; a bigger wanted length is taken as this one.
// It keeps the draw loop short and its arithmetic far from overflow.
inline constexpr std::int64_t kMaxPasswordLength = 100000;

// The wanted length typed in a box: the integer at the start of text after leading white
// space, with an optional sign, up to the first non-digit; no digits give 0. A number beyond
// kMaxPasswordLength in either direction is clamped to it.
std::int64_t ParsePasswordLength(std::string_view text);

// The lengths the generator's length box takes.
inline constexpr int kMinGeneratorLength = 4;
inline constexpr int kMaxGeneratorLength = 128;
// A count typed in a box that takes digits only: a value from min to max (at most 9,999),
// written in digits alone; anything else (a sign, a blank, a letter, "t20") gives nothing.
std::optional<int> ParseCountInRange(std::string_view text, int min, int max);
// The length typed in the generator's box, from kMinGeneratorLength to kMaxGeneratorLength.
std::optional<int> ParseGeneratorLength(std::string_view text);

struct GeneratedPassword {
    std::string text;
    // How many characters were drawn, the dropped ones included.
    std::int64_t draws = 0;
};

// Draws until the password has `length` characters or draws plus accepted characters reach
// length + 10000, so that an exclusion list that drops most draws cannot loop for ever. Each
// draw picks a range (every range with the same chance, whatever its size), then a character
// of it (each with the same chance); a character found in `exclude` (exact, case-sensitive)
// is dropped. The result can be shorter than length, or empty. No ranges or a length of 0 or
// less give an empty password without drawing.
GeneratedPassword GeneratePassword(const std::vector<CharRange>& ranges, std::string_view exclude, std::int64_t length,
                                   const RandomSource& random);
