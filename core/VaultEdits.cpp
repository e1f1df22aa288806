#include "core/VaultEdits.h"

#include "core/AsciiCase.h"
#include "core/FilePaths.h"
#include "core/RecordList.h"
#include "core/SecureWipe.h"
#include "core/VaultRevision.h"
#include "core/VaultText.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>

std::string AppendEntry(std::string&& text, std::string_view entry)
{
    std::string appended = std::move(text);
    if (appended.capacity() - appended.size() < entry.size()) {
        // No room: the text moves, and the memory it leaves is wiped first.
        std::string grown;
        grown.reserve(appended.size() + entry.size());
        grown.append(appended);
        SecureWipe(appended);
        appended.swap(grown);
    }
    appended.append(entry);
    return UndoDoubledEntryTags(std::move(appended));
}

std::string AppendCategory(std::string_view text, std::string_view name)
{
    std::string appended(text);
    appended += MakeCategoryRecord(name);
    return appended;
}

std::optional<std::string> RenameCategory(std::string_view text, std::string_view oldName, std::string_view newName)
{
    const std::string oldField = "<Header>" + std::string(oldName) + "</Header>";
    if (text.find(oldField) == std::string_view::npos)
        return std::nullopt;
    return ReplaceAll(text, oldField, "<Header>" + std::string(newName) + "</Header>");
}

std::size_t ReplaceAllInPlace(std::string& text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return 0;
    // Left to right, none overlapping, as ReplaceAll finds them. The text is a whole vault and
    // `from` usually a whole entry: a skipping search reads a fraction of the text.
    std::vector<std::size_t> hits;
    const std::boyer_moore_horspool_searcher searcher(from.begin(), from.end());
    for (auto at = text.cbegin();;) {
        at = std::search(at, text.cend(), searcher);
        if (at == text.cend())
            break;
        hits.push_back(static_cast<std::size_t>(at - text.cbegin()));
        at += static_cast<std::ptrdiff_t>(from.size());
    }
    if (hits.empty())
        return 0;
    const std::size_t oldSize = text.size();
    if (to.size() <= from.size()) {
        // Shrinks or keeps its length: written front to back, never ahead of what is read.
        std::size_t write = 0;
        std::size_t read = 0;
        for (const std::size_t hit : hits) {
            std::memmove(text.data() + write, text.data() + read, hit - read);
            write += hit - read;
            std::memcpy(text.data() + write, to.data(), to.size());
            write += to.size();
            read = hit + from.size();
        }
        std::memmove(text.data() + write, text.data() + read, oldSize - read);
        write += oldSize - read;
        SecureWipe(text.data() + write, oldSize - write);
        text.resize(write);
        return hits.size();
    }
    const std::size_t newSize = oldSize + hits.size() * (to.size() - from.size());
    if (newSize > text.capacity()) {
        std::string grown = ReplaceAll(text, from, to);
        SecureWipe(text);
        text.swap(grown);
        return hits.size();
    }
    // Grows within its memory: written back to front, never over what is still to be read.
    text.resize(newSize);
    std::size_t write = newSize;
    std::size_t readEnd = oldSize;
    for (auto hit = hits.rbegin(); hit != hits.rend(); ++hit) {
        const std::size_t tail = readEnd - (*hit + from.size());
        write -= tail;
        std::memmove(text.data() + write, text.data() + *hit + from.size(), tail);
        write -= to.size();
        std::memcpy(text.data() + write, to.data(), to.size());
        readEnd = *hit;
    }
    return hits.size();
}

std::optional<std::string> ReplaceEntry(std::string&& current, std::string_view oldEntry, std::string_view newEntry)
{
    if (oldEntry.empty())
        return std::nullopt;
    std::string text = std::move(current);
    // The edited entry keeps the id of the entry it replaces (UTF-8 revision).
    std::string identified = CarryIdentity(oldEntry, newEntry);
    newEntry = identified;
    if (ReplaceAllInPlace(text, oldEntry, newEntry) == 0) {
        SecureWipe(identified);
        current = std::move(text);  // left as it was
        return std::nullopt;
    }
    // An edit that moves the last entry out of its category keeps the category, as deleting
    // that entry does.
    const std::string oldName = GetTagValue(oldEntry, Tag::Header);
    if (oldName.empty() || EqualsIgnoringCase(GetTagValue(newEntry, Tag::Header), oldName))
        return text;
    std::vector<std::string> records = SplitRecords(text);
    const bool named = std::any_of(records.begin(), records.end(), [&oldName](const std::string& record) {
        return EqualsIgnoringCase(FindTagValue(record, Tag::Header), oldName);
    });
    for (std::string& record : records)
        SecureWipe(record);
    if (named)
        return text;
    std::string kept = AppendCategory(text, oldName);
    SecureWipe(text);
    return kept;
}

std::string EntryTextOf(std::string_view record)
{
    return "<Entry>" + std::string(record) + "</Entry>";
}

std::string DocumentWithoutCategory(const std::vector<std::string>& records, std::string_view name)
{
    std::vector<std::string> kept;
    kept.reserve(records.size());
    for (const std::string& record : records) {
        if (FindTagValue(record, Tag::Header) != name)
            kept.push_back(record);
    }
    std::string document = MakeSavedDocument(kept);
    for (std::string& record : kept)
        SecureWipe(record);
    return document;
}

namespace {

// Whether a record other than the one at `index` has the category `name` (ignoring case). The
// list is sorted by category, so a neighbour usually tells at once.
bool OthersNamed(const std::vector<std::string>& records, std::size_t index, std::string_view name)
{
    const auto named = [&records, name](std::size_t i) {
        return EqualsIgnoringCase(FindTagValue(records[i], Tag::Header), name);
    };
    if ((index > 0 && named(index - 1)) || (index + 1 < records.size() && named(index + 1)))
        return true;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i != index && named(i))
            return true;
    }
    return false;
}

}  // namespace

RemovedEntry RemoveEntry(std::vector<std::string>& records, std::size_t index)
{
    RemovedEntry removed;
    if (index >= records.size())
        return removed;
    removed.index = index;
    const std::string name = GetTagValue(records[index], Tag::Header);
    const bool emptied = !name.empty() && !OthersNamed(records, index, name);
    const auto position = records.begin() + static_cast<std::ptrdiff_t>(index);
    removed.record = std::move(*position);
    records.erase(position);
    if (emptied) {
        records.push_back(MakeCategoryRecordInMemory(name));
        removed.categoryAdded = true;
    }
    return removed;
}

void UndoRemoveEntry(std::vector<std::string>& records, RemovedEntry& removed)
{
    if (removed.categoryAdded && !records.empty())
        records.pop_back();
    removed.categoryAdded = false;
    const std::size_t index = std::min(removed.index, records.size());
    records.insert(records.begin() + static_cast<std::ptrdiff_t>(index), std::move(removed.record));
    removed.record.clear();
}

std::optional<std::string> RemoveCategoryFromText(std::string_view text, std::string_view name)
{
    const RecordList list = BuildRecordList(text);
    const bool present = std::any_of(list.records.begin(), list.records.end(), [name](const std::string& record) {
        return FindTagValue(record, Tag::Header) == name;
    });
    if (!present)
        return std::nullopt;
    return DocumentWithoutCategory(list.records, name);
}

std::optional<std::string> RemoveRecordFromText(std::string_view text, std::string_view record)
{
    return RemoveRecordFromList(BuildRecordList(text).records, record);
}

std::optional<std::string> RemoveRecordFromList(const std::vector<std::string>& records, std::string_view record)
{
    // As RemoveEntry leaves the list: the record taken out, a record of its emptied category at the end.
    const auto found = std::find(records.begin(), records.end(), record);
    if (found == records.end())
        return std::nullopt;
    const auto index = static_cast<std::size_t>(found - records.begin());
    std::vector<std::string_view> kept(records.begin(), records.end());
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(index));
    const std::string name = GetTagValue(record, Tag::Header);
    std::string categoryRecord;
    if (!name.empty() && !OthersNamed(records, index, name)) {
        categoryRecord = MakeCategoryRecordInMemory(name);
        kept.push_back(categoryRecord);
    }
    // A list puts a category's own record before its entries, where reading the document drops
    // it and writes the vault back without it: it is written without it at once.
    const std::vector<bool> stays = RecordsKeptOnReading(kept);
    std::size_t staying = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (stays[i])
            kept[staying++] = kept[i];
    }
    kept.resize(staying);
    return MakeSavedDocument(kept);
}

std::string MakeBackupText(std::string_view text, std::string_view originalPath)
{
    return SetTagValue(text, Tag::OriginalPath, originalPath);
}

std::string MakeRestoredText(std::string_view text)
{
    return SetTagValue(text, Tag::OriginalPath, "");
}

std::string BackupOriginalPath(std::string_view text)
{
    return GetTagValue(text, Tag::OriginalPath);
}

std::string SuggestedBackupName(const std::string& vaultPath, std::chrono::system_clock::time_point moment)
{
    std::string name = FileNameOf(vaultPath);
    const std::size_t dot = name.find('.');
    name = dot == std::string::npos ? std::string() : name.substr(0, dot);

    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    localtime_r(&seconds, &local);
    char date[16] = {};
    std::strftime(date, sizeof date, "%m/%d/%y", &local);

    std::string suggested = "Backup " + name + " " + date;
    std::replace(suggested.begin(), suggested.end(), '/', '-');
    return suggested;
}
