#include "cli/CliCommands.h"
#include "cli/CliTerminal.h"
#include "core/ProcessSafety.h"
#include "platform/MemoryTuning.h"

#include <iostream>

#include <unistd.h>

int main(int argc, char** argv)
{
    // Passwords and vault texts never reach a core dump or another process.
    MakeProcessNonDumpable();
    // A command reads a whole vault into many small blocks: from a heap that keeps freed
    // memory and is backed by huge pages, that costs a fraction of the page faults.
    KeepFreedMemoryForReuse();
    ReserveHeapInHugePages(std::size_t{256} << 20);
    std::vector<std::string> args(argv + 1, argv + argc);
    StdinPasswordReader passwords;
    return RunCli(args, passwords, std::cout, std::cerr, isatty(STDOUT_FILENO) != 0);
}
