#include "core/RecordList.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <new>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "core/Clock.h"
#include "core/Expiry.h"
#include "core/SecureWipe.h"
#include "core/UnicodeText.h"
#include "core/VaultText.h"
#include "core/VaultTextEncoding.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// The fields of one record that the list and the tree depend on, read once per record.
// Positions rather than views: a record's bytes may move with its string.
struct RecordFields {
    std::uint32_t headerStart = 0;  // records are far shorter than 4 GiB (the cipher counts in int)
    std::uint32_t headerLength = 0;
    bool isEntry = false;
    bool expired = false;
    bool hasWebSite = false;  // an entry with a URL

    std::string_view Header(const std::string& record) const
    {
        return std::string_view(record).substr(headerStart, headerLength);
    }
};

// Reads the fields of every record and keeps their folded Header and Description, the
// sort keys, in one buffer: each key is made once per rebuild, never per comparison.
class FieldReader {
public:
    // Expiry is measured against one moment for the whole list. Texts of the UTF-8 revision
    // fold by Unicode rules and sort by the user's collation; others by ASCII rules.
    explicit FieldReader(long long nowSeconds, bool unicode = false) : m_nNowSeconds(nowSeconds), m_bUnicode(unicode) {}

    RecordFields Read(std::string_view record)
    {
        // The URL comes before Expires in every record this program writes: reading it too
        // costs next to nothing.
        static constexpr std::array<std::string_view, 4> kTags = {Tag::Header, Tag::Description, Tag::Expires,
                                                                  Tag::URL};
        std::array<std::string_view, 4> values;
        FindTagValues(record, kTags, values);
        const std::string_view header = values[0];
        const std::string_view description = values[1];

        RecordFields fields;
        fields.headerStart = header.empty() ? 0 : static_cast<std::uint32_t>(header.data() - record.data());
        fields.headerLength = static_cast<std::uint32_t>(header.size());
        fields.isEntry = !description.empty();
        fields.expired = IsExpired(values[2], m_nNowSeconds);
        fields.hasWebSite = fields.isEntry && !values[3].empty();
        if (m_bUnicode) {
            m_headers.push_back(AppendHeaderSortKey(header));
            m_descriptions.push_back(AppendSortKey(description));
        } else {
            m_headers.push_back(AppendFolded(header));
            m_descriptions.push_back(AppendFolded(description));
        }
        return fields;
    }

    // The place of every record's folded Header among the distinct folded headers, in sorted
    // order: headers equal but for case share a rank, and the rank orders them. Few distinct
    // headers stand for many records, so each is ranked once.
    struct HeaderRanks {
        std::vector<std::uint32_t> ofRecord;
        std::size_t distinct = 0;
    };

    HeaderRanks RankHeaders() const
    {
        std::unordered_map<std::string_view, std::uint32_t> rankOf;
        for (const Range& header : m_headers)
            rankOf.try_emplace(View(header), 0);
        std::vector<std::string_view> distinct;
        distinct.reserve(rankOf.size());
        for (const auto& entry : rankOf)
            distinct.push_back(entry.first);
        std::sort(distinct.begin(), distinct.end());
        for (std::size_t rank = 0; rank < distinct.size(); ++rank)
            rankOf[distinct[rank]] = static_cast<std::uint32_t>(rank);

        HeaderRanks ranks;
        ranks.distinct = distinct.size();
        ranks.ofRecord.reserve(m_headers.size());
        for (const Range& header : m_headers)
            ranks.ofRecord.push_back(rankOf[View(header)]);
        return ranks;
    }

    // Sort keys ordering by Header, then Description, both ignoring case: twelve bytes, the
    // folded header's rank in as few bytes as hold every rank, then as many folded
    // description bytes as fit, zero-padded, read as one big-endian number. Sixteen bytes a
    // key keep the sort's moves short.
    struct SortKey {
        std::uint64_t high;
        std::uint32_t low;
        std::uint32_t record;
    };

