/*
 * Runs generate in this process and checks that each passphrase is made of words from
 * PassphraseWordList, split by kPassphraseSeparator, in the requested number, and that bad counts
 * are refused with nothing printed.
 */
#include "cli/CliCommands.h"
#include "cli/CliTerminal.h"
#include "core/PassphraseGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Generate(const std::vector<std::string>& words, std::string& out)
{
    // The input is empty because generate needs no password.
    std::istringstream in;
    StreamPasswordReader passwords(in);
    std::ostringstream output;
    std::ostringstream errors;
    const int code = RunCli(words, passwords, output, errors);
    out = output.str();
    return code;
}

TEST(CliPassphraseTest, WordsComeFromTheShippedListAndTheirCountIsChecked)
{
    const std::set<std::string_view> list(PassphraseWordList().begin(), PassphraseWordList().end());
    std::set<std::string> seen;
    for (int run = 0; run < 5; ++run) {
        std::string out;
        ASSERT_EQ(Generate({"generate", "--words", "6"}, out), 0);
        ASSERT_FALSE(out.empty());
        ASSERT_EQ(out.back(), '\n');
        seen.insert(out);
        // The trailing newline is removed before splitting, or the last word would not match the
        // list.
        std::stringstream words(out.substr(0, out.size() - 1));
        std::string word;
        int count = 0;
        while (std::getline(words, word, kPassphraseSeparator)) {
            EXPECT_EQ(list.count(word), 1u) << word;
            ++count;
        }
        EXPECT_EQ(count, 6);
    }
    EXPECT_GT(seen.size(), 1u);  // drawn anew each time
    // Counts 2 and 21 lie outside the accepted range while 6 lies inside it; text, empty and
    // negative values are refused too, each with exit code 2.
    for (const char* bad : {"2", "21", "six", "", "-3"}) {
        std::string out;
        EXPECT_EQ(Generate({"generate", "--words", bad}, out), 2) << bad;
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace
