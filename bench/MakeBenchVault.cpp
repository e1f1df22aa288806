// Writes the benchmarks' vault of N entries to a file, for measuring programs from outside
// (bench/cli_peak_memory.sh). Usage: karvola-bench-vault ENTRIES PATH
#include "bench/BenchVault.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3 || std::atoi(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: karvola-bench-vault ENTRIES PATH\n");
        return 2;
    }
    if (!benchvault::Write(argv[2], std::atoi(argv[1]))) {
        std::fprintf(stderr, "karvola-bench-vault: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s\n", benchvault::kPassword);
    return 0;
}
