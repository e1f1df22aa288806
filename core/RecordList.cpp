#include "core/RecordList.h"

#include <deque>
#include <unordered_map>
#include <utility>

#include "core/EntrySorter.h"
#include "core/Expiry.h"
#include "core/VaultText.h"

namespace {

// Takes the records of the text in document order. A category's record is dropped when
// an entry of that category follows it (one record per such entry), so a category that
// holds entries lives on in their Header alone; records with neither Header nor
// Description are dropped. Returns whether a category record was dropped.
bool ReadRecords(std::string_view vaultText, std::vector<std::string>& records)
{
    std::vector<std::string> kept;
    std::vector<bool> dropped;
    // Category names met but not yet claimed by an entry, counted by folded name.
    std::unordered_map<std::string, std::size_t> pendingNames;
    // Positions in `kept` of the category records still there, oldest first, by folded name.
    std::unordered_map<std::string, std::deque<std::size_t>> categoryRecords;
    bool droppedAny = false;

    for (std::string& record : SplitRecords(vaultText)) {
        const std::string_view header = FindTagValue(record, Tag::Header);
        const bool isEntry = !FindTagValue(record, Tag::Description).empty();
        std::string folded = FoldCase(header);
        if (!isEntry) {
            ++pendingNames[folded];
        } else if (auto pending = pendingNames.find(folded); pending != pendingNames.end() && pending->second > 0) {
            --pending->second;
            if (auto found = categoryRecords.find(folded); found != categoryRecords.end() && !found->second.empty()) {
                dropped[found->second.front()] = true;
                found->second.pop_front();
                droppedAny = true;
            }
        }
        if (header.empty() && !isEntry)
            continue;
        if (!isEntry)
            categoryRecords[std::move(folded)].push_back(kept.size());
        kept.push_back(std::move(record));
        dropped.push_back(false);
    }

    records.clear();
    records.reserve(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (!dropped[i])
            records.push_back(std::move(kept[i]));
    }
    return droppedAny;
}

// The root items of the tree, found by folded name.
class CategoryTree {
public:
    explicit CategoryTree(std::vector<RecordTreeCategory>& categories) : m_categories(categories) {}

    // The category of that name, its flag raised when flagged (never lowered); a new one
    // pointing to `record` when there is none. The bool says whether it is new.
    std::pair<std::size_t, bool> FindOrAdd(const std::string& name, bool flagged, std::size_t record)
    {
        const auto [slot, added] = m_byFoldedName.try_emplace(FoldCase(name), m_categories.size());
        if (added)
            m_categories.push_back(RecordTreeCategory{name, record, flagged, {}});
        else if (flagged)
            m_categories[slot->second].expired = true;
        return {slot->second, added};
    }

private:
    std::vector<RecordTreeCategory>& m_categories;
    std::unordered_map<std::string, std::size_t> m_byFoldedName;
};

}  // namespace

RecordList BuildRecordList(std::string_view vaultText)
{
    RecordList list;
    list.resaveNeeded = ReadRecords(vaultText, list.records);
    if (list.resaveNeeded)
        list.resaveDocument = MakeSavedDocument(list.records);

    CEntrySorter sorter;
    sorter.m_strPrimaryKey = Tag::Header;
    sorter.m_strSecondaryKey = Tag::Description;
    sorter.m_pList = &list.records;
    sorter.SortEntries();

    // Category records appended below for categories without one are not visited.
    CategoryTree tree(list.categories);
    const std::size_t count = list.records.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& record = list.records[i];
        std::string header = GetTagValue(record, Tag::Header);
        const bool isEntry = IsEntryRecord(record);
        const bool expired = IsExpired(FindTagValue(record, Tag::Expires));
        list.anyExpired = list.anyExpired || expired;
        if (!isEntry) {
            tree.FindOrAdd(header, expired, i);
            continue;
        }
        const auto [category, added] = tree.FindOrAdd(header, expired, list.records.size());
        if (added)
            list.records.push_back(MakeCategoryRecordInMemory(header));  // may move `record`
        list.categories[category].entries.push_back(RecordTreeEntry{i, expired});
    }
    return list;
}
