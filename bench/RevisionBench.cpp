// What the UTF-8 revision of the vault text costs at 100k entries: ids, change times and the
// stamp of every save against opening and saving a text without them; UTF-8 text against ASCII;
// and merging two versions of a vault that differ in 1 % of their entries.

#include "bench/BenchVault.h"
#include "core/Clock.h"
#include "core/RecordList.h"
#include "core/SecureWipe.h"
#include "core/VaultFormat2.h"
#include "core/VaultMerge.h"
#include "core/VaultRevision.h"
#include "core/VaultText.h"
#include "core/VaultTextEncoding.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr KdfFigures kSmall{1, kMinKdfMemoryKiB};

const VaultKey& BenchKey()
{
    static const std::unique_ptr<VaultKey> key = VaultKey::Derive(benchvault::kPassword, NewVaultSalt(), kSmall);
    return *key;
}

// The benchmark vault's text with its words in other scripts: the same record count and shape.
std::string Utf8Text(int entries)
{
    std::string text = benchvault::MakeText(entries, false);
    text = ReplaceAll(text, "Entry ", "\xD0\x97\xD0\xB0\xD0\xBF\xD0\xB8\xD1\x81\xD1\x8C ");  // Запись
    text = ReplaceAll(text, " of the vault", " \xE5\xAF\x86\xE7\xA0\x81\xE5\xBA\x93");       // 密码库
    text = ReplaceAll(text, "Answer: none", "\xCE\x91\xCF\x80\xCE\xAC\xCE\xBD\xCF\x84\xCE\xB7\xCF\x83\xCE\xB7");
    return ConvertVaultTextToUtf8Revision(text);
}

std::string AsciiRevisionText(int entries)
{
    return ConvertVaultTextToUtf8Revision(benchvault::MakeText(entries, false));
}

// Opens the sealed file as the program does (the key kept), then saves what it shows.
void OpenAndSave(benchmark::State& state, const std::string& text, bool stamped)
{
    const std::string file = SealFormat2(text, BenchKey()).value();
    for (auto _ : state) {
        std::string bytes = file;
        if (!OpenFormat2(bytes, BenchKey()))
            state.SkipWithError("does not open");
        const std::string before = bytes;
        RecordList list = BuildRecordListConsuming(std::move(bytes));
        std::string saved = MakeSavedDocument(list.records);
        if (stamped)
            saved = StampRevision(before, saved, Clock::Now());
        benchmark::DoNotOptimize(SealFormat2(saved, BenchKey()));
    }
}

void BM_OpenSaveWithoutIds(benchmark::State& state)
{
    OpenAndSave(state, benchvault::MakeText(static_cast<int>(state.range(0)), false), false);
}

void BM_OpenSaveWithIds(benchmark::State& state)
{
    OpenAndSave(state, AsciiRevisionText(static_cast<int>(state.range(0))), true);
}

// The stamp alone, of a save that changed nothing: what ids cost every save beyond the text.
void BM_StampRevision(benchmark::State& state)
{
    const std::string before = AsciiRevisionText(static_cast<int>(state.range(0)));
    RecordList list = BuildRecordList(before);
    const std::string saved = MakeSavedDocument(list.records);
    for (auto _ : state) {
        std::string stamped = StampRevision(before, saved, Clock::Now());
        benchmark::DoNotOptimize(stamped.data());
        SecureWipe(stamped);
    }
}

void Open(benchmark::State& state, const std::string& text)
{
    const std::string file = SealFormat2(text, BenchKey()).value();
    for (auto _ : state) {
        std::string bytes = file;
        if (!OpenFormat2(bytes, BenchKey()))
            state.SkipWithError("does not open");
        benchmark::DoNotOptimize(BuildRecordListConsuming(std::move(bytes)));
    }
}

void BM_OpenWithoutIds(benchmark::State& state)
{
    Open(state, benchvault::MakeText(static_cast<int>(state.range(0)), false));
}

void BM_OpenAsciiRevision(benchmark::State& state)
{
    Open(state, AsciiRevisionText(static_cast<int>(state.range(0))));
}

void BM_OpenUtf8Revision(benchmark::State& state)
{
    Open(state, Utf8Text(static_cast<int>(state.range(0))));
}

// Two versions of one vault: the other device edited 0.5 %, added 0.25 % and deleted 0.25 %.
void BM_Merge(benchmark::State& state)
{
    const int entries = static_cast<int>(state.range(0));
    const std::string ours = AsciiRevisionText(entries);
    std::vector<std::string> records = SplitRecords(ours);
    std::vector<std::string> theirs;
    const auto later = Clock::Now();
    int changed = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const RecordIdentity identity = ReadRecordIdentity(records[i]);
        if (identity.IsVaultRecord() || !IsEntryRecord(identity.body) || i % 100 != 0) {
            theirs.push_back(records[i]);
            continue;
        }
        ++changed;
        if (i % 400 == 0)
            continue;  // deleted there (its deletion record below)
        std::string body = SetTagValue(identity.body, Tag::Password, "changed elsewhere");
        theirs.push_back(MakeIdentifiedRecord(identity.id, FormatChangeTime(later), body, identity.changed));
        if (i % 400 == 100)
            theirs.push_back("<Header>Web sites</Header><Description>Added " + std::to_string(i) + "</Description>");
    }
    std::string other = MakeSavedDocument(theirs);
    other = StampRevision(ours, other, later);
    for (auto _ : state) {
        VaultMergeResult merged = MergeVaultTexts(ours, other, later);
        benchmark::DoNotOptimize(merged.text.data());
        SecureWipe(merged.text);
    }
    state.counters["differing"] = changed;
}

BENCHMARK(BM_OpenSaveWithoutIds)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenSaveWithIds)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StampRevision)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenWithoutIds)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenAsciiRevision)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenUtf8Revision)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Merge)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
