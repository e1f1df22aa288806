#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class PasswordReader;

// karvola-cli: lists, shows, exports, creates and re-keys vaults from a terminal or a script.
// Exit codes: 0 done, 1 the vault could not be opened or written, 2 a usage error.
// outIsTerminal: `out` is a terminal, so ls and show escape the control bytes of vault text
// (TerminalText); export, and everything written elsewhere, stays byte-exact.
int RunCli(const std::vector<std::string>& args, PasswordReader& passwords, std::ostream& out, std::ostream& err,
           bool outIsTerminal = false);
