#include "core/PassphraseGenerator.h"
#include "core/PasswordGenerator.h"
#include "core/PasswordStrength.h"
#include "core/VaultText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// A uniform source with a fixed seed: the same "random" password on every run.
RandomSource SeededSource(std::mt19937& engine)
{
    return [&engine](std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(engine); };
}

std::string GeneratedPassword(int length)
{
    std::mt19937 engine(20261217);
    return GeneratePassword(PasswordRanges(true, true, true, true), "", length, SeededSource(engine)).text;
}

std::string GeneratedPassphrase(int words)
{
    std::mt19937 engine(1217);
    return GeneratePassphrase(words, SeededSource(engine));
}

std::string GardenClubEntry()
{
    LogonFields fields;
    fields.header = "Web sites";
    fields.description = "Garden club";
    fields.userId = "jsmith";
    fields.password = "irrelevant";
    fields.url = "https://www.gardenclub.example/login";
    return MakeLogonRecord(fields);
}

const std::string kEntry = GardenClubEntry();

struct BandCase {
    const char* what;
    std::string password;
    bool withEntryWords;
    StrengthBand band;
};

TEST(PasswordStrengthTest, PasswordsFallInTheirBands)
{
    const std::vector<BandCase> cases = {
        {"one letter", "a", false, StrengthBand::Poor},
        {"a common password", "password1", false, StrengthBand::Poor},
        {"the user name and a digit", "jsmith1", true, StrengthBand::Poor},
        {"the site's name and a year", "gardenclub2024", true, StrengthBand::Poor},
        // About 41 bits of the 47.6 that 8 draws from 62 characters hold at most.
        {"the default generator: 8 of A-Z a-z 0-9", GeneratedPassword(8), false, StrengthBand::Weak},
        {"20 generated characters", GeneratedPassword(20), false, StrengthBand::Excellent},
        {"a six-word passphrase", GeneratedPassphrase(6), false, StrengthBand::Excellent},
    };
    for (const BandCase& c : cases) {
        const std::vector<std::string> words = c.withEntryWords ? EntryWeakWords(kEntry) : std::vector<std::string>{};
        const PasswordStrength strength = RatePassword(c.password, words, VaultTextEncoding::Cp1252);
        EXPECT_EQ(BandName(strength.band), std::string(BandName(c.band))) << c.what << ": " << strength.bits << " bits";
        EXPECT_EQ(strength.band, BandOfBits(strength.bits)) << c.what;
    }
}

TEST(PasswordStrengthTest, TheEntrysOwnWordsLowerTheRating)
{
    for (const std::string password : {"jsmith1", "Jsmith1", "gardenclub1", "garden-club!"}) {
        const double alone = RatePassword(password, {}, VaultTextEncoding::Cp1252).bits;
        const double withWords = RatePassword(password, EntryWeakWords(kEntry), VaultTextEncoding::Cp1252).bits;
        EXPECT_LT(withWords, alone) << password;
    }
    // Words the password does not use change nothing.
    const std::string unrelated = GeneratedPassword(12);
    EXPECT_DOUBLE_EQ(RatePassword(unrelated, EntryWeakWords(kEntry), VaultTextEncoding::Cp1252).bits,
                     RatePassword(unrelated, {}, VaultTextEncoding::Cp1252).bits);
}

TEST(PasswordStrengthTest, BandsChangeAtTheirBoundaries)
{
    const std::pair<double, StrengthBand> cases[] = {
        {0, StrengthBand::Poor},        {39.99, StrengthBand::Poor},    {40, StrengthBand::Weak},
        {74.99, StrengthBand::Weak},    {75, StrengthBand::Good},       {99.99, StrengthBand::Good},
        {100, StrengthBand::Excellent}, {500, StrengthBand::Excellent},
    };
    for (const auto& [bits, band] : cases)
        EXPECT_EQ(BandOfBits(bits), band) << bits;
    EXPECT_EQ(StrengthText({82.7, StrengthBand::Good}), "Good (82 bits)");
    EXPECT_TRUE(NeedsWeakPasswordConfirmation({74.9, StrengthBand::Weak}));
    EXPECT_FALSE(NeedsWeakPasswordConfirmation({75, StrengthBand::Good}));
}

TEST(PasswordStrengthTest, AnEmptyPasswordIsPoorWithNoBits)
{
    const PasswordStrength strength = RatePassword("", {}, VaultTextEncoding::Utf8);
    EXPECT_EQ(strength.band, StrengthBand::Poor);
    EXPECT_EQ(strength.bits, 0);
}

