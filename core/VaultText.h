#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/AsciiCase.h"

// The vault's plaintext: a small tag language read by plain text search. A field
// is "<Tag>value</Tag>"; readers match tags ignoring the case of ASCII letters;
// values are never escaped. Texts are bytes and are never re-encoded here.

namespace Tag {
// The document.
inline constexpr std::string_view Version = "Version";
inline constexpr std::string_view Entry = "Entry";
inline constexpr std::string_view OriginalPath = "OriginalPath";  // backup files only
// Fields shared by both kinds of entry.
inline constexpr std::string_view Header = "Header";
inline constexpr std::string_view Description = "Description";
inline constexpr std::string_view CreditCard = "CreditCard";
// Logon entry.
inline constexpr std::string_view UserID = "UserID";
inline constexpr std::string_view Password = "Password";
inline constexpr std::string_view URL = "URL";
inline constexpr std::string_view Notes = "Notes";
inline constexpr std::string_view Expires = "Expires";
inline constexpr std::string_view LockDownBrowser = "LockDownBrowser";
inline constexpr std::string_view PasswordOld = "PasswordOld";
// Credit card entry.
inline constexpr std::string_view CardType = "CardType";
inline constexpr std::string_view CardNumber = "CardNumber";
inline constexpr std::string_view NameOnCard = "NameOnCard";
inline constexpr std::string_view Expiredate = "Expiredate";
inline constexpr std::string_view CCVNumber = "CCVNumber";
inline constexpr std::string_view BankName = "BankName";
inline constexpr std::string_view BillingName = "BillingName";
inline constexpr std::string_view BillingCompany = "BillingCompany";
inline constexpr std::string_view BillingAddress1 = "BillingAddress1";
inline constexpr std::string_view BillingAddress2 = "BillingAddress2";
inline constexpr std::string_view BillingCity = "BillingCity";
inline constexpr std::string_view BillingState = "BillingState";
inline constexpr std::string_view BillingPostcode = "BillingPostcode";
inline constexpr std::string_view BillingCountry = "BillingCountry";
inline constexpr std::string_view BillingEmail = "BillingEmail";
inline constexpr std::string_view BillingPhone = "BillingPhone";
}  // namespace Tag

// Every field tag an entry can hold: the logon fields, then the credit card fields.
inline constexpr std::array<std::string_view, 26> kEntryFieldTags = {
    Tag::Header,       Tag::Description,  Tag::CreditCard,      Tag::UserID,          Tag::Password,
    Tag::URL,          Tag::Notes,        Tag::Expires,         Tag::LockDownBrowser, Tag::PasswordOld,
    Tag::CardType,     Tag::CardNumber,   Tag::NameOnCard,      Tag::Expiredate,      Tag::CCVNumber,
    Tag::BankName,     Tag::BillingName,  Tag::BillingCompany,  Tag::BillingAddress1, Tag::BillingAddress2,
    Tag::BillingCity,  Tag::BillingState, Tag::BillingPostcode, Tag::BillingCountry,  Tag::BillingEmail,
    Tag::BillingPhone,
};

// Flag values are these words, upper case.
inline constexpr std::string_view kFlagTrue = "TRUE";
inline constexpr std::string_view kFlagFalse = "FALSE";

inline constexpr std::string_view kVaultVersion = "1.1";
inline constexpr std::string_view kDefaultCategories[3] = {"Email accounts", "Web sites", "Credit Cards"};

// --- Case folding (core/AsciiCase.h) and searching. ---
// Position of the first occurrence of needle at or after `from`, ignoring case; npos when none.
std::size_t FindIgnoringCase(std::string_view text, std::string_view needle, std::size_t from = 0);

// --- Reading and changing fields. ---
// The value of the first field of `tag`: the text after the first opening tag up to the
// first closing tag after it, without leading white space (space, tab, CR, LF, VT, FF)
// and trailing spaces and tabs. Empty when either tag is missing.
std::string GetTagValue(std::string_view text, std::string_view tag);
// The same value as a view into `text`, for readers that only compare it.
std::string_view FindTagValue(std::string_view text, std::string_view tag);
// The values of several tags at once, values[i] = FindTagValue(text, tags[i]), in one pass
// over the text: for readers that take a few fields of every record.
void FindTagValues(std::string_view text, std::span<const std::string_view> tags, std::span<std::string_view> values);
// The text with the value of the first field of `tag` replaced (the closing tag is the
// first one in the whole text), white space trimmed from both ends of the result; or,
// when the text has no such field, with the whole field appended untrimmed.
std::string SetTagValue(std::string_view text, std::string_view tag, std::string_view value);

// The record texts of a document, in document order: one per "</Entry>" (exact case),
// each read as GetTagValue(rest of the document, "Entry").
std::vector<std::string> SplitRecords(std::string_view document);
// The same records handed one at a time to `onRecord`, each with the position before which
// the document will not be read again (readers that own the text may let that part go).
void ForEachRecord(std::string_view document,
                   const std::function<void(std::string_view record, std::size_t doneBefore)>& onRecord);

// A decrypted text is a vault when its Version value is not empty: the only way a wrong
// password shows, since decryption never reports one.
bool IsVaultText(std::string_view text);
// The first tag of the vault format ("<Notes>", "</Entry>"...) that a value holds, empty when
// it holds none. A value holding one would split or misread its record when the vault is read
// again, so editors refuse it; the tags are matched as readers match them, ignoring the case of
// ASCII letters.
std::string_view FindVaultMarkup(std::string_view value);
bool IsFlagSet(std::string_view value);            // exactly "TRUE"
bool IsEntryRecord(std::string_view record);       // Description not empty; else a category record
bool IsCreditCardRecord(std::string_view record);  // an entry whose CreditCard flag is set

// --- Writing. ---
// The text of a new vault, with or without the three default categories.
std::string MakeNewVaultText(bool withDefaultCategories);
// A category record as the record list keeps it in memory.
std::string MakeCategoryRecordInMemory(std::string_view name);
// A category record as it is appended to a vault file.
std::string MakeCategoryRecord(std::string_view name);

struct LogonFields {
    std::string header, description, userId, password, url, notes, expires, lockDownBrowser, passwordOld;
};
std::string MakeLogonRecord(const LogonFields& fields);

struct CreditCardFields {
    std::string header, description, cardType, cardNumber, nameOnCard, expireDate, ccvNumber, bankName, billingName,
        billingCompany, billingAddress1, billingAddress2, billingCity, billingState, billingPostcode, billingCountry,
        billingEmail, billingPhone;
};
std::string MakeCreditCardRecord(const CreditCardFields& fields);

// Replaces every occurrence of `from` in one left-to-right pass; replaced text is not rescanned.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
// Undoes the doubled wrapper a record that held its own leaves behind: every "<Entry><Entry>"
// becomes "<Entry>" and every "</Entry></Entry>" becomes "</Entry>", when the first shows.
std::string UndoDoubledEntryTags(std::string document);

// Whether a record starts with an Id field: records of the UTF-8 revision all do.
bool RecordCarriesId(std::string_view record);

// The saved form of a record list: the version element ("1.2" when a record carries an id), then every record wrapped
// in
// "<Entry>"..."</Entry>"; a doubled wrapper left by a record that held its own is undone.
std::string MakeSavedDocument(const std::vector<std::string>& records);
// The same of records held elsewhere.
std::string MakeSavedDocument(std::span<const std::string_view> records);
