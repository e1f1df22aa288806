/*
 * Rates passwords with zxcvbn, feeding it the password and weak words taken from the entry or from
 * the vault file name, all in UTF-8. The bits are floored at zero and mapped to a band by fixed
 * thresholds. UrlHost and the word splitters decide which weak words zxcvbn sees. Converted copies
 * of the password are wiped after rating.
 */
#include "core/PasswordStrength.h"

#include "core/Cp1252.h"
#include "core/SecureWipe.h"
#include "core/VaultText.h"

#include <zxcvbn.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kWeakFrom = 40;
constexpr double kGoodFrom = 75;
constexpr double kExcellentFrom = 100;

// Words shorter than this match too much of any password to say anything about it.
constexpr std::size_t kShortestWeakWord = 3;

// Text in the vault's encoding as the UTF-8 zxcvbn reads.
std::string AsUtf8(std::string_view text, VaultTextEncoding encoding)
{
    return encoding == VaultTextEncoding::Cp1252 ? Cp1252ToUtf8(text) : std::string(text);
}

bool IsWordByte(unsigned char c)
{
    // Bytes beyond ASCII belong to letters in either encoding.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}

void AddWeakWord(std::vector<std::string>& words, std::string_view word)
{
    if (word.size() < kShortestWeakWord)
        return;
    // Duplicates are dropped by a linear search, so a word met in two fields is passed once.
    if (std::find(words.begin(), words.end(), word) == words.end())
        words.emplace_back(word);
}

// The field whole, then each of its words.
void AddFieldWords(std::vector<std::string>& words, std::string_view field)
{
    AddWeakWord(words, field);
    std::size_t start = 0;
    while (start < field.size()) {
        while (start < field.size() && !IsWordByte(static_cast<unsigned char>(field[start])))
            ++start;
        std::size_t end = start;
        while (end < field.size() && IsWordByte(static_cast<unsigned char>(field[end])))
            ++end;
        // A run is added apart only when shorter than the field, so a one-word field is not added
        // twice; "my-bank" gives "my-bank" and "bank", while "my" is too short.
        if (end - start < field.size())
            AddWeakWord(words, field.substr(start, end - start));
        start = end;
    }
}

}  // namespace

StrengthBand BandOfBits(double bits)
{
    // Checked from the top: 75.0 bits is Good, 74.9 is Weak.
    if (bits >= kExcellentFrom)
        return StrengthBand::Excellent;
    if (bits >= kGoodFrom)
        return StrengthBand::Good;
    if (bits >= kWeakFrom)
        return StrengthBand::Weak;
    return StrengthBand::Poor;
}

const char* BandName(StrengthBand band)
{
    switch (band) {
    case StrengthBand::Poor:
        return "Poor";
    case StrengthBand::Weak:
        return "Weak";
    case StrengthBand::Good:
        return "Good";
    case StrengthBand::Excellent:
        return "Excellent";
    }
    // Reached only for a value outside the four bands.
    return "Poor";
}

int ShownBits(double bits)
{
    // Negative bits show as 0, and 82.9 shows as 82.
    return static_cast<int>(std::floor(std::max(bits, 0.0)));
}

std::string StrengthText(const PasswordStrength& strength)
{
    return std::string(BandName(strength.band)) + " (" + std::to_string(ShownBits(strength.bits)) + " bits)";
}

PasswordStrength RatePassword(std::string_view password, const std::vector<std::string>& weakWords,
                              VaultTextEncoding encoding)
{
    PasswordStrength strength;
    // An empty password is 0 bits and Poor, and zxcvbn is not called.
    if (password.empty())
        return strength;
    std::string utf8 = AsUtf8(password, encoding);
    std::vector<std::string> words;
    words.reserve(weakWords.size());
    for (const std::string& word : weakWords)
        words.push_back(AsUtf8(word, encoding));
    // zxcvbn takes the words as a null-ended array of C strings, which point into words and stay
    // alive while it runs.
    std::vector<const char*> dictionary;
    dictionary.reserve(words.size() + 1);
    for (const std::string& word : words)
        dictionary.push_back(word.c_str());
    dictionary.push_back(nullptr);

    // No match details are asked for, only the bits.
    strength.bits = ZxcvbnMatch(utf8.c_str(), dictionary.data(), nullptr);
    SecureWipe(utf8);
    // A password shorter than its bits can be counted on is rated by what it is, not below 0.
    strength.bits = std::max(strength.bits, 0.0);
    strength.band = BandOfBits(strength.bits);
    return strength;
}

std::string_view UrlHost(std::string_view url)
{
    // Strips leading blanks, the scheme, everything from the first '/', '?' or '#', the user info
    // up to the last '@', then a port and trailing blanks.
    std::string_view rest = url;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos)
        rest.remove_prefix(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos)
        rest.remove_prefix(at + 1);
    // A port follows the last colon, unless the host is a bracketed address.
    if (const std::size_t colon = rest.rfind(':');
        colon != std::string_view::npos && rest.find(']', colon) == rest.npos)
        rest = rest.substr(0, colon);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t'))
        rest.remove_suffix(1);
    // "[::1]:443" gives "[::1]", while "[::1]" is kept whole because a ']' follows its last colon.
    return rest;
}

std::vector<std::string> EntryWeakWords(std::string_view description, std::string_view userId, std::string_view url,
                                        std::string_view category)
{
    std::vector<std::string> words;
    // The host stands in for the URL, so a path or query never becomes a weak word.
    for (const std::string_view field : {description, userId, UrlHost(url), category})
        AddFieldWords(words, field);
    return words;
}

std::vector<std::string> EntryWeakWords(std::string_view record)
{
    return EntryWeakWords(GetTagValue(record, Tag::Description), GetTagValue(record, Tag::UserID),
                          GetTagValue(record, Tag::URL), GetTagValue(record, Tag::Header));
}

std::vector<std::string> VaultPasswordWeakWords(std::string_view vaultPath)
{
    // With no '/', npos + 1 wraps to 0 and the whole path is the name; a dot at the start is kept,
    // so ".vault" stays whole.
    std::string_view name = vaultPath.substr(vaultPath.find_last_of('/') + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    std::vector<std::string> words;
    // "/data/My Vault.kvf" gives "My Vault" and "Vault".
    AddFieldWords(words, name);
    return words;
}

PasswordStrength RateVaultPassword(std::string_view password, VaultTextEncoding encoding, std::string_view vaultPath)
{
    // The file name is the file system's UTF-8, so the password is rated as UTF-8 too.
    std::string utf8 = AsUtf8(password, encoding);
    const PasswordStrength strength = RatePassword(utf8, VaultPasswordWeakWords(vaultPath), VaultTextEncoding::Utf8);
    SecureWipe(utf8);
    return strength;
}

bool NeedsWeakPasswordConfirmation(const PasswordStrength& strength)
{
    // Relies on the enum's order: Poor and Weak need confirming.
    return strength.band < StrengthBand::Good;
}
