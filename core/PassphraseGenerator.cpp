/*
 * Draws passphrases as uniform, independent word picks from the compiled list, and reports their
 * entropy.
 */
#include "core/PassphraseGenerator.h"

#include <algorithm>
#include <cmath>

double PassphraseEntropyBits(int words)
{
    // With 7,776 words each word adds about 12.9 bits, so 6 words give about 77.5; the count is
    // not clamped here.
    return words * std::log2(static_cast<double>(PassphraseWordList().size()));
}

std::string GeneratePassphrase(int words, const RandomSource& random)
{
    const std::span<const std::string_view> list = PassphraseWordList();
    words = std::clamp(words, kMinPassphraseWords, kMaxPassphraseWords);
    std::string passphrase;
    // Reserved whole, so that growing it leaves no copy of the first words behind.
    passphrase.reserve(static_cast<std::size_t>(words) * 10);
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            passphrase.push_back(kPassphraseSeparator);
        // One draw per word, an index in [0, list size).
        passphrase.append(list[random(static_cast<std::uint32_t>(list.size()))]);
    }
    return passphrase;
}
