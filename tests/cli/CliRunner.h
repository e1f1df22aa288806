#pragma once

// karvola-cli run by the tests: its commands in this process, or the program itself.

#include "cli/CliCommands.h"
#include "cli/CliTerminal.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The commands in this process, with `input` as what standard input would hold when it is not
// a terminal: one password per line.
inline CliRun RunCliWords(const std::vector<std::string>& words, const std::string& input)
{
    std::istringstream in(input);
    StreamPasswordReader passwords(in);
    std::ostringstream out;
    std::ostringstream err;
    CliRun run;
    run.exitCode = ::RunCli(words, passwords, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// A program, `input` on its standard input through a pipe.
inline CliRun RunCliProcess(const QString& program, const QStringList& args, const std::string& input)
{
    QProcess process;
    process.start(program, args);
    EXPECT_TRUE(process.waitForStarted());
    process.write(input.data(), static_cast<qint64>(input.size()));
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(30000));
    CliRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}
