#pragma once

// The command sets of karvola-cli beyond the basic ones, each in a file of its own. A set is
// appended to the table in CliCommands.cpp's Commands() and its lines to the usage text there.

#include "cli/CliSupport.h"

#include <vector>

// karvola-cli report (cli/CliReport.cpp).
std::vector<Command> ReportCommands();
