#pragma once

// The command sets of karvola-cli beyond the basic ones, each in a file of its own. A set is
// appended to the table in CliCommands.cpp's Commands() and its lines to the usage text there.

#include "cli/CliSupport.h"

#include <vector>

// Adding, changing, moving and removing entries and categories (cli/CliWrite.cpp).
std::vector<Command> WriteCommands();
// The password generator (cli/CliGenerate.cpp).
std::vector<Command> GenerateCommands();
// Copying a field to the clipboard for a few seconds (cli/CliClip.cpp).
std::vector<Command> ClipCommands();
// search: the window's search language (cli/CliSearch.cpp).
std::vector<Command> SearchCommands();
// import (cli/CliImport.cpp).
std::vector<Command> ImportCommands();
// karvola-cli report (cli/CliReport.cpp).
std::vector<Command> ReportCommands();
// merge (cli/CliMerge.cpp).
std::vector<Command> MergeCommands();
// Says on standard error which conflict copies of sync tools lie beside the vault at `path`
// and how to merge them (cli/CliMerge.cpp).
void ReportConflictCopies(CommandContext& ctx, const std::string& path);