    std::vector<SortKey> SortKeys(const std::vector<std::size_t>& records, const HeaderRanks& ranks)
    {
        m_nRankBytes = ranks.distinct <= 0x100 ? 1 : ranks.distinct <= 0x10000 ? 2 : 4;
        std::vector<SortKey> keys;
        keys.reserve(records.size());
        for (const std::size_t i : records) {
            const std::string_view description = View(m_descriptions[i]);
            std::array<unsigned char, 12> bytes{};
            for (std::size_t b = 0; b < m_nRankBytes; ++b)
                bytes[b] = static_cast<unsigned char>(ranks.ofRecord[i] >> (8 * (m_nRankBytes - 1 - b)));
            const std::size_t copied = std::min(description.size(), bytes.size() - m_nRankBytes);
            std::memcpy(bytes.data() + m_nRankBytes, description.data(), copied);
            std::uint64_t high = 0;
            for (std::size_t b = 0; b < 8; ++b)
                high = (high << 8) | bytes[b];
            std::uint32_t low = 0;
            for (std::size_t b = 8; b < 12; ++b)
                low = (low << 8) | bytes[b];
            keys.push_back(SortKey{high, low, static_cast<std::uint32_t>(i)});
        }
        return keys;
    }

    // The folded header's rank a key was made with.
    std::uint32_t HeaderRankOf(const SortKey& key) const
    {
        return static_cast<std::uint32_t>(key.high >> (64 - 8 * m_nRankBytes));
    }

    // Vault texts hold no zero bytes (a loaded text ends at its first), so zero padding
    // sorts a shorter description first, as comparing the texts does. Most comparisons end
    // within the packed bytes and never touch the texts.
    bool Less(const SortKey& a, const SortKey& b) const
    {
        if (a.high != b.high)
            return a.high < b.high;
        if (a.low != b.low)
            return a.low < b.low;
        return View(m_descriptions[a.record]) < View(m_descriptions[b.record]);
    }

private:
    // Offsets into m_folded, which holds less than a vault text (at most 2 GiB).
    using Range = std::pair<std::uint32_t, std::uint32_t>;

    Range AppendFolded(std::string_view text)
    {
        const std::size_t start = m_folded.size();
        m_folded.append(text);
        std::transform(m_folded.begin() + static_cast<std::ptrdiff_t>(start), m_folded.end(),
                       m_folded.begin() + static_cast<std::ptrdiff_t>(start), FoldAsciiCase);
        return {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(text.size())};
    }
    // The collation key of a text: keys compare as bytes in the locale's order and hold no zero.
    Range AppendSortKey(std::string_view text)
    {
        const std::size_t start = m_folded.size();
        Collator().AppendSortKey(m_folded, text);
        return {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(m_folded.size() - start)};
    }
    // A category's key: the collation key of its case-folded name, so that names equal but for
    // case share a category. Few names stand for many records: each is made once.
    Range AppendHeaderSortKey(std::string_view header)
    {
        const auto known = m_headerKeys.find(header);
        if (known != m_headerKeys.end())
            return known->second;
        const Range range = AppendSortKey(FoldUnicodeCase(header));
        m_headerKeys.emplace(header, range);
        return range;
    }
    static const TextCollator& Collator()
    {
        static thread_local const TextCollator collator;
        return collator;
    }

    std::string_view View(const Range& range) const
    {
        return std::string_view(m_folded).substr(range.first, range.second);
    }

    long long m_nNowSeconds;
    bool m_bUnicode;
    std::unordered_map<std::string_view, Range> m_headerKeys;  // views into the records read
    std::size_t m_nRankBytes = 4;
    std::string m_folded;
    std::vector<Range> m_headers;
    std::vector<Range> m_descriptions;
};

// Which records of the text stay, in document order. A category's record is dropped when
// an entry of that category follows it (one record per such entry), so a category that
// holds entries lives on in their Header alone; records with neither Header nor
// Description are dropped. Returns whether a category record was dropped.
bool SelectRecords(const std::vector<RecordFields>& fields, const FieldReader::HeaderRanks& ranks,
                   std::vector<bool>& keep, bool keepCategoryRecords = false)
{
    // In the UTF-8 revision a category's record carries its id and stays beside its entries.
    if (keepCategoryRecords) {
        keep.assign(fields.size(), false);
        for (std::size_t i = 0; i < fields.size(); ++i)
            keep[i] = fields[i].isEntry || fields[i].headerLength > 0;
        return false;
    }
    // Category names met but not yet claimed by an entry, counted by folded name (its rank).
    std::vector<std::size_t> pendingNames(ranks.distinct, 0);
    // The category records still kept, oldest first, by folded name; made for names that have one.
    std::unordered_map<std::uint32_t, std::deque<std::size_t>> categoryRecords;
    bool droppedAny = false;

    keep.assign(fields.size(), false);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::uint32_t name = ranks.ofRecord[i];
        if (!fields[i].isEntry) {
            ++pendingNames[name];
        } else if (pendingNames[name] > 0) {
            --pendingNames[name];
            if (auto found = categoryRecords.find(name); found != categoryRecords.end() && !found->second.empty()) {
                keep[found->second.front()] = false;
                found->second.pop_front();
                droppedAny = true;
            }
        }
        if (fields[i].headerLength == 0 && !fields[i].isEntry)
            continue;
        if (!fields[i].isEntry)
            categoryRecords[name].push_back(i);
        keep[i] = true;
    }
    return droppedAny;
}

// The root items of the tree, found by folded name (its rank among the headers).
class CategoryTree {
public:
    CategoryTree(std::vector<RecordTreeCategory>& categories, std::size_t distinctNames)
        : m_categories(categories), m_byFoldedName(distinctNames, kNone)
    {
    }

    // The category of that name, its flag raised when flagged (never lowered); a new one
    // pointing to `record` when there is none. The bool says whether it is new.
    std::pair<std::size_t, bool> FindOrAdd(std::uint32_t foldedName, std::string_view name, bool flagged,
                                           std::size_t record)
    {
        std::size_t& slot = m_byFoldedName[foldedName];
        const bool added = slot == kNone;
        if (added) {
            slot = m_categories.size();
            m_categories.push_back(RecordTreeCategory{std::string(name), record, flagged, {}});
        } else if (flagged) {
            m_categories[slot].expired = true;
        }
        return {slot, added};
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<RecordTreeCategory>& m_categories;
    std::vector<std::size_t> m_byFoldedName;
};

// Wipes the part of a vault text that has been read and gives its whole pages back to the
// system as it goes, so that the records copied out of it do not double the memory held;
// what is left is wiped when it goes out of scope.
class ReadTextReleaser {
public:
    explicit ReadTextReleaser(std::string& text) : m_text(text) {}
    ~ReadTextReleaser()
    {
        // The pages given back stay untouched; the rest up to the capacity is wiped.
        m_text.resize(m_text.capacity());
        SecureWipe(m_text.data() + m_nWiped, m_text.size() - m_nWiped);
        ReleaseWipedPages(m_text.data() + m_nWiped, m_text.data() + m_text.size());
        m_text.clear();
    }
    ReadTextReleaser(const ReadTextReleaser&) = delete;
    ReadTextReleaser& operator=(const ReadTextReleaser&) = delete;

    void ReleaseBefore(std::size_t position)
    {
        if (position < m_nWiped + kStep)
            return;
        SecureWipe(m_text.data() + m_nWiped, position - m_nWiped);
        ReleaseWipedPages(m_text.data() + m_nWiped, m_text.data() + position);
        m_nWiped = position;
    }

private:
    static constexpr std::size_t kStep = 1 << 20;

    // Pages that hold only zeros now read back as zeros after they are given back.
    static void ReleaseWipedPages(char* from, char* to)
    {
#if defined(__linux__)
        static const auto kPage = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(from) + kPage - 1) / kPage * kPage;
        const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(to) / kPage * kPage;
        if (last > first)
            ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#else
        (void)from;
        (void)to;
#endif
    }

    std::string& m_text;
    std::size_t m_nWiped = 0;
};

