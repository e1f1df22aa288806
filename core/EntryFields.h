#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "core/VaultText.h"
#include "core/VaultTextEncoding.h"

// How an entry is shown: which fields, in what order, under which label, and which of them
// are secrets. The detail view, karvola-cli, printing and any export read this one table.

enum class EntryKind {
    Any,         // shown for both kinds of entry
    Logon,       // a user name and password entry
    CreditCard,  // a credit card entry
};

struct EntryDisplayField {
    std::string_view tag;    // the vault tag the value is read from
    std::string_view label;  // the label shown beside the value
    bool secret;             // hidden unless the user asks to see it
    EntryKind kind;
};

// In the order the fields are shown. "Category:" is the entry's category, which the detail
// view shows in its heading; "County:" is the label the program has always shown for the
// billing country.
inline constexpr std::array<EntryDisplayField, 24> kEntryDisplayFields = {{
    {Tag::Description, "Description:", false, EntryKind::Any},
    {Tag::Header, "Category:", false, EntryKind::Any},
    {Tag::UserID, "Username or ID:", false, EntryKind::Logon},
    {Tag::Password, "Password:", true, EntryKind::Logon},
    {Tag::PasswordOld, "Previous Password:", true, EntryKind::Logon},
    {Tag::Expires, "Password expires:", false, EntryKind::Logon},
    {Tag::URL, "Web site:", false, EntryKind::Logon},
    {Tag::Notes, "Notes:", false, EntryKind::Logon},
    {Tag::CardType, "Card Type:", false, EntryKind::CreditCard},
    {Tag::CardNumber, "Card number:", true, EntryKind::CreditCard},
    {Tag::NameOnCard, "Name on Card:", false, EntryKind::CreditCard},
    {Tag::Expiredate, "Expire Date:", false, EntryKind::CreditCard},
    {Tag::CCVNumber, "Verification Num:", true, EntryKind::CreditCard},
    {Tag::BankName, "Bank Name:", false, EntryKind::CreditCard},
    {Tag::BillingName, "Billing Name:", false, EntryKind::CreditCard},
    {Tag::BillingCompany, "Company:", false, EntryKind::CreditCard},
    {Tag::BillingAddress1, "Address Line 1:", false, EntryKind::CreditCard},
    {Tag::BillingAddress2, "Address Line 2:", false, EntryKind::CreditCard},
    {Tag::BillingCity, "City:", false, EntryKind::CreditCard},
    {Tag::BillingState, "State:", false, EntryKind::CreditCard},
    {Tag::BillingPostcode, "Postcode:", false, EntryKind::CreditCard},
    {Tag::BillingCountry, "County:", false, EntryKind::CreditCard},
    {Tag::BillingEmail, "Email:", false, EntryKind::CreditCard},
    {Tag::BillingPhone, "Phone:", false, EntryKind::CreditCard},
}};

// How many fields of one kind the table holds.
constexpr int CountEntryDisplayFields(EntryKind kind)
{
    int count = 0;
    for (const EntryDisplayField& field : kEntryDisplayFields)
        count += field.kind == kind ? 1 : 0;
    return count;
}
// The fields of one kind only (kind Any gives the shared ones), in table order.
std::vector<EntryDisplayField> EntryDisplayFieldsOf(EntryKind kind);
// The kind of entry a record is: CreditCard when its CreditCard flag is set, else Logon.
EntryKind EntryKindOf(std::string_view record);
// The field of a tag; null for a tag the table does not show.
const EntryDisplayField* FindEntryDisplayField(std::string_view tag);
// The label of a tag the table shows ("Password:" for Password); empty for any other.
std::string_view EntryFieldLabel(std::string_view tag);

// Texts shown in place of a value.
inline constexpr std::string_view kNeverExpiresText = "Never";
inline constexpr std::string_view kPasswordExpiredSuffix = " Password Expired...";
inline constexpr std::string_view kNoPreviousPasswordText = "No previous password";

// How a password's Expires value is shown: "Never" when it never expires (or cannot be read),
// the date ("Monday, January 10, 2005"), or the date followed by " Password Expired..." once
// it has passed; `expired` says which.
std::string ExpiryDisplayText(std::string_view expires, bool& expired);

// Writes every entry record of `records` (category records are skipped) as RFC 4180 CSV in
// UTF-8: a header row of every field tag (kEntryFieldTags), then one row per entry, in the
// order given, rows ending in CR LF. The output holds the passwords in the clear.
// `encoding` is the records' (RecordList::encoding).
void WriteEntriesCsv(std::ostream& out, const std::vector<std::string>& records,
                     VaultTextEncoding encoding = VaultTextEncoding::Cp1252);
