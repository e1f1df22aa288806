#pragma once

#include "core/PasswordGenerator.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Passphrases: words drawn at random from a list shipped with the program (the EFF's large
// list for dice, 7,776 words; source and licence in the package's copyright file). Every word
// is drawn on its own with the same chance, so a passphrase of N words holds N times
// log2(7,776), about 12.9, bits whatever the guesser knows of the list.

// The list, compiled into the program.
std::span<const std::string_view> PassphraseWordList();

// The word counts a passphrase may have.
inline constexpr int kMinPassphraseWords = 3;
inline constexpr int kMaxPassphraseWords = 20;
// The count offered first: about 77 bits, "Good" for the strength meter.
inline constexpr int kDefaultPassphraseWords = 6;
// What stands between the words.
inline constexpr char kPassphraseSeparator = '-';

// The bits of a passphrase of this many words from the list.
double PassphraseEntropyBits(int words);

// A passphrase of `words` words (clamped to the counts above) joined by the separator. random
// must be uniform, as the secure source is (SecureRandomBelow); it is asked for one index per
// word.
std::string GeneratePassphrase(int words, const RandomSource& random);