// The order of `strings` by the address of their buffers: positions in `strings`.
std::vector<std::uint32_t> AddressOrder(const std::vector<std::string>& strings)
{
    std::uintptr_t lowest = UINTPTR_MAX;
    std::uintptr_t highest = 0;
    for (const std::string& text : strings) {
        const auto address = reinterpret_cast<std::uintptr_t>(text.data());
        lowest = std::min(lowest, address);
        highest = std::max(highest, address);
    }
    // Each key is the buffer's place above the lowest (in 16-byte steps, the allocator's
    // alignment) over the string's position; sorted a digit at a time from the lowest up.
    constexpr unsigned kDigitBits = 11;
    const std::uintptr_t span = (highest - lowest) >> 4;
    if (strings.size() > UINT32_MAX || span > UINT32_MAX)
        return {};
    unsigned placeBits = 0;
    while (placeBits < 32 && (span >> placeBits) != 0)
        ++placeBits;
    std::vector<std::uint64_t> keys(strings.size());
    std::vector<std::uint64_t> sorted(strings.size());
    for (std::size_t i = 0; i < strings.size(); ++i)
        keys[i] = (((reinterpret_cast<std::uintptr_t>(strings[i].data()) - lowest) >> 4) << 32) | i;
    for (unsigned shift = 32; shift < 32 + placeBits; shift += kDigitBits) {
        std::array<std::size_t, (1u << kDigitBits) + 1> starts{};
        for (const std::uint64_t key : keys)
            ++starts[((key >> shift) & ((1u << kDigitBits) - 1)) + 1];
        std::partial_sum(starts.begin(), starts.end(), starts.begin());
        for (const std::uint64_t key : keys)
            sorted[starts[(key >> shift) & ((1u << kDigitBits) - 1)]++] = key;
        keys.swap(sorted);
    }
    std::vector<std::uint32_t> order(strings.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        order[i] = static_cast<std::uint32_t>(keys[i]);
    return order;
}

// Wipes and frees the buffers of `strings` in the order of their addresses. Records are
// made in file order and held sorted: freed in that order, each buffer would be merged with
// scattered free neighbours, while in address order it joins the one freed just before.
void WipeAndFreeInAddressOrder(std::vector<std::string>& strings) noexcept
{
    std::vector<std::uint32_t> order;
    try {
        order = AddressOrder(strings);
    } catch (const std::bad_alloc&) {
        order.clear();  // freed in their own order
    }
    const auto wipeAndFree = [&strings](std::size_t i) {
        SecureWipe(strings[i]);
        std::string().swap(strings[i]);
    };
    if (order.size() == strings.size()) {
        // The strings themselves lie in list order: each is asked for a few steps ahead.
        constexpr std::size_t kAhead = 8;
        for (std::size_t k = 0; k < order.size(); ++k) {
            if (k + kAhead < order.size())
                __builtin_prefetch(&strings[order[k + kAhead]]);
            wipeAndFree(order[k]);
        }
    } else {
        for (std::size_t i = 0; i < strings.size(); ++i)
            wipeAndFree(i);
    }
}

// The list built from the records of a text, in document order; `unicode` for the UTF-8 revision.
RecordList BuildFromRecords(std::vector<std::string> read, bool unicode);

// Whether records of a text (in document order) are of the UTF-8 revision: its records carry ids.
template <typename Records>
bool RecordsOfUtf8Revision(const Records& records)
{
    return std::any_of(records.begin(), records.end(), [](std::string_view record) { return RecordCarriesId(record); });
}

// The saved form of the records at `indexes`, as MakeSavedDocument gives it, without copying
// the records first.
std::string SavedDocumentOf(const std::vector<std::string>& records, const std::vector<std::size_t>& indexes,
                            std::string_view version = kVaultVersion)
{
    static constexpr std::string_view kOpen = "<Entry>";
    static constexpr std::string_view kClose = "</Entry>";
    std::size_t size = 32;
    for (const std::size_t i : indexes)
        size += records[i].size() + kOpen.size() + kClose.size();
    std::string document;
    document.reserve(size);
    document.append("<").append(Tag::Version).append(">").append(version).append("</").append(Tag::Version).append(">");
    for (const std::size_t i : indexes)
        document.append(kOpen).append(records[i]).append(kClose);
    if (document.find("<Entry><Entry>") == std::string::npos)
        return document;
    std::string undone = UndoDoubledEntryTags(document);
    SecureWipe(document);
    return undone;
}

}  // namespace

RecordList BuildRecordList(std::string_view vaultText)
{
    return BuildFromRecords(SplitRecords(vaultText), VaultTextEncodingOf(vaultText) == VaultTextEncoding::Utf8);
}

RecordList BuildRecordListConsuming(std::string&& vaultText)
{
    std::vector<std::string> read;
    const bool unicode = VaultTextEncodingOf(vaultText) == VaultTextEncoding::Utf8;
    {
        ReadTextReleaser releaser(vaultText);
        ForEachRecord(vaultText, [&](std::string_view record, std::size_t doneBefore) {
            read.emplace_back(record);
            releaser.ReleaseBefore(doneBefore);
        });
    }
    std::string().swap(vaultText);
    return BuildFromRecords(std::move(read), unicode);
}

RecordList BuildRecordListFromRecords(std::vector<std::string>&& records)
{
    std::vector<std::string> read;
    read.swap(records);
    const bool unicode = RecordsOfUtf8Revision(read);
    return BuildFromRecords(std::move(read), unicode);
}

std::vector<ListedWebSite> ListWebSites(const std::vector<std::string>& records)
{
    static constexpr std::array<std::string_view, 3> kTags = {Tag::Header, Tag::Description, Tag::URL};
    std::array<std::string_view, 3> values;
    std::vector<ListedWebSite> listed;
    for (std::size_t i = 0; i < records.size(); ++i) {
        FindTagValues(records[i], kTags, values);
        if (values[1].empty() || values[2].empty())
            continue;
        const std::string_view header = values[0];
        listed.push_back(
            ListedWebSite{static_cast<std::uint32_t>(i),
                          header.empty() ? 0 : static_cast<std::uint32_t>(header.data() - records[i].data()),
                          static_cast<std::uint32_t>(header.size())});
    }
    return listed;
}

