#pragma once

#include "core/VaultTextEncoding.h"

#include <string>
#include <string_view>
#include <vector>

// How hard a password is to guess, estimated by zxcvbn: the bits of guessing work and a band
// the user reads. Every place that rates a password (the meters under the password boxes, the
// vault password question, the password report, karvola-cli) rates it here, so they agree.

enum class StrengthBand { Poor, Weak, Good, Excellent };

struct PasswordStrength {
    double bits = 0;
    StrengthBand band = StrengthBand::Poor;
};

// Poor below 40 bits, Weak below 75, Good below 100, Excellent from 100.
StrengthBand BandOfBits(double bits);
// "Poor", "Weak", "Good" or "Excellent".
const char* BandName(StrengthBand band);
// The bits as shown: rounded down to a whole number.
int ShownBits(double bits);
// "Good (82 bits)": the band and the bits, never anything of the password.
std::string StrengthText(const PasswordStrength& strength);

// Rates a password held in the vault's encoding. weakWords are words the password must not
// lean on (what the entry says about itself); a password built from them counts as a guess
// from a short list. Nothing of the password is kept.
PasswordStrength RatePassword(std::string_view password, const std::vector<std::string>& weakWords,
                              VaultTextEncoding encoding);

// What an entry says about itself that a guesser would try first: its description, user
// name, web site host and category, whole and split into words. Read from a record text.
std::vector<std::string> EntryWeakWords(std::string_view record);
// The same from the fields themselves (an editor that has not built its record yet).
std::vector<std::string> EntryWeakWords(std::string_view description, std::string_view userId, std::string_view url,
                                        std::string_view category);
// The host of a web address: "www.example.com" for "https://user@www.example.com:8080/login".
std::string_view UrlHost(std::string_view url);

// What a vault password must not lean on: the vault file's name without its extension, whole
// and split into words, as the file system spells it (UTF-8 on this system).
std::vector<std::string> VaultPasswordWeakWords(std::string_view vaultPath);

// Rates a vault password (in the given encoding) with the vault file's name as its weak
// words: the window's question, its meter and karvola-cli all come to the same rating.
PasswordStrength RateVaultPassword(std::string_view password, VaultTextEncoding encoding, std::string_view vaultPath);

// Whether a vault password of this strength is to be confirmed before use: below Good.
bool NeedsWeakPasswordConfirmation(const PasswordStrength& strength);
