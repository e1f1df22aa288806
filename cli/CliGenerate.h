#pragma once

// The window's password generator on the command line: `generate`, and --generate of `add` and
// `edit`. Length, character classes and excluded characters are the generator's own options.

#include "cli/CliSupport.h"

#include <map>
#include <string>

// The generator's options, for a command's option table: --length N, --no-upper, --no-lower,
// --no-digits, --no-symbols, --exclude CHARS.
std::map<std::string, bool> GeneratorOptions();
// A password drawn by the options of ctx's invocation, as vault bytes (ASCII). Says what is
// wrong with the options and sets ctx.failure when they give no password.
bool GenerateFromOptions(CommandContext& ctx, Secret& into);
