#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/VaultTextEncoding.h"

// What a vault text means as the main window shows it: the record list that tree items
// and tray menu commands index, and the category tree built over it. Computed here once
// for the main frame, the printing and the command-line tool alike.

struct RecordTreeEntry {
    std::size_t record;  // index into RecordList::records
    bool expired;
};

struct RecordTreeCategory {
    std::string name;    // the first spelling met; names that differ only in case share one category
    std::size_t record;  // index of the category's record in RecordList::records
    bool expired;        // holds an expired entry
    std::vector<RecordTreeEntry> entries;
};

// An entry the icon's menu lists under "Load web site:": it has a Description and a URL. Where
// its Header stands in the record is kept, so the menu groups entries without reading them.
struct ListedWebSite {
    std::uint32_t record;  // index into RecordList::records
    std::uint32_t headerStart;
    std::uint32_t headerLength;

    bool operator==(const ListedWebSite&) const = default;
};

struct RecordList {
    // Sorted by Header, then Description, ignoring case; then a category record
    // ("<Header>name</Header>") for each category that had none, in the order met.
    std::vector<std::string> records;
    std::vector<RecordTreeCategory> categories;  // root items in tree order
    std::vector<ListedWebSite> webSites;         // in the order of records
    // The encoding of the records: UTF-8 for a text of the UTF-8 revision (its records carry ids;
    // deletion records and the vault record are never in `records`).
    VaultTextEncoding encoding = VaultTextEncoding::Cp1252;
    bool anyExpired = false;
    // A category record stood before an entry of its category and was dropped, so the
    // vault must be written back; resaveDocument is then what to write (the records as
    // they stood before sorting, in saved form), else empty.
    bool resaveNeeded = false;
    std::string resaveDocument;

    RecordList() = default;
    RecordList(RecordList&&) = default;
    RecordList& operator=(RecordList&&) = default;
    RecordList(const RecordList&) = default;
    RecordList& operator=(const RecordList&) = default;
    // Records hold passwords: what is still here is wiped before it is freed.
    ~RecordList();
};

// Reads the records of a vault text and builds the list and the tree, expiry measured
// against Clock::Now().
RecordList BuildRecordList(std::string_view vaultText);
// The same from a text the list may consume: the text is wiped (and emptied) while its
// records are read out of it, and the memory it held goes back to the system piece by
// piece, so that a large vault is not held twice.
RecordList BuildRecordListConsuming(std::string&& vaultText);
// The same from the records of a vault text, in document order, as SplitRecords gives them
// (or a reader that splits the text as it decrypts it).
RecordList BuildRecordListFromRecords(std::vector<std::string>&& records);

// Which of the records of a saved document, in document order, a list read from it keeps:
// false for those it drops (a category record an entry of its category follows, a record of
// neither Header nor Description).
std::vector<bool> RecordsKeptOnReading(std::span<const std::string_view> records);

// The entries of records that have a Description and a URL, in their order, read from the
// records themselves (the list's webSites, for records that came from elsewhere).
std::vector<ListedWebSite> ListWebSites(const std::vector<std::string>& records);
