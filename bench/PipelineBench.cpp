// Opening a vault as the program does: the file read and decrypted a piece at a time, its
// records split out as they come, then the record list built (category records dropped,
// sorted, grouped). Beside it the same from the whole decrypted text, and the decrypt alone of
// the same file, so the cost of everything after the cipher shows.
#include "bench/BenchVault.h"
#include "core/RecordList.h"
#include "core/VaultFile.h"
#include "core/VaultRecordReader.h"
#include "core/VaultText.h"
#include "platform/MemoryTuning.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Measured as the program runs, which keeps freed memory for the next open.
const bool kMemoryTuned = (KeepFreedMemoryForReuse(), true);

// The benchmarks' vault written once per size.
class GeneratedVault {
public:
    GeneratedVault(int entries, bool categoryRecordsFirst)
    {
        m_path = (std::filesystem::temp_directory_path() /
                  ("karvola-bench-" + std::to_string(entries) + (categoryRecordsFirst ? "-resave" : "") + ".kvf"))
                     .string();
        benchvault::Write(m_path, entries, categoryRecordsFirst);
    }
    ~GeneratedVault() { std::remove(m_path.c_str()); }
    const std::string& Path() const { return m_path; }
    static constexpr const char* kPassword = benchvault::kPassword;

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

// With `releaseText` the list consumes the text and gives its pages back as it goes, as the
// window and karvola-cli do: memory is held once, and the next open faults the pages in again.
void OpenVault(benchmark::State& state, const GeneratedVault& vault, bool releaseText = false)
{
    for (auto _ : state) {
        std::string text = LoadDatabase(vault.Path(), GeneratedVault::kPassword);
        RecordList list = releaseText ? BuildRecordListConsuming(std::move(text)) : BuildRecordList(text);
        benchmark::DoNotOptimize(list.categories.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_OpenPipeline(benchmark::State& state)
{
    const GeneratedVault& vault = VaultOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        VaultRecords read;
        ReadVaultRecords(vault.Path(), GeneratedVault::kPassword, read);
        if (!read.isVault) {
            state.SkipWithError("the vault did not open");
            return;
        }
        RecordList list = BuildRecordListFromRecords(std::move(read.records));
        benchmark::DoNotOptimize(list.categories.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_OpenPipelineWholeText(benchmark::State& state)
{
    OpenVault(state, VaultOf(static_cast<int>(state.range(0))));
}

void BM_OpenPipelineReleasingText(benchmark::State& state)
{
    OpenVault(state, VaultOf(static_cast<int>(state.range(0))), true);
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

// What opening costs at the least on this machine: the file read, OpenSSL's AES-256-CBC
// decryption (on the processor's AES instructions where it has them) and one pass over the
// decrypted text.
void BM_Floor(benchmark::State& state)
{
    const auto& vault = VaultOf(static_cast<int>(state.range(0)));
    unsigned char key[32] = {};
    const std::string password = GeneratedVault::kPassword;
    std::copy(password.begin(), password.end(), key);
    const unsigned char zeroIv[16] = {};
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    for (auto _ : state) {
        std::ifstream file(vault.Path(), std::ios::binary | std::ios::ate);
        std::string text(static_cast<std::size_t>(file.tellg()), '\0');
        file.seekg(0);
        file.read(text.data(), static_cast<std::streamsize>(text.size()));
        // Decrypted where it lies, as the program does.
        auto* data = reinterpret_cast<unsigned char*>(text.data());
        int written = 0;
        int last = 0;
        if (!file || EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key, zeroIv) != 1 ||
            EVP_DecryptUpdate(context.get(), data, &written, data, static_cast<int>(text.size())) != 1 ||
            EVP_DecryptFinal_ex(context.get(), data + written, &last) != 1) {
            state.SkipWithError("EVP decryption failed");
            return;
        }
        text.resize(static_cast<std::size_t>(written + last));
        benchmark::DoNotOptimize(std::count(text.begin(), text.end(), '<'));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_Floor)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPipeline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPipelineWholeText)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPipelineReleasingText)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenPipelineWithResave)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecryptOnly)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
