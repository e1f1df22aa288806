#include "cli/CliCommands.h"
#include "cli/CliTerminal.h"

#include <iostream>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    StdinPasswordReader passwords;
    return RunCli(args, passwords, std::cout, std::cerr);
}
