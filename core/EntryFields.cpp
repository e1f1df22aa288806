#include "core/EntryFields.h"

#include "core/Cp1252.h"
#include "core/Expiry.h"
#include "core/SecureWipe.h"

#include <optional>
#include <ostream>

std::vector<EntryDisplayField> EntryDisplayFieldsOf(EntryKind kind)
{
    std::vector<EntryDisplayField> fields;
    for (const EntryDisplayField& field : kEntryDisplayFields) {
        if (field.kind == kind)
            fields.push_back(field);
    }
    return fields;
}

EntryKind EntryKindOf(std::string_view record)
{
    return IsFlagSet(FindTagValue(record, Tag::CreditCard)) ? EntryKind::CreditCard : EntryKind::Logon;
}

const EntryDisplayField* FindEntryDisplayField(std::string_view tag)
{
    for (const EntryDisplayField& field : kEntryDisplayFields) {
        if (field.tag == tag)
            return &field;
    }
    return nullptr;
}

std::string_view EntryFieldLabel(std::string_view tag)
{
    const EntryDisplayField* field = FindEntryDisplayField(tag);
    return field ? field->label : std::string_view();
}

std::string ExpiryDisplayText(std::string_view expires, bool& expired)
{
    const std::string date = FormatExpiry(expires, expired);
    if (date.empty())
        return std::string(kNeverExpiresText);
    return expired ? date + std::string(kPasswordExpiredSuffix) : date;
}

namespace {

// One CSV field: quoted when it holds a comma, a quote or a line break, quotes doubled.
void AppendCsvField(std::string& row, const std::string& value)
{
    if (value.find_first_of(",\"\r\n") == std::string::npos) {
        row += value;
        return;
    }
    row += '"';
    for (const char c : value) {
        if (c == '"')
            row += '"';
        row += c;
    }
    row += '"';
}

// One field's value in the CSV's encoding; nothing when Windows-1252 cannot hold it.
std::optional<std::string> CsvValue(std::string_view value, VaultTextEncoding source, CsvEncoding target)
{
    if (source == VaultTextEncoding::Cp1252) {
        if (target == CsvEncoding::Windows1252)
            return std::string(value);
        return Cp1252ToUtf8(value);
    }
    if (target == CsvEncoding::Utf8)
        return std::string(value);
    return Utf8ToCp1252(value);
}

// Every entry with a value the target encoding cannot hold, before anything is written.
std::vector<CsvExportResult::Unstorable> UnstorableEntries(const std::vector<std::string>& records,
                                                           VaultTextEncoding source, CsvEncoding target)
{
    std::vector<CsvExportResult::Unstorable> unstorable;
    if (source == VaultTextEncoding::Cp1252 || target == CsvEncoding::Utf8)
        return unstorable;  // every character converts
    for (const std::string& record : records) {
        if (!IsEntryRecord(record))
            continue;
        CsvExportResult::Unstorable entry;
        for (const std::string_view tag : kEntryFieldTags) {
            auto value = CsvValue(GetTagValue(record, tag), source, target);
            if (value)
                SecureWipe(*value);
            else
                entry.tags.push_back(tag);
        }
        if (!entry.tags.empty()) {
            entry.description = GetTagValue(record, Tag::Description);  // UTF-8 text here
            unstorable.push_back(std::move(entry));
        }
    }
    return unstorable;
}

}  // namespace

CsvExportResult WriteEntriesCsv(std::ostream& out, const std::vector<std::string>& records, VaultTextEncoding source,
                                CsvEncoding target)
{
    CsvExportResult result;
    result.unstorable = UnstorableEntries(records, source, target);
    if (!result.unstorable.empty()) {
        result.written = false;
        return result;
    }
    std::string row;
    for (std::size_t i = 0; i < kEntryFieldTags.size(); ++i) {
        if (i)
            row += ',';
        row += kEntryFieldTags[i];
    }
    out << row << "\r\n";
    for (const std::string& record : records) {
        if (!IsEntryRecord(record))
            continue;
        row.clear();
        for (std::size_t i = 0; i < kEntryFieldTags.size(); ++i) {
            if (i)
                row += ',';
            // The expiry as a date people and other programs read; import reads it back.
            std::string value = kEntryFieldTags[i] == Tag::Expires
                                    ? ExpiryIsoDate(FindTagValue(record, Tag::Expires))
                                    : CsvValue(GetTagValue(record, kEntryFieldTags[i]), source, target).value_or("");
            AppendCsvField(row, value);
            SecureWipe(value);
        }
        out << row << "\r\n";
    }
    SecureWipe(row);
    return result;
}
