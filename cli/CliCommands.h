#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class PasswordReader;

// karvola-cli: lists, shows, changes, exports, creates and re-keys vaults from a terminal or a
// script. Exit codes (cli/CliSupport.h): 0 done, 1 not found or no match, 2 usage, 3 wrong
// password or damaged vault, 4 locked by another writer, 5 I/O error.
// outIsTerminal: `out` is a terminal, so ls and show escape the control bytes of vault text
// (TerminalText); export, and everything written elsewhere, stays byte-exact.
int RunCli(const std::vector<std::string>& args, PasswordReader& passwords, std::ostream& out, std::ostream& err,
           bool outIsTerminal = false);

// The names of every command RunCli knows, in the order of its table.
std::vector<std::string> CliCommandNames();
