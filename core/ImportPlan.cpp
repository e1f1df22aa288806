#include "core/ImportPlan.h"

#include "core/AsciiCase.h"
#include "core/Clock.h"
#include "core/SecureWipe.h"
#include "core/UnicodeText.h"
#include "core/VaultRevision.h"
#include "core/VaultText.h"
#include "core/VaultTextEncoding.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

ImportResult::~ImportResult()
{
    if (text)
        SecureWipe(*text);
}

namespace {

constexpr char kKeySeparator = '\x1F';

// Names are matched without regard to case as the vault's text compares them: by Unicode case
// folding in a UTF-8 vault, by ASCII letters in a Windows-1252 one.
using Fold = std::string (*)(std::string_view);

Fold FoldFor(VaultTextEncoding encoding)
{
    return encoding == VaultTextEncoding::Utf8 ? &FoldUnicodeCase : &FoldCase;
}

std::string LogonKey(Fold fold, std::string_view category, std::string_view url, std::string_view user,
                     std::string_view description)
{
    std::string key = fold(category);
    key.append(1, kKeySeparator).append(url).append(1, kKeySeparator).append(user);
    // Entries with neither a site nor a user name are told apart by their description.
    if (url.empty() && user.empty())
        key.append(1, kKeySeparator).append(fold(description));
    return key;
}

std::string CardKey(Fold fold, std::string_view category, std::string_view description, std::string_view number)
{
    std::string key = "card";
    key.append(1, kKeySeparator).append(fold(category)).append(1, kKeySeparator);
    key.append(fold(description)).append(1, kKeySeparator).append(number);
    return key;
}

std::string KeyOfRecord(Fold fold, std::string_view record)
{
    const std::string_view category = FindTagValue(record, Tag::Header);
    const std::string_view description = FindTagValue(record, Tag::Description);
    if (IsCreditCardRecord(record))
        return CardKey(fold, category, description, FindTagValue(record, Tag::CardNumber));
    return LogonKey(fold, category, FindTagValue(record, Tag::URL), FindTagValue(record, Tag::UserID), description);
}

std::string InnerRecord(std::string entryText)
{
    constexpr std::string_view kOpen = "<Entry>";
    constexpr std::string_view kClose = "</Entry>";
    entryText.erase(entryText.size() - kClose.size());
    entryText.erase(0, kOpen.size());
    return entryText;
}

// Converts an entry's fields from UTF-8 into the vault's text, checking that the vault can hold
// each; `why` says what is wrong with the first that it cannot.
class FieldConverter {
public:
    explicit FieldConverter(VaultTextEncoding encoding) : m_encoding(encoding) {}

    bool Convert(std::string& value, std::string& why) const
    {
        if (value.empty())
            return true;
        // ASCII reads the same in UTF-8 (in NFC) and in Windows-1252: most fields need no copy.
        const bool ascii =
            std::all_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!ascii) {
            std::optional<std::string> bytes = Utf8ToVaultText(value, m_encoding);
            if (!bytes) {
                why = m_encoding == VaultTextEncoding::Cp1252 ? "holds characters a legacy vault cannot store"
                                                              : "holds text that is not valid UTF-8";
                return false;
            }
            SecureWipe(value);
            value = std::move(*bytes);
        }
        if (CheckFieldText(value, m_encoding) == FieldTextProblem::ControlCharacter) {
            why = "holds a control character";
            return false;
        }
        if (!FindVaultMarkup(value).empty()) {
            why = "holds text that is the vault's own markup (" + std::string(FindVaultMarkup(value)) + ")";
            return false;
        }
        return true;
    }

private:
    VaultTextEncoding m_encoding;
};

// What an entry will be called in the vault (UTF-8): an entry without a category goes into the
// default one; one without a description is called by its site's host, else its user name.
ImportedName NameOf(const ImportedEntry& source, const ImportSettings& settings)
{
    ImportedName name{source.Category(), source.Description(), source.line};
    if (name.category.empty())
        name.category = settings.defaultCategory;
    if (name.description.empty())
        name.description = HostOfUrl(source.logon.url);
    if (name.description.empty())
        name.description = source.card ? source.cards.nameOnCard : source.logon.userId;
    if (name.description.empty())
        name.description = "Entry on line " + std::to_string(source.line);
    return name;
}

