#pragma once

#include <optional>
#include <ostream>

// The two options Karvola answers itself, before any window or display is needed:
// "--version" prints the version and "--help" what the program is and how to start it.
// Returns the exit code when the first argument is one of them; nullopt lets the program
// start as usual (Qt's own options, such as -platform, pass through untouched).
std::optional<int> AnswerInformationOption(int argc, const char* const* argv, std::ostream& out);