TEST(PasswordStrengthTest, TheSameCharactersRateAlikeInEitherEncoding)
{
    // "Fjärilsgården9" in Windows-1252 and in UTF-8.
    const std::string cp1252 = "Fj\xe4rilsg\xe5rden9";
    const std::string utf8 = "Fj\xc3\xa4rilsg\xc3\xa5rden9";
    EXPECT_DOUBLE_EQ(RatePassword(cp1252, {"g\xe5rden"}, VaultTextEncoding::Cp1252).bits,
                     RatePassword(utf8, {"g\xc3\xa5rden"}, VaultTextEncoding::Utf8).bits);
}

TEST(PasswordStrengthTest, EntryWordsComeFromDescriptionUserHostAndCategory)
{
    const std::vector<std::string> words = EntryWeakWords(kEntry);
    const std::set<std::string> got(words.begin(), words.end());
    for (const char* expected : {"Garden club", "Garden", "club", "jsmith", "www.gardenclub.example", "gardenclub",
                                 "example", "Web sites", "sites"})
        EXPECT_EQ(got.count(expected), 1u) << expected;
    // Neither the password, nor the address's scheme and path, nor anything the entry does not say.
    for (const char* absent : {"irrelevant", "login", "https", "jsmith.example"})
        EXPECT_EQ(got.count(absent), 0u) << absent;
}

TEST(PasswordStrengthTest, TheHostOfAWebAddress)
{
    const std::pair<const char*, const char*> cases[] = {
        {"https://www.example.com/login?next=1", "www.example.com"},
        {"http://user:secret@mail.example.org:8443/", "mail.example.org"},
        {"example.net", "example.net"},
        {"  ftp://files.example.com#top", "files.example.com"},
        {"https://[2001:db8::1]/admin", "[2001:db8::1]"},
        {"", ""},
    };
    for (const auto& [url, host] : cases)
        EXPECT_EQ(UrlHost(url), host) << url;
}

TEST(GeneratorLengthTest, DigitsAloneFromFourTo128)
{
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"8", 8},
        {"4", 4},
        {"128", 128},
        {"0020", 20},
        {"3", std::nullopt},
        {"129", std::nullopt},
        {"t20", std::nullopt},
        {"20t", std::nullopt},
        {" 8", std::nullopt},
        {"+8", std::nullopt},
        {"-8", std::nullopt},
        {"", std::nullopt},
        {"99999", std::nullopt},
    };
    for (const auto& [text, length] : cases)
        EXPECT_EQ(ParseGeneratorLength(text), length) << '"' << text << '"';
    EXPECT_EQ(ParseCountInRange("3", 3, 20), 3);
    EXPECT_EQ(ParseCountInRange("21", 3, 20), std::nullopt);
}

TEST(PassphraseGeneratorTest, TheWordListIsLargeAndHasNoRepeats)
{
    const auto list = PassphraseWordList();
    ASSERT_EQ(list.size(), 7776u);
    EXPECT_EQ(list.front(), "abacus");
    EXPECT_EQ(list.back(), "zoom");
    EXPECT_EQ(std::set<std::string_view>(list.begin(), list.end()).size(), list.size());
}

TEST(PassphraseGeneratorTest, EachWordIsOneUniformDraw)
{
    std::vector<std::uint32_t> bounds;
    std::uint32_t next = 0;
    const std::uint32_t picks[] = {0, 7775, 1, 7774, 2, 3};
    const std::string passphrase = GeneratePassphrase(6, [&](std::uint32_t n) {
        bounds.push_back(n);
        return picks[next++];
    });
    EXPECT_EQ(bounds, std::vector<std::uint32_t>(6, 7776));
    const auto list = PassphraseWordList();
    std::string expected;
    for (const std::uint32_t pick : picks)
        expected += (expected.empty() ? "" : "-") + std::string(list[pick]);
    EXPECT_EQ(passphrase, expected);
}

TEST(PassphraseGeneratorTest, WordCountsAreClampedAndEntropyGrowsWithThem)
{
    const std::pair<int, int> counts[] = {
        {1, kMinPassphraseWords}, {3, 3}, {6, 6}, {20, 20}, {500, kMaxPassphraseWords}};
    for (const auto& [asked, drawn] : counts) {
        int draws = 0;
        GeneratePassphrase(asked, [&](std::uint32_t) {
            ++draws;
            return 0u;
        });
        EXPECT_EQ(draws, drawn) << asked;
    }
    EXPECT_NEAR(PassphraseEntropyBits(1), std::log2(7776.0), 1e-9);
    EXPECT_NEAR(PassphraseEntropyBits(6), 77.55, 0.01);
    // The default count is strong enough for the meter to call it Good by its own arithmetic.
    EXPECT_EQ(BandOfBits(PassphraseEntropyBits(kDefaultPassphraseWords)), StrengthBand::Good);
}

}  // namespace
