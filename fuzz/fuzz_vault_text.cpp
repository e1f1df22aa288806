// Feeds arbitrary text to the vault text readers and the record list, and checks what
// must hold whatever the text: values come from the text, appended fields land at the
// end, one record per closing tag, every tree item points at a record of its kind, and a
// value the editors accept reads back from a saved record as it reads on its own.
//
// Input layout: tag 0x01 value 0x01 text (missing parts are empty).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/EntrySorter.h"
#include "core/Expiry.h"
#include "core/RecordList.h"
#include "core/VaultText.h"

namespace {

// Stops with the broken condition named, so that a crash report says which one.
#define Require(condition) \
    ((condition) ? void() : (std::fprintf(stderr, "broken: %s (line %d)\n", #condition, __LINE__), std::abort()))

std::string_view NextPart(std::string_view& input)
{
    const std::size_t separator = input.find('\x01');
    const std::string_view part = input.substr(0, separator);
    input.remove_prefix(separator == std::string_view::npos ? input.size() : separator + 1);
    return part;
}

bool IsTrimmedValue(std::string_view value)
{
    return value.empty() || (std::string_view(" \t\r\n\v\f").find(value.front()) == std::string_view::npos &&
                             value.back() != ' ' && value.back() != '\t');
}

void CheckTagValues(std::string_view text, std::string_view tag, std::string_view value)
{
    const std::string read = GetTagValue(text, tag);
    Require(FindTagValue(text, tag) == read);
    Require(text.find(read) != std::string_view::npos);
    Require(IsTrimmedValue(read));

    const std::string opening = "<" + std::string(tag) + ">";
    const std::string changed = SetTagValue(text, tag, value);
    if (FindIgnoringCase(text, opening) == std::string_view::npos) {
        Require(read.empty());
        Require(changed == std::string(text) + opening + std::string(value) + "</" + std::string(tag) + ">");
    } else {
        const std::string_view whiteSpace = " \t\r\n\v\f";
        Require(changed.empty() || (whiteSpace.find(changed.front()) == std::string_view::npos &&
                                    whiteSpace.find(changed.back()) == std::string_view::npos));
    }
}

void CheckSplit(std::string_view text, const std::vector<std::string>& records)
{
    std::size_t closings = 0;
    for (std::size_t at = text.find("</Entry>"); at != std::string_view::npos; at = text.find("</Entry>", at + 8))
        ++closings;
    Require(records.size() == closings);
    for (const std::string& record : records) {
        Require(text.find(record) != std::string_view::npos);
        Require(IsTrimmedValue(record));
    }
    Require(IsVaultText(MakeSavedDocument(records)));
}

void CheckSorter(std::vector<std::string> records, std::string_view primary, std::string_view secondary)
{
    const std::size_t count = records.size();
    CEntrySorter sorter;
    sorter.m_strPrimaryKey = primary;
    sorter.m_strSecondaryKey = secondary;
    sorter.m_pList = &records;
    sorter.SortEntries();
    Require(sorter.m_pList == &records && records.size() == count);
    for (std::size_t i = 1; i < records.size(); ++i) {
        const std::string a = FoldCase(GetTagValue(records[i - 1], primary));
        const std::string b = FoldCase(GetTagValue(records[i], primary));
        Require(a <= b);
        if (a == b && !secondary.empty())
            Require(FoldCase(GetTagValue(records[i - 1], secondary)) <= FoldCase(GetTagValue(records[i], secondary)));
    }
}

void CheckRecordList(std::string_view text)
{
    const RecordList list = BuildRecordList(text);
    Require(list.resaveNeeded == !list.resaveDocument.empty());
    if (list.resaveNeeded)
        Require(list.resaveDocument.rfind("<Version>1.1</Version>", 0) == 0);

    std::vector<bool> isCategoryRecord(list.records.size());
    std::size_t treeEntries = 0;
    std::size_t previousEntry = 0;
    bool treeExpired = false;
    for (std::size_t c = 0; c < list.categories.size(); ++c) {
        const RecordTreeCategory& category = list.categories[c];
        Require(category.record < list.records.size());
        // An added record "<Header>name</Header>" reads as an entry only when the name holds tag text.
        Require(category.name.find('<') != std::string::npos || !IsEntryRecord(list.records[category.record]));
        Require(!isCategoryRecord[category.record]);
        treeExpired = treeExpired || category.expired;
        isCategoryRecord[category.record] = true;
        Require(EqualsIgnoringCase(GetTagValue(list.records[category.record], Tag::Header), category.name));
        // Root items come in sorted order, one per folded name.
        if (c > 0)
            Require(FoldCase(list.categories[c - 1].name) < FoldCase(category.name));
        for (const RecordTreeEntry& entry : category.entries) {
            Require(entry.record < list.records.size() && !isCategoryRecord[entry.record]);
            // Entries follow the sorted record list.
            Require(treeEntries == 0 || entry.record > previousEntry);
            previousEntry = entry.record;
            const std::string& record = list.records[entry.record];
            Require(IsEntryRecord(record));
            Require(EqualsIgnoringCase(GetTagValue(record, Tag::Header), category.name));
            Require(entry.expired == IsExpired(GetTagValue(record, Tag::Expires)));
            Require(!entry.expired || category.expired);
            treeExpired = treeExpired || entry.expired;
            ++treeEntries;
        }
    }
    // Every entry record not standing for a category is in the tree once.
    std::size_t entryRecords = 0;
    bool recordExpired = false;
    for (std::size_t i = 0; i < list.records.size(); ++i) {
        entryRecords += !isCategoryRecord[i] && IsEntryRecord(list.records[i]) ? 1 : 0;
        recordExpired = recordExpired || IsExpired(GetTagValue(list.records[i], Tag::Expires));
    }
    Require(entryRecords == treeEntries);
    Require(!treeExpired || list.anyExpired);
    Require(!list.anyExpired || recordExpired);
}

// A value without tags of the vault format, put into every field of a logon and of a card
// record, reads back from the saved document in every field as it reads alone.
void CheckAcceptedValue(std::string_view value)
{
    if (!FindVaultMarkup(value).empty())
        return;
    const std::string v(value);
    const std::string alone = GetTagValue("<Notes>" + v + "</Notes>", Tag::Notes);
    const LogonFields logon{v, v, v, v, v, v, v, v, v};
    const CreditCardFields card{v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v};
    const std::string document =
        std::string("<Version>1.1</Version>") + MakeLogonRecord(logon) + MakeCreditCardRecord(card);
    Require(IsVaultText(document));
    const std::vector<std::string> records = SplitRecords(document);
    Require(records.size() == 2);
    for (const std::string& record : records) {
        for (const std::string_view tag : kEntryFieldTags) {
            if (tag != Tag::CreditCard && record.find("<" + std::string(tag) + ">") != std::string::npos)
                Require(GetTagValue(record, tag) == alone);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view tag = NextPart(input);
    const std::string_view value = NextPart(input);
    const std::string_view text = input;

    CheckTagValues(text, tag, value);
    CheckTagValues(text, Tag::Entry, value);

    const std::vector<std::string> records = SplitRecords(text);
    CheckSplit(text, records);
    CheckSorter(records, Tag::Header, Tag::Description);
    CheckSorter(records, tag, value);
    CheckRecordList(text);
    CheckAcceptedValue(value);

    bool expired = true;
    const std::string date = FormatExpiry(value, expired);
    Require(date.empty() ? !expired : value.find_first_not_of("0123456789") == std::string_view::npos);
    Require(expired == IsExpired(value));
    return 0;
}
