// karvola-cli search: the window's search language from a terminal or a script.

#include "cli/CliCommandSets.h"
#include "cli/CliJson.h"
#include "core/Clock.h"
#include "core/VaultSearch.h"
#include "core/VaultText.h"

#include <ostream>
#include <string_view>
#include <utility>

namespace {

// The encoding of the vault texts this program reads today.

constexpr const char* kUsage = "usage: karvola-cli search [--json [--show-secrets]] [--secrets] VAULT TERMS...\n";

// Reads the vault at `path` into `list`; the exit code says why it could not (already told).
int ReadForSearch(CommandContext& ctx, const std::string& path, std::optional<RecordList>& list)
{
    if (!CheckVault(ctx, path))
        return kExitIo;
    Secret password;
    if (!ReadPassword(ctx, "Password: ", password))
        return kExitIo;
    std::unique_ptr<VaultKey> key;
    VaultRead read;
    std::optional<std::string> text = ReadVault(ctx, path, password.Value(), key, read);
    if (!text) {
        const bool unreadable = read.result == VaultReadResult::FileError || read.result == VaultReadResult::NoMemory;
        return unreadable ? kExitIo : kExitWrongPassword;
    }
    list = BuildRecordListConsuming(std::move(*text));
    return kExitOk;
}

int CommandSearch(CommandContext& ctx)
{
    if (ctx.call.words.size() < 2) {
        ctx.err << kUsage;
        return kExitUsage;
    }
    const bool json = ctx.call.options.count("--json") != 0;
    const bool showSecrets = ctx.call.options.count("--show-secrets") != 0;
    const bool searchSecrets = ctx.call.options.count("--secrets") != 0;
    if (showSecrets && !json) {
        ctx.err << "karvola-cli search: --show-secrets adds the secret fields to --json; it needs --json\n";
        return kExitUsage;
    }
    // The terms are one query, as typed in the window's box.
    std::string typed;
    for (std::size_t i = 1; i < ctx.call.words.size(); ++i)
        typed += (i > 1 ? " " : "") + ctx.call.words[i];
    const SearchQuery query = ParseSearchQuery(typed);
    if (query.IsEmpty()) {
        ctx.err << "karvola-cli search: nothing to search for\n" << kUsage;
        return kExitUsage;
    }

    std::optional<RecordList> list;
    if (const int read = ReadForSearch(ctx, ctx.call.words[0], list); read != kExitOk)
        return read;
    const VaultSearchIndex index(list->categories, list->records, ctx.encoding, searchSecrets);
    const std::vector<SearchHit> hits = index.Find(query, Clock::NowSeconds());

    if (json) {
        std::vector<std::string_view> found;
        found.reserve(hits.size());
        for (const SearchHit& hit : hits)
            found.emplace_back(list->records[list->categories[hit.category].entries[hit.entry].record]);
        WriteEntriesJson(ctx.out, found, ctx.encoding, showSecrets);
    } else {
        for (const SearchHit& hit : hits) {
            const RecordTreeCategory& category = list->categories[hit.category];
            const std::string& record = list->records[category.entries[hit.entry].record];
            ctx.out << Shown(ctx, category.name) << '\t' << Shown(ctx, FindTagValue(record, Tag::Description)) << '\n';
        }
    }
    if (hits.empty()) {
        ctx.err << "karvola-cli: no entry matches\n";
        return kExitNotFound;
    }
    return kExitOk;
}

}  // namespace

std::vector<Command> SearchCommands()
{
    return {
        {"search",
         CommandSearch,
         {{"--json", false}, {"--show-secrets", false}, {"--secrets", false}},
         "usage: karvola-cli search [--json [--show-secrets]] [--secrets] VAULT TERMS...\n\n"
         "Finds the entries that match every term, in any order, as the window's search box does,\n"
         "and prints each one's category and description, separated by a tab, one entry a line,\n"
         "in the order the program shows them. A term matches the description, user name, web\n"
         "site, notes or category (a credit card: its description, category, bank and name on the\n"
         "card), without regard to case or accents: 'zurich' finds 'Zurich' with its umlaut.\n"
         "  -word          the entry must not match the word\n"
         "  '\"two words\"'  a phrase (the quotes are part of the term: quote them for the shell)\n"
         "  user:WORD  url:WORD  notes:WORD  cat:WORD  desc:WORD   the word in that field only\n"
         "  is:expired     the password has expired; is:expired:30 also within 30 days\n"
         "Words that start with '-' come after '--', which ends the options:\n"
         "  karvola-cli search VAULT -- mail -old\n"
         "--json prints the entries' fields instead, in karvola-cli's one JSON shape; the secret\n"
         "fields only with --show-secrets. Passwords and card numbers are searched only with\n"
         "--secrets. Exit status: 0 when an entry matches, 1 when none does. The vault is only\n"
         "read.\n"
         "Example: karvola-cli search v.kvf mail user:alice -- -old\n"},
    };
}
