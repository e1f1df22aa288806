// The password report over a large vault: one zxcvbn rating per logon entry, the reused
// passwords found by hashing, the expiry dates read once. Linear in the entries.

#include "bench/BenchVault.h"
#include "core/PasswordReport.h"
#include "core/RecordList.h"

#include <benchmark/benchmark.h>

namespace {

void BM_PasswordReport(benchmark::State& state)
{
    const RecordList list = BuildRecordList(benchvault::MakeText(static_cast<int>(state.range(0)), false));
    for (auto _ : state) {
        PasswordReport report = BuildPasswordReport(list.records, VaultTextEncoding::Cp1252, 1'800'000'000);
        benchmark::DoNotOptimize(report);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_PasswordReport)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
