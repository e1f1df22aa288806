/*
 * Serves the entry display table and exports entries as CSV. The lookups scan kEntryDisplayFields
 * in table order; EntryKindOf and ExpiryDisplayText turn a record's values into what the table and
 * views show. WriteEntriesCsv writes one header of kEntryFieldTags, then, for each entry record,
 * every tag's value converted to UTF-8 and quoted as needed, wiping each value and the row buffer
 * as it goes.
 */
#include "core/EntryFields.h"

#include "core/Cp1252.h"
#include "core/Expiry.h"
#include "core/SecureWipe.h"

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
    // A record whose CreditCard tag is absent or not set counts as a logon.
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
    // FormatExpiry gives an empty date for a value it cannot read, and this shows "Never".
    if (date.empty())
        return std::string(kNeverExpiresText);
    return expired ? date + std::string(kPasswordExpiredSuffix) : date;
}

namespace {

// One CSV field: quoted when it holds a comma, a quote or a line break, quotes doubled.
void AppendCsvField(std::string& row, const std::string& value)
{
    // Quotes a field only when it holds a comma, a quote, a CR or an LF; otherwise the value goes
    // out as it is.
    if (value.find_first_of(",\"\r\n") == std::string::npos) {
        row += value;
        return;
    }
    row += '"';
    for (const char c : value) {
        // Doubles each quote, so `a"b` becomes `"a""b"`.
        if (c == '"')
            row += '"';
        row += c;
    }
    row += '"';
}

}  // namespace

void WriteEntriesCsv(std::ostream& out, const std::vector<std::string>& records, VaultTextEncoding encoding)
{
    std::string row;
    for (std::size_t i = 0; i < kEntryFieldTags.size(); ++i) {
        if (i)
            row += ',';
        // The header holds the raw tag names, in the same order as each row's values.
        row += kEntryFieldTags[i];
    }
    out << row << "\r\n";
    for (const std::string& record : records) {
        // Category records are skipped, and they produce no row.
        if (!IsEntryRecord(record))
            continue;
        row.clear();
        for (std::size_t i = 0; i < kEntryFieldTags.size(); ++i) {
            if (i)
                row += ',';
            // Every tag is written even if it is missing or does not fit the entry's kind, so all
            // rows have as many fields as the header.
            std::string value = VaultTextToUtf8(GetTagValue(record, kEntryFieldTags[i]), encoding);
            AppendCsvField(row, value);
            SecureWipe(value);
        }
        out << row << "\r\n";
    }
    SecureWipe(row);
}
