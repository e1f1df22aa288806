/*
 * Turns vault entry records into the fixed JSON shape that --json prints. kJsonFields and
 * kCardTail list tag, key and a secret flag in writing order. WriteTextMembers walks such a table
 * and skips secrets unless showSecrets is set, logon-only fields on cards, and empty fields other
 * than category and description. It converts each value from the vault's encoding to UTF-8 before
 * JsonString escapes it. WriteEntryJson writes the main table, the type, then either the card tail
 * or the logon's expiry and lock-down flag, and WriteEntriesJson wraps the entry records in
 * {"entries":[...]}. One `first` flag, passed by reference, places the commas across all of these
 * writers.
 */
#include "cli/CliJson.h"

#include "core/Cp1252.h"
#include "core/Expiry.h"
#include "core/SecureWipe.h"
#include "core/UnicodeText.h"
#include "core/VaultText.h"

#include <array>
#include <cstdio>
#include <ostream>

namespace {

// secret marks the fields left out unless showSecrets is set.
struct JsonField {
    std::string_view tag;
    std::string_view key;
    bool secret;
};

// In the order they are written; the flags and the expiry are written apart.
constexpr std::array<JsonField, 21> kJsonFields = {{
    {"Id", "id", false},
    {Tag::Header, "category", false},
    {Tag::Description, "description", false},
    {Tag::UserID, "user", false},
    {Tag::URL, "url", false},
    {Tag::Notes, "notes", false},
    {Tag::Password, "password", true},
    {Tag::PasswordOld, "previousPassword", true},
    {Tag::CardType, "cardType", false},
    {Tag::NameOnCard, "nameOnCard", false},
    {Tag::Expiredate, "cardExpiry", false},
    {Tag::BankName, "bank", false},
    {Tag::BillingName, "billingName", false},
    {Tag::BillingCompany, "billingCompany", false},
    {Tag::BillingAddress1, "billingAddress1", false},
    {Tag::BillingAddress2, "billingAddress2", false},
    {Tag::BillingCity, "billingCity", false},
    {Tag::BillingState, "billingState", false},
    {Tag::BillingPostcode, "billingPostcode", false},
    {Tag::BillingCountry, "billingCountry", false},
    {Tag::BillingEmail, "billingEmail", false},
}};
// The two fields kJsonFields leaves for the end of a card: its secrets.
constexpr std::array<JsonField, 3> kCardTail = {{
    {Tag::BillingPhone, "billingPhone", false},
    {Tag::CardNumber, "cardNumber", true},
    {Tag::CCVNumber, "cvv", true},
}};

// UTF-8 vault text passes through unchanged; any other encoding is converted from Windows-1252.
std::string ToJsonText(std::string_view bytes, VaultTextEncoding encoding)
{
    return encoding == VaultTextEncoding::Utf8 ? std::string(bytes) : Cp1252ToUtf8(bytes);
}

// jsonValue must already be valid JSON (a quoted string, true or false); only the key is quoted
// here.
void WriteMember(std::ostream& out, bool& first, std::string_view key, const std::string& jsonValue)
{
    out << (first ? "" : ",") << '"' << key << "\":" << jsonValue;
    first = false;
}

void WriteTextMembers(std::ostream& out, bool& first, std::string_view record, VaultTextEncoding encoding,
                      bool showSecrets, std::span<const JsonField> fields, bool card)
{
    // These tags are skipped on card records even when the record holds them.
    static constexpr std::array<std::string_view, 4> kLogonOnly = {Tag::UserID, Tag::URL, Tag::Password,
                                                                   Tag::PasswordOld};
    for (const JsonField& field : fields) {
        if (field.secret && !showSecrets)
            continue;
        bool logonOnly = false;
        for (std::string_view tag : kLogonOnly)
            logonOnly = logonOnly || tag == field.tag;
        if (card && logonOnly)
            continue;
        const std::string_view value = FindTagValue(record, field.tag);
        // Category and description are always present, as "" when empty; every other field is left
        // out when empty.
        if (value.empty() && field.key != "category" && field.key != "description")
            continue;
        std::string text = ToJsonText(value, encoding);
        std::string json = JsonString(text);
        WriteMember(out, first, field.key, json);
        // The temporaries may hold a password or card number, so both are wiped once written.
        SecureWipe(text);
        SecureWipe(json);
    }
}

}  // namespace

// Bytes from 0x80 upward are copied as a whole UTF-8 sequence when Utf8SequenceLength accepts one.
// Otherwise that single byte becomes the replacement character named in the header and the scan
// moves on by one, so a broken three-byte sequence can give up to three replacements.
std::string JsonString(std::string_view text)
{
    std::string json;
    json.reserve(text.size() + 2);
    json += '"';
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            const std::size_t length = Utf8SequenceLength(text.substr(i));
            if (length == 0) {
                json += "\xEF\xBF\xBD";
                ++i;
            } else {
                json.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
        case '"':
            json += "\\\"";
            break;
        case '\\':
            json += "\\\\";
            break;
        case '\n':
            json += "\\n";
            break;
        case '\r':
            json += "\\r";
            break;
        case '\t':
            json += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                json += escaped;
            } else {
                json += c;
            }
        }
        ++i;
    }
    json += '"';
    return json;
}

void WriteEntryJson(std::ostream& out, std::string_view record, VaultTextEncoding encoding, bool showSecrets)
{
    // Whether the record is a card decides both which fields WriteTextMembers skips and what
    // follows "type".
    const bool card = IsCreditCardRecord(record);
    bool first = true;
    out << '{';
    WriteTextMembers(out, first, record, encoding, showSecrets, kJsonFields, card);
    WriteMember(out, first, "type", card ? "\"card\"" : "\"logon\"");
    if (card) {
        WriteTextMembers(out, first, record, encoding, showSecrets, kCardTail, card);
    } else {
        // An expiry that ExpiryIsoDate turns into an empty string is written as "never".
        const std::string date = ExpiryIsoDate(FindTagValue(record, Tag::Expires));
        WriteMember(out, first, "expires", JsonString(date.empty() ? "never" : date));
        WriteMember(out, first, "lockDown", IsFlagSet(FindTagValue(record, Tag::LockDownBrowser)) ? "true" : "false");
    }
    out << '}';
}

void WriteEntriesJson(std::ostream& out, std::span<const std::string_view> records, VaultTextEncoding encoding,
                      bool showSecrets)
{
    out << "{\"entries\":[";
    bool first = true;
    for (std::string_view record : records) {
        // Non-entry records are skipped before any comma is written, and `first` is cleared only
        // after an entry, so skipped records leave no stray commas.
        if (!IsEntryRecord(record))
            continue;
        out << (first ? "" : ",");
        WriteEntryJson(out, record, encoding, showSecrets);
        first = false;
    }
    out << "]}\n";
}
