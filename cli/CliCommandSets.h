#pragma once

// The command sets of karvola-cli beyond the basic ones, each in a file of its own. A set is
// appended to the table in CliCommands.cpp's Commands() and its lines to the usage text there.

#include "cli/CliSupport.h"

#include <vector>

// merge (cli/CliMerge.cpp).
std::vector<Command> MergeCommands();
// Says on standard error which conflict copies of sync tools lie beside the vault at `path`
// and how to merge them (cli/CliMerge.cpp).
void ReportConflictCopies(CommandContext& ctx, const std::string& path);
