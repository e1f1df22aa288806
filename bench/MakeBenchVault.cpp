// Writes the benchmarks' vault of N entries to a file, for measuring programs from outside
// (bench/cli_peak_memory.sh, scripts/bench-check.sh). Usage: karvola-bench-vault [--format2] ENTRIES PATH
// --format2 writes the default format for new vaults, at the default key figures.
#include "bench/BenchVault.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    const bool format2 = argc > 1 && std::strcmp(argv[1], "--format2") == 0;
    if (format2) {
        --argc;
        ++argv;
    }
    if (argc != 3 || std::atoi(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: karvola-bench-vault [--format2] ENTRIES PATH\n");
        return 2;
    }
    std::unique_ptr<VaultKey> key;
    const bool written =
        format2 ? WriteVaultFile(argv[2], benchvault::kPassword, benchvault::MakeFormat2Text(std::atoi(argv[1])),
                                 VaultFormat::Format2, key)
                      .IsOk()
                : benchvault::Write(argv[2], std::atoi(argv[1]));
    if (!written) {
        std::fprintf(stderr, "karvola-bench-vault: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s\n", benchvault::kPassword);
    return 0;
}
