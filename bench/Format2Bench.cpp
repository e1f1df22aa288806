// Format-2 vaults: the Argon2id key derivation alone (what every password guess against a stolen
// file costs), and opening a vault as the program does (derivation, the file decrypted a piece
// at a time into the record splitter, the record list), beside BM_OpenPipeline, the same open of
// a legacy vault. BM_Format2Reread is the same open with the key already derived, as the window
// reads the vault again; BM_Format2ReadWholeText the whole-text read every editing command makes.
#include "bench/BenchVault.h"
#include "core/RecordList.h"
#include "core/VaultFile.h"
#include "core/VaultKey.h"
#include "core/VaultRecordReader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

// A format-2 vault of `entries` entries at the default figures, written once per size.
class Format2Vault {
public:
    explicit Format2Vault(int entries)
    {
        m_path = (std::filesystem::temp_directory_path() / ("karvola-bench-f2-" + std::to_string(entries) + ".kvf"))
                     .string();
        std::unique_ptr<VaultKey> key;
        m_ok = WriteVaultFile(m_path, benchvault::kPassword, benchvault::MakeFormat2Text(entries), VaultFormat::Format2,
                              key)
                   .IsOk();
    }
    ~Format2Vault() { std::remove(m_path.c_str()); }
    const std::string& Path() const { return m_path; }
    bool Ok() const { return m_ok; }

private:
    std::string m_path;
    bool m_ok = false;
};

const Format2Vault& Format2VaultOf(int entries)
{
    static std::map<int, Format2Vault> vaults;
    auto found = vaults.find(entries);
    if (found == vaults.end())
        found = vaults.try_emplace(entries, entries).first;
    return found->second;
}

void BM_Format2KeyDerivation(benchmark::State& state)
{
    const VaultSalt salt = NewVaultSalt();
    for (auto _ : state) {
        std::unique_ptr<VaultKey> key = VaultKey::Derive(benchvault::kPassword, salt, kDefaultKdfFigures);
        if (!key)
            state.SkipWithError("derivation failed");
        benchmark::DoNotOptimize(key.get());
    }
    state.SetItemsProcessed(state.iterations());
}

void OpenFormat2(benchmark::State& state, bool keepKey)
{
    const Format2Vault& vault = Format2VaultOf(static_cast<int>(state.range(0)));
    if (!vault.Ok()) {
        state.SkipWithError("vault not written");
        return;
    }
    // A kept key is derived before the clock runs, as the open before the re-read derived it.
    std::unique_ptr<VaultKey> key;
    if (keepKey) {
        VaultRecords first;
        ReadVaultFileRecords(vault.Path(), benchvault::kPassword, first, key);
    }
    for (auto _ : state) {
        if (!keepKey)
            key.reset();
        VaultRecords read;
        if (!ReadVaultFileRecords(vault.Path(), benchvault::kPassword, read, key).IsRead()) {
            state.SkipWithError("vault did not read");
            return;
        }
        RecordList list = BuildRecordListFromRecords(std::move(read.records));
        benchmark::DoNotOptimize(list.categories.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Format2ReadWholeText(benchmark::State& state)
{
    const Format2Vault& vault = Format2VaultOf(static_cast<int>(state.range(0)));
    std::unique_ptr<VaultKey> key;
    std::string text;
    ReadVaultFile(vault.Path(), benchvault::kPassword, text, key);  // the key, before the clock runs
    for (auto _ : state) {
        if (!ReadVaultFile(vault.Path(), benchvault::kPassword, text, key).IsRead()) {
            state.SkipWithError("vault did not read");
            return;
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Format2OpenPipeline(benchmark::State& state)
{
    OpenFormat2(state, false);
}

void BM_Format2Reread(benchmark::State& state)
{
    OpenFormat2(state, true);
}

}  // namespace

BENCHMARK(BM_Format2KeyDerivation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Format2OpenPipeline)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Format2Reread)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Format2ReadWholeText)->Arg(100000)->Unit(benchmark::kMillisecond);