std::vector<bool> RecordsKeptOnReading(std::span<const std::string_view> records)
{
    std::vector<RecordFields> fields;
    fields.reserve(records.size());
    const bool unicode = RecordsOfUtf8Revision(records);
    FieldReader reader(0, unicode);  // expiry plays no part in which records stay
    for (const std::string_view record : records)
        fields.push_back(reader.Read(record));
    std::vector<bool> keep;
    SelectRecords(fields, reader.RankHeaders(), keep, unicode);
    return keep;
}

RecordList::~RecordList()
{
    WipeAndFreeInAddressOrder(records);
    SecureWipe(resaveDocument);
}

namespace {

RecordList BuildFromRecords(std::vector<std::string> read, bool unicode)
{
    // Records left behind (dropped, or moved into the list) are wiped before they go.
    struct WipeLeftBehind {
        std::vector<std::string>& records;
        ~WipeLeftBehind()
        {
            for (std::string& record : records)
                SecureWipe(record);
        }
    } wipeLeftBehind{read};

    std::vector<RecordFields> fields;
    fields.reserve(read.size());
    FieldReader reader(Clock::NowSeconds(), unicode);
    for (const std::string& record : read)
        fields.push_back(reader.Read(record));

    const FieldReader::HeaderRanks ranks = reader.RankHeaders();
    RecordList list;
    list.encoding = unicode ? VaultTextEncoding::Utf8 : VaultTextEncoding::Cp1252;
    std::vector<bool> keep;
    list.resaveNeeded = SelectRecords(fields, ranks, keep, unicode);

    std::vector<std::size_t> order;
    order.reserve(read.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (keep[i])
            order.push_back(i);
    }
    if (list.resaveNeeded)
        list.resaveDocument = SavedDocumentOf(read, order);

    // By Header, then Description, ignoring case; the order of equal keys is free.
    std::vector<FieldReader::SortKey> keys = reader.SortKeys(order, ranks);
    std::sort(keys.begin(), keys.end(),
              [&reader](const FieldReader::SortKey& a, const FieldReader::SortKey& b) { return reader.Less(a, b); });

    // The records and their fields in list order. Both are read out of document order: each
    // is asked for a few steps ahead.
    struct ListedFields {
        RecordFields fields;
        std::uint32_t foldedName;
    };
    std::vector<ListedFields> listed;
    listed.reserve(keys.size());
    list.records.reserve(keys.size() + 16);
    constexpr std::size_t kAhead = 8;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (k + kAhead < keys.size()) {
            __builtin_prefetch(&read[keys[k + kAhead].record]);
            __builtin_prefetch(&fields[keys[k + kAhead].record]);
        }
        list.records.push_back(std::move(read[keys[k].record]));
        listed.push_back(ListedFields{fields[keys[k].record], reader.HeaderRankOf(keys[k])});
    }
    std::vector<FieldReader::SortKey>().swap(keys);
    reader = FieldReader(0);  // the folded texts are done with
    for (std::string& record : read)
        SecureWipe(record);
    std::vector<std::string>().swap(read);

    for (std::size_t i = 0; i < listed.size(); ++i) {
        const RecordFields& field = listed[i].fields;
        if (field.hasWebSite)
            list.webSites.push_back(
                ListedWebSite{static_cast<std::uint32_t>(i), field.headerStart, field.headerLength});
    }

    // Category records appended below for categories without one are not visited.
    CategoryTree tree(list.categories, ranks.distinct);
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const RecordFields& field = listed[i].fields;
        const std::uint32_t foldedName = listed[i].foldedName;
        const std::string_view header = field.Header(list.records[i]);
        list.anyExpired = list.anyExpired || field.expired;
        if (!field.isEntry) {
            tree.FindOrAdd(foldedName, header, field.expired, i);
            continue;
        }
        const auto [category, added] = tree.FindOrAdd(foldedName, header, field.expired, list.records.size());
        if (added)
            list.records.push_back(MakeCategoryRecordInMemory(header));  // may move the records
        list.categories[category].entries.push_back(RecordTreeEntry{i, field.expired});
    }
    return list;
}

}  // namespace
