/*
 * Resolves entry and category names typed on the command line against a vault's raw record
 * strings. FindNamedEntries scans the entry records, reading the header, description and id tags
 * of each in one call, and collects the matching indices. ResolveEntry converts the command-line
 * word to vault text, calls FindNamedEntries, and can fall back to a bare description. When it
 * finds no entry or several, it reports them on ctx.err and sets kExitNotFound. EntryPathOf
 * formats the CATEGORY/DESCRIPTION shown in those listings, and CategorySpellings gathers the
 * letter-case variants of a category.
 */
#include "cli/CliEntryName.h"

#include "core/AsciiCase.h"
#include "core/VaultText.h"

#include <algorithm>
#include <ostream>

namespace {

// The tag of the record id the vault's newer text revision gives every record.
constexpr std::string_view kIdTag = "Id";

// Appends `index` unless a byte-identical record is already among the matches, so copies of one
// entry count once.
void AddMatch(const std::vector<std::string>& records, std::size_t index, std::vector<std::size_t>& matches)
{
    const bool copy = std::any_of(matches.begin(), matches.end(),
                                  [&](std::size_t known) { return records[known] == records[index]; });
    if (!copy)
        matches.push_back(index);
}

}  // namespace

std::vector<std::size_t> FindNamedEntries(const std::vector<std::string>& records, std::string_view name)
{
    // Where the name could split: every slash.
    std::vector<std::size_t> slashes;
    // For "Mail/Work/Home" this yields slashes at 4 and 9, and each one is tried below as a split
    // point.
    for (std::size_t at = name.find('/'); at != std::string_view::npos; at = name.find('/', at + 1))
        slashes.push_back(at);

    std::vector<std::size_t> matches;
    std::string_view fields[3];
    static constexpr std::string_view kTags[3] = {Tag::Header, Tag::Description, kIdTag};
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!IsEntryRecord(records[i]))
            continue;
        FindTagValues(records[i], kTags, fields);
        // The id must match exactly, letter case included. An empty id never matches, so records
        // without an Id tag can be named only by their path.
        bool named = !fields[2].empty() && fields[2] == name;
        // With slashes at 4 and 9, "Mail/Work/Home" fits Header "Mail" with Description
        // "Work/Home", or Header "Mail/Work" with Description "Home". Any split that fits names
        // the record.
        for (std::size_t slash : slashes) {
            named = named || (EqualsIgnoringCase(fields[0], name.substr(0, slash)) &&
                              EqualsIgnoringCase(fields[1], name.substr(slash + 1)));
        }
        if (named)
            AddMatch(records, i, matches);
    }
    return matches;
}

std::optional<std::size_t> ResolveEntry(CommandContext& ctx, const std::vector<std::string>& records,
                                        const std::string& nameArg, VaultTextEncoding encoding,
                                        bool withBareDescription)
{
    // When the word cannot be turned into vault text, `name` is empty, nothing is searched and the
    // not-found message follows.
    const std::optional<std::string> name = FromArgument(nameArg, encoding);
    std::vector<std::size_t> matches;
    if (name) {
        matches = FindNamedEntries(records, *name);
        // The bare-description fallback runs only when nothing matched by path or id, so it never
        // adds to an ambiguous set.
        if (matches.empty() && withBareDescription) {
            for (std::size_t i = 0; i < records.size(); ++i) {
                if (IsEntryRecord(records[i]) && EqualsIgnoringCase(FindTagValue(records[i], Tag::Description), *name))
                    AddMatch(records, i, matches);
            }
        }
    }
    if (matches.size() == 1)
        return matches.front();
    // Set before both failure branches; callers read it when nullopt comes back.
    ctx.failure = kExitNotFound;
    if (matches.empty()) {
        ctx.err << "karvola-cli: no entry is named '" << nameArg
                << "' (name one as CATEGORY/DESCRIPTION, or by its id)\n";
        return std::nullopt;
    }
    ctx.err << "karvola-cli: '" << nameArg << "' names " << matches.size()
            << " entries; nothing was done. Name one of them by its id, or rename one:\n";
    for (std::size_t index : matches) {
        // Entries without an id are listed by their path alone.
        const std::string id = GetTagValue(records[index], kIdTag);
        ctx.err << "  " << EntryPathOf(records[index], encoding);
        if (!id.empty())
            ctx.err << "  (id " << ToUtf8(id, encoding) << ")";
        ctx.err << "\n";
    }
    return std::nullopt;
}

std::string EntryPathOf(std::string_view record, VaultTextEncoding encoding)
{
    return ToUtf8(FindTagValue(record, Tag::Header), encoding) + "/" +
           ToUtf8(FindTagValue(record, Tag::Description), encoding);
}

std::vector<std::string> CategorySpellings(const std::vector<std::string>& records, std::string_view name)
{
    std::vector<std::string> spellings;
    for (const std::string& record : records) {
        // Every record with a Header is scanned, not only entry records. The first spelling met of
        // each case variant is kept, so "Mail", "mail", "Mail" gives {"Mail", "mail"}.
        const std::string_view header = FindTagValue(record, Tag::Header);
        if (!header.empty() && EqualsIgnoringCase(header, name) &&
            std::find(spellings.begin(), spellings.end(), header) == spellings.end())
            spellings.emplace_back(header);
    }
    return spellings;
}
