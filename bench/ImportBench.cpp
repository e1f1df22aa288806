// Importing a browser's export of 100,000 passwords: into an empty vault and into a vault of
// 100,000 entries, from the file's bytes to the new vault file's bytes (read, plan, encrypt).

#include "BenchVault.h"

#include "core/ImportFile.h"
#include "core/ImportPlan.h"
#include "core/VaultFile.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A Chromium export of `rows` logons, none of which the bench vault holds.
const std::string& ChromiumCsv(int rows)
{
    static std::string csv;
    if (csv.empty()) {
        csv = "name,url,username,password,note\n";
        for (int i = 0; i < rows; ++i)
            csv += "Site " + std::to_string(i) + ",https://login" + std::to_string(i) + ".example.org/,person" +
                   std::to_string(i) + "@example.org,Pw" + std::to_string(i * 2654435761u) + "!," +
                   (i % 4 == 0 ? "\"a note, with a comma\"" : "") + "\n";
    }
    return csv;
}

void BM_ImportCsv(benchmark::State& state)
{
    const int vaultEntries = static_cast<int>(state.range(0));
    const std::string vaultText =
        vaultEntries == 0 ? MakeNewVaultText(false) : benchvault::MakeText(vaultEntries, false);
    const std::string& csv = ChromiumCsv(100000);
    for (auto _ : state) {
        const ImportRead read = ReadImportData(csv, {});
        const ImportResult result = PlanImport(vaultText, read.entries, {}, true);
        if (!result.text || result.plan.added.size() != 100000) {
            state.SkipWithError("the import did not add every row");
            return;
        }
        auto file = EncryptVault(*result.text, benchvault::kPassword);
        benchmark::DoNotOptimize(file);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

}  // namespace

BENCHMARK(BM_ImportCsv)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);
