#include "cli/CliCommands.h"
#include "cli/CliTerminal.h"
#include "core/ProcessSafety.h"

#include <iostream>

#include <unistd.h>

int main(int argc, char** argv)
{
    // Passwords and vault texts never reach a core dump or another process.
    MakeProcessNonDumpable();
    std::vector<std::string> args(argv + 1, argv + argc);
    StdinPasswordReader passwords;
    return RunCli(args, passwords, std::cout, std::cerr, isatty(STDOUT_FILENO) != 0);
}
