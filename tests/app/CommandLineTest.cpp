// Karvola answers --version and --help itself, before Qt needs a display: the manual page is
// made from them on build machines that have none.

#include "app/CommandLine.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// exitCode is empty when the option is left for the program to handle; out holds whatever was
// printed.
struct Answer {
    std::optional<int> exitCode;
    std::string out;
};

Answer Ask(std::vector<const char*> args)
{
    // argv[0] is always the program name, so the option under test sits in the first argument
    // position.
    args.insert(args.begin(), "karvola");
    std::ostringstream out;
    Answer answer;
    // args.data() serves as argv, and the vector stays alive until the call returns.
    answer.exitCode = AnswerInformationOption(static_cast<int>(args.size()), args.data(), out);
    answer.out = out.str();
    return answer;
}

TEST(CommandLineTest, AnswersVersionAndHelpAndLeavesEverythingElseToTheProgram)
{
    const Answer version = Ask({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The expected line is joined at compile time from the KARVOLA_EXPECTED_VERSION macro and ends
    // with a newline.
    EXPECT_EQ(version.out, "Karvola " KARVOLA_EXPECTED_VERSION "\n");

    const Answer help = Ask({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // rfind at position 0 is a starts-with check: the help text must begin with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: karvola ", 0), 0u) << help.out;

    // No arguments, Qt's options and a second-position --version all start the program.
    for (const auto& args : std::vector<std::vector<const char*>>{
             {}, {"-platform", "offscreen"}, {"-platform", "--version"}, {"--versions"}}) {
        // Only an exact option in the first position is answered: "--version" after "-platform" is
        // not, and neither is "--versions".
        const Answer other = Ask(args);
        EXPECT_FALSE(other.exitCode.has_value()) << (args.empty() ? "" : args.front());
        EXPECT_TRUE(other.out.empty());
    }
}

TEST(CommandLineTest, TheProgramPrintsItsVersionWithoutADisplay)
{
    // The child gets no display and no platform choice, so an answer that needed a display would
    // fail here.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    for (const char* option : {"--version", "--help"}) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(KARVOLA_APP_PATH), {QString::fromLatin1(option)});
        // Thirty seconds allows for a slow machine; running out of time means the program hung
        // instead of answering.
        ASSERT_TRUE(program.waitForFinished(30000)) << option;
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << option;
        // The child's error output is added to the failure message.
        EXPECT_EQ(program.exitCode(), 0) << option << program.readAllStandardError().toStdString();
        const std::string out = program.readAllStandardOutput().toStdString();
        // The help text is only required to mention --version.
        if (std::string(option) == "--version")
            EXPECT_EQ(out, "Karvola " KARVOLA_EXPECTED_VERSION "\n");
        else
            EXPECT_NE(out.find("--version"), std::string::npos) << out;
    }
}

}  // namespace