// The entry with every field in the vault's text, its category and description filled in.
bool PrepareEntry(const ImportedEntry& source, const ImportedName& name, const FieldConverter& converter,
                  ImportedEntry& entry, std::string& why)
{
    entry = source;
    entry.Category() = name.category;
    (entry.card ? entry.cards.description : entry.logon.description) = name.description;
    LogonFields& l = entry.logon;
    CreditCardFields& c = entry.cards;
    for (std::string* field :
         {&l.header,       &l.description,     &l.userId,          &l.password,        &l.url,
          &l.notes,        &l.passwordOld,     &c.header,          &c.description,     &c.cardType,
          &c.cardNumber,   &c.nameOnCard,      &c.expireDate,      &c.ccvNumber,       &c.bankName,
          &c.billingName,  &c.billingCompany,  &c.billingAddress1, &c.billingAddress2, &c.billingCity,
          &c.billingState, &c.billingPostcode, &c.billingCountry,  &c.billingEmail,    &c.billingPhone}) {
        if (!converter.Convert(*field, why))
            return false;
    }
    return true;
}

std::string RecordOf(const ImportedEntry& entry)
{
    if (!entry.card)
        return InnerRecord(MakeLogonRecord(entry.logon));
    std::string record = InnerRecord(MakeCreditCardRecord(entry.cards));
    if (!entry.logon.notes.empty())
        record = SetTagValue(record, Tag::Notes, entry.logon.notes);
    return record;
}

}  // namespace

ImportResult PlanImport(std::string_view vaultText, const std::vector<ImportedEntry>& entries,
                        const ImportSettings& settings, bool buildText)
{
    ImportResult result;
    std::vector<std::string> records = SplitRecords(vaultText);
    std::unordered_map<std::string, std::size_t> existing;
    std::unordered_map<std::string, std::string> categoryNames;  // folded -> as the vault writes it
    existing.reserve(records.size() + entries.size());
    const Fold fold = FoldFor(settings.encoding);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string_view category = FindTagValue(records[i], Tag::Header);
        categoryNames.emplace(fold(category), std::string(category));
        if (IsEntryRecord(records[i]))
            existing.emplace(KeyOfRecord(fold, records[i]), i);
    }

    const FieldConverter converter(settings.encoding);
    for (const ImportedEntry& source : entries) {
        ImportedEntry entry;
        std::string why;
        const ImportedName name = NameOf(source, settings);
        if (!PrepareEntry(source, name, converter, entry, why)) {
            result.plan.problems.push_back("'" + name.category + " / " + name.description + "' (line " +
                                           std::to_string(source.line) + ") " + why);
            continue;
        }
        // An existing category keeps the letter case the vault writes it in.
        std::string& category = entry.Category();
        std::string folded = fold(category);
        if (const auto known = categoryNames.find(folded); known != categoryNames.end())
            category = known->second;
        else
            categoryNames.emplace(std::move(folded), category);

        const std::string key =
            entry.card ? CardKey(fold, category, entry.cards.description, entry.cards.cardNumber)
                       : LogonKey(fold, category, entry.logon.url, entry.logon.userId, entry.logon.description);
        const auto found = existing.find(key);
        if (found == existing.end()) {
            // Planned as it will be written, so that a dry run says what the import does.
            result.plan.added.push_back(name);
            existing.emplace(key, records.size());
            records.push_back(RecordOf(entry));
            continue;
        }
        if (entry.card || FindTagValue(records[found->second], Tag::Password) == entry.logon.password) {
            result.plan.skipped.push_back(name);
            continue;
        }
        result.plan.updated.push_back(name);
        std::string& record = records[found->second];
        std::string old = GetTagValue(record, Tag::Password);
        std::string moved = SetTagValue(record, Tag::PasswordOld, old);
        SecureWipe(record);
        record = SetTagValue(moved, Tag::Password, entry.logon.password);
        SecureWipe(moved);
        SecureWipe(old);
    }
    if (buildText && result.plan.ChangesVault())
        result.text = MakeSavedDocument(records);
    for (std::string& record : records)
        SecureWipe(record);
    return result;
}

VaultTextEncoding PrepareTextForImport(std::string& text, bool format2)
{
    VaultTextEncoding encoding = VaultTextEncodingOf(text);
    if (format2 && encoding == VaultTextEncoding::Cp1252) {
        // Saved in the UTF-8 revision anyway: planned in it, with the ids its save would give.
        std::string revised = StampRevision(text, text, Clock::Now());
        SecureWipe(text);
        text = std::move(revised);
        encoding = VaultTextEncoding::Utf8;
    }
    return encoding;
}
