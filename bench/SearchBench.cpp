// Searching as the user types: the folded index made once per record list, then one Find per
// keystroke. The vault is the open benchmarks' one (bench/BenchVault.h), at 10,000 and
// 100,000 entries; each keystroke benchmark types its query a letter at a time and reports the
// time per keystroke.
#include "bench/BenchVault.h"
#include "core/RecordList.h"
#include "core/VaultSearch.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace {

const RecordList& ListOf(int entries)
{
    static std::map<int, RecordList> lists;
    auto found = lists.find(entries);
    if (found == lists.end())
        found = lists.emplace(entries, BuildRecordList(benchvault::MakeText(entries, false))).first;
    return found->second;
}

// Every query the box searches for while `typed` is typed, one letter more each time.
std::vector<SearchQuery> Keystrokes(const std::string& typed)
{
    std::vector<SearchQuery> queries;
    for (std::size_t length = 1; length <= typed.size(); ++length) {
        SearchQuery query = ParseSearchQuery(typed.substr(0, length));
        if (!query.IsEmpty())  // the box shows the whole tree without searching
            queries.push_back(std::move(query));
    }
    return queries;
}

void BM_SearchIndex(benchmark::State& state)
{
    const RecordList& list = ListOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const VaultSearchIndex index(list.categories, list.records, VaultTextEncoding::Cp1252, false);
        benchmark::DoNotOptimize(index.EntryCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The time of one keystroke, the matches and the tree that shows them: each iteration is the
// next keystroke of the query, so the mean is the mean over its letters.
void TypeQuery(benchmark::State& state, const std::string& typed)
{
    const RecordList& list = ListOf(static_cast<int>(state.range(0)));
    const VaultSearchIndex index(list.categories, list.records, VaultTextEncoding::Cp1252, false);
    const std::vector<SearchQuery> keystrokes = Keystrokes(typed);
    std::size_t next = 0;
    for (auto _ : state) {
        const std::vector<SearchHit> hits = index.Find(keystrokes[next], 0);
        const std::vector<RecordTreeCategory> shown = MatchingTree(list.categories, hits);
        benchmark::DoNotOptimize(shown.data());
        next = (next + 1) % keystrokes.size();
    }
}

// The heaviest keystroke: one letter that every entry holds, so the whole tree is rebuilt.
void BM_SearchKeystrokeFirstLetter(benchmark::State& state)
{
    TypeQuery(state, "e");
}

// A word of the description, typed letter by letter: the first letters match nearly everything.
void BM_SearchKeystrokeWord(benchmark::State& state)
{
    TypeQuery(state, "entry 4711");
}

// Two words, one of them a prefix, and an exclusion.
void BM_SearchKeystrokeWords(benchmark::State& state)
{
    TypeQuery(state, "url:site12 login -work");
}

// A word no entry holds, with accents: every entry is read to the end.
void BM_SearchKeystrokeNoMatch(benchmark::State& state)
{
    TypeQuery(state, "z\xC3\xBCrich");
}

BENCHMARK(BM_SearchIndex)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystrokeFirstLetter)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystrokeWord)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystrokeWords)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystrokeNoMatch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
