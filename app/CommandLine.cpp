/*
 * Answers --version and --help when either is the first argument, writing to the given stream and
 * returning exit code 0. Only argv[1] is examined; any later arguments are ignored.
 */
#include "app/CommandLine.h"

#include "core/Version.h"

#include <string_view>

namespace {

constexpr const char* kHelp =
    "Usage: karvola [--help | --version]\n"
    "\n"
    "Karvola is a password vault: it keeps logons (user name, password, web site, notes,\n"
    "an optional expiry date) and credit cards in one encrypted vault file, shown as a\n"
    "tree of categories and entries.\n"
    "\n"
    "Started without arguments it opens the vault it used last, or offers to create one.\n"
    "A second start shows the running copy instead of opening another window.\n"
    "\n"
    "Options:\n"
    "  --help       print this text and exit\n"
    "  --version    print the version and exit\n"
    "\n"
    "Qt's own options, such as -platform, are accepted too.\n"
    "karvola-cli lists, shows, exports, creates and re-keys vaults from a terminal.\n";

}  // namespace

std::optional<int> AnswerInformationOption(int argc, const char* const* argv, std::ostream& out)
{
    // With no arguments there is nothing to answer.
    if (argc < 2)
        return std::nullopt;
    const std::string_view first = argv[1];
    if (first == "--version") {
        out << "Karvola " << KarvolaVersion() << '\n';
        return 0;
    }
    if (first == "--help") {
        out << kHelp;
        return 0;
    }
    // Any other first argument, including Qt's own options, falls through to a normal start.
    return std::nullopt;
}
