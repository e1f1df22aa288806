#include "core/EntrySorter.h"

#include <algorithm>
#include <numeric>

#include "core/UnicodeText.h"
#include "core/VaultText.h"

namespace {

// The folded value of `tag` in every record: each key is read once per sort, not once per comparison.
std::vector<std::string> FoldedKeys(const std::vector<std::string>& records, std::string_view tag,
                                    VaultTextEncoding encoding)
{
    std::vector<std::string> keys;
    keys.reserve(records.size());
    if (encoding == VaultTextEncoding::Utf8) {
        const TextCollator collator;
        for (const std::string& record : records) {
            std::string key;
            collator.AppendSortKey(key, FoldUnicodeCase(FindTagValue(record, tag)));
            keys.push_back(std::move(key));
        }
        return keys;
    }
    for (const std::string& record : records)
        keys.push_back(FoldCase(FindTagValue(record, tag)));
    return keys;
}

}  // namespace

void CEntrySorter::SortEntries()
{
    if (!m_pList || m_pList->empty())
        return;
    std::vector<std::string>& list = *m_pList;

    // Ordering by (primary, secondary) gives every run of equal primary values ordered by
    // the secondary value, as sorting each run on its own would.
    const std::vector<std::string> primary = FoldedKeys(list, m_strPrimaryKey, m_encoding);
    std::vector<std::string> secondary;
    if (!m_strSecondaryKey.empty())
        secondary = FoldedKeys(list, m_strSecondaryKey, m_encoding);

    std::vector<std::size_t> order(list.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (const int byPrimary = primary[a].compare(primary[b]); byPrimary != 0)
            return byPrimary < 0;
        return !secondary.empty() && secondary[a] < secondary[b];
    });

    std::vector<std::string> sorted;
    sorted.reserve(list.size());
    for (std::size_t index : order)
        sorted.push_back(std::move(list[index]));
    list.swap(sorted);
}
