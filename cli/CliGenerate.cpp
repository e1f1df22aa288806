/*
 * Implements the generate command and the exported option handling that fills a Secret with a
 * password or a passphrase. GeneratorOptions declares the accepted options. GenerateFromOptions
 * reads them from ctx.call.options and either builds a passphrase (--words) or a character
 * password, drawing randomness from libsodium's randombytes_uniform after sodium_init. It sets
 * ctx.failure to kExitUsage up front, so every false return carries an exit code: usage by
 * default, or kExitIo when there is no random source. CommandGenerate prints the result, and
 * GenerateCommands registers it with its help text.
 */
#include "cli/CliGenerate.h"

#include "cli/CliCommandSets.h"
#include "core/PassphraseGenerator.h"
#include "core/PasswordGenerator.h"
#include "core/Settings.h"
#include "core/SettingsTable.h"

#include <sodium.h>

#include <ostream>

namespace {

// A passphrase of `count` words from the list shipped with the program.
bool GeneratePassphraseFromOptions(CommandContext& ctx, const std::string& count, Secret& into)
{
    // At most two digits, so stoi can neither overflow nor see a sign. "6" gives 6, while "", "+6"
    // and "007" give 0 and fail the range check below.
    const bool digits =
        !count.empty() && count.size() <= 2 && count.find_first_not_of("0123456789") == std::string::npos;
    const int words = digits ? std::stoi(count) : 0;
    if (words < kMinPassphraseWords || words > kMaxPassphraseWords) {
        ctx.err << "Error, a passphrase has from " << kMinPassphraseWords << " to " << kMaxPassphraseWords
                << " words.\n";
        return false;
    }
    if (sodium_init() < 0) {
        ctx.err << "Error, the system's secure random number source is not available, so no password was "
                   "generated.\n";
        // Replaces the kExitUsage that GenerateFromOptions set, so the caller reports an I/O error
        // rather than a usage error.
        ctx.failure = kExitIo;
        return false;
    }
    // randombytes_uniform(n) returns a uniformly distributed value below n.
    into.Value() = GeneratePassphrase(words, [](std::uint32_t n) { return randombytes_uniform(n); });
    return true;
}

// Longer than the window's starting length of 8: a script has no box to type a better one in.
constexpr std::int64_t kDefaultLength = 20;

bool Has(const CommandContext& ctx, const char* option)
{
    // Only presence counts; the value stored for a flag option is not read.
    return ctx.call.options.count(option) != 0;
}

int CommandGenerate(CommandContext& ctx)
{
    // Positional words are refused; all input comes through options.
    if (!ctx.call.words.empty()) {
        ctx.err << "usage: karvola-cli generate [--length N] [--no-upper] [--no-lower] [--no-digits] [--no-symbols] "
                   "[--exclude CHARS]\n";
        return kExitUsage;
    }
    Secret password;
    // On false, ctx.failure already holds kExitUsage or kExitIo.
    if (!GenerateFromOptions(ctx, password))
        return ctx.failure;
    ctx.out << password.Value() << "\n";
    return kExitOk;
}

}  // namespace

std::map<std::string, bool> GeneratorOptions()
{
    // The bool is true for exactly the three options whose value this file reads: --length,
    // --exclude and --words.
    return {{"--length", true},      {"--no-upper", false}, {"--no-lower", false}, {"--no-digits", false},
            {"--no-symbols", false}, {"--exclude", true},   {"--words", true}};
}

bool GenerateFromOptions(CommandContext& ctx, Secret& into)
{
    ctx.failure = kExitUsage;
    // --words takes precedence: when it is present, the length, class and exclude options are
    // ignored.
    if (const auto words = ctx.call.options.find("--words"); words != ctx.call.options.end())
        return GeneratePassphraseFromOptions(ctx, words->second, into);
    std::int64_t length = kDefaultLength;
    if (const auto given = ctx.call.options.find("--length"); given != ctx.call.options.end()) {
        length = ParsePasswordLength(given->second);
        // Requires both a positive parse and digits only, so "0", "-5" and "12a" are all refused
        // with the same message.
        if (length <= 0 || given->second.find_first_not_of("0123456789") != std::string::npos) {
            ctx.err << "Error, password length has to be greater than zero.\n";
            return false;
        }
    }
    const std::vector<CharRange> ranges = PasswordRanges(!Has(ctx, "--no-upper"), !Has(ctx, "--no-lower"),
                                                         !Has(ctx, "--no-digits"), !Has(ctx, "--no-symbols"));
    // Empty only when all four --no- flags are given.
    if (ranges.empty()) {
        ctx.err << "Error, you need to choose at least one option to create a random password.\n";
        return false;
    }
    // The window's excluded characters, unless the command names its own.
    std::string exclude = ReadSettingString(Setting::PassExcludeChars.name, Setting::PassExcludeChars.defaultValue);
    // An explicit --exclude replaces the setting even when its value is empty, in which case
    // nothing is excluded.
    if (const auto given = ctx.call.options.find("--exclude"); given != ctx.call.options.end()) {
        // The generator draws ASCII only: excluding anything else excludes nothing.
        exclude = given->second;
    }
    if (sodium_init() < 0) {
        ctx.err << "Error, the system's secure random number source is not available, so no password was "
                   "generated.\n";
        ctx.failure = kExitIo;
        return false;
    }
    GeneratedPassword generated =
        GeneratePassword(ranges, exclude, length, [](std::uint32_t n) { return randombytes_uniform(n); });
    // The generator can return fewer characters than were asked for. The partial text is wiped
    // before the error, and ctx.failure stays kExitUsage.
    if (generated.text.size() != static_cast<std::size_t>(length)) {
        SecureWipe(generated.text);
        ctx.err << "Error, the excluded characters leave too few to draw a password of that length from.\n";
        return false;
    }
    into.Value() = std::move(generated.text);
    return true;
}

std::vector<Command> GenerateCommands()
{
    // The same map GeneratorOptions returns, so generate accepts exactly the options
    // GenerateFromOptions reads.
    std::map<std::string, bool> options = GeneratorOptions();
    return {
        {"generate", CommandGenerate, options,
         "usage: karvola-cli generate [--length N] [--no-upper] [--no-lower] [--no-digits] [--no-symbols] "
         "[--exclude CHARS]\n"
         "       karvola-cli generate --words N\n\n"
         "Prints a random password drawn with the window's generator from the operating system's secure\n"
         "source: 20 characters unless --length says otherwise, from the capital letters, the small\n"
         "letters, the digits and the symbols ! to /, less each class turned off with --no-...\n"
         "Each draw picks a class, then a character of it. --exclude leaves out the characters\n"
         "given (the window's excluded characters by default). --words N makes a passphrase instead:\n"
         "N words (3 to 20) drawn from the 7,776-word list shipped with the program, joined by '-',\n"
         "about 12.9 bits a word. No vault is read.\n"
         "Example: karvola-cli generate --length 32 --no-symbols --exclude 0O1l\n"
         "Example: karvola-cli generate --words 6\n"},
    };
}
