// Opening a vault as the program does: the file read and decrypted, then the record list built
// (split, category records dropped, sorted, grouped). Beside it the decrypt alone of the same
// file, so the cost of everything after the cipher shows.
#include "core/RecordList.h"
#include "core/VaultFile.h"
#include "core/VaultText.h"
#include "platform/MemoryTuning.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// Measured as the program runs, which keeps freed memory for the next open.
const bool kMemoryTuned = (KeepFreedMemoryForReuse(), true);

const char* const kCategories[] = {"Email accounts", "Web sites", "Credit Cards", "Banking",
                                   "Shopping", "work", "Work", "Games", "Travel", "Utilities"};

// A vault of `entries` logon entries spread over the categories above, written once per size.
// With `categoryRecordsFirst` the categories' own records stand before their entries, which
// makes every open drop them and write the vault back.
class GeneratedVault {
public:
    GeneratedVault(int entries, bool categoryRecordsFirst)
    {
        std::vector<std::string> records;
        if (categoryRecordsFirst) {
            for (const char* name : kCategories)
                records.push_back(MakeCategoryRecordInMemory(name));
        }
        for (int i = 0; i < entries; ++i) {
            LogonFields fields;
            fields.header = kCategories[(i * 7) % std::size(kCategories)];
            fields.description = "Entry " + std::to_string((i * 7919) % entries) + " of the vault";
            fields.userId = "user" + std::to_string(i) + "@example.com";
            fields.password = "pw-" + std::to_string(i * 2654435761u);
            fields.url = "https://site" + std::to_string(i) + ".example.com/login";
            fields.notes = i % 3 == 0 ? "Security question: first pet\r\nAnswer: none" : "";
            fields.expires = i % 10 == 0 ? "127000000000000000" : "";
            fields.lockDownBrowser = "FALSE";
            std::string record = MakeLogonRecord(fields);
            // Kept in memory without the <Entry> wrapper, as the record list holds records.
            records.push_back(GetTagValue(record, "Entry"));
        }
        m_path = (std::filesystem::temp_directory_path() /
                  ("karvola-bench-" + std::to_string(entries) + (categoryRecordsFirst ? "-resave" : "") + ".kvf"))
                     .string();
        SaveDatabase(m_path, kPassword, MakeSavedDocument(records));
    }
    ~GeneratedVault() { std::remove(m_path.c_str()); }
    const std::string& Path() const { return m_path; }
    static constexpr const char* kPassword = "correct horse battery staple";

private:
    std::string m_path;
};

const GeneratedVault& VaultOf(int entries, bool categoryRecordsFirst = false)
{
    static std::map<std::pair<int, bool>, GeneratedVault> vaults;
    const auto key = std::make_pair(entries, categoryRecordsFirst);
    auto found = vaults.find(key);
    if (found == vaults.end())
        found = vaults.try_emplace(key, entries, categoryRecordsFirst).first;
    return found->second;
}

void OpenVault(benchmark::State& state, const GeneratedVault& vault)
{
    for (auto _ : state) {
        const std::string text = LoadDatabase(vault.Path(), GeneratedVault::kPassword);
        RecordList list = BuildRecordList(text);
        benchmark::DoNotOptimize(list.categories.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_OpenPipeline(benchmark::State& state)
{
    OpenVault(state, VaultOf(static_cast<int>(state.range(0))));
}

// The same, for a vault whose category records must be dropped and written back.
void BM_OpenPipelineWithResave(benchmark::State& state)
{
    OpenVault(state, VaultOf(static_cast<int>(state.range(0)), true));
}

void BM_DecryptOnly(benchmark::State& state)
{
    const auto& vault = VaultOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string text = LoadDatabase(vault.Path(), GeneratedVault::kPassword);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_OpenPipeline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPipelineWithResave)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecryptOnly)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
