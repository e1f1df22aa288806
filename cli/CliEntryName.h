#pragma once

// How karvola-cli's commands name an entry or a category on their command line.
//
// An entry is named "CATEGORY/DESCRIPTION", compared without regard to letter case, or by the
// value of its record id where the vault's records carry one. A slash may stand inside a
// category or a description: every split of the name is tried, and a name that fits more than
// one entry is refused with each of them listed; a command never acts on the first of several.

#include "cli/CliSupport.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The indices of the entry records among `records` that `name` (vault text) names. Copies of
// one entry (byte-identical records) count once.
std::vector<std::size_t> FindNamedEntries(const std::vector<std::string>& records, std::string_view name);

// The one entry `nameArg` (a command-line word) names among `records`. When it names none or
// several, says so (listing them) and sets ctx.failure. withBareDescription: a name that names
// nothing as above may also be a description alone, as `show` has always taken it.
std::optional<std::size_t> ResolveEntry(CommandContext& ctx, const std::vector<std::string>& records,
                                        const std::string& nameArg, VaultTextEncoding encoding,
                                        bool withBareDescription = false);

// "CATEGORY/DESCRIPTION" of an entry record, as UTF-8.
std::string EntryPathOf(std::string_view record, VaultTextEncoding encoding);

// The spellings under which the records hold the category `name` (names that differ only in
// letter case are one category), in the order met; empty when there is no such category.
std::vector<std::string> CategorySpellings(const std::vector<std::string>& records, std::string_view name);
