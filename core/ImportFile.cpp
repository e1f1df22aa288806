/*
 * Turns the bytes of an exported password file into ImportedEntry values. ReadImportData checks
 * size, NUL bytes and encoding, drops a UTF-8 byte order mark, then picks a reader from the first
 * non-blank character unless a format is given: '{' for JSON, '<' for XML, anything else CSV. The
 * CSV path recognises its kind by an exact header match and maps each row through a per-kind row
 * reader; JSON is walked with nlohmann::json, and XML goes through Expat callbacks into
 * KeePassXmlReader. Values with no field of their own become "Name: value" lines in the notes. Any
 * error leaves the result with no entries.
 */
#include "core/ImportFile.h"

#include "core/Cp1252.h"
#include "core/CsvReader.h"
#include "core/Expiry.h"
#include "core/SecureWipe.h"
#include "core/UnicodeText.h"

#include <expat.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <utility>

// The four secret fields are wiped whenever an entry is destroyed, including the temporaries the
// readers build before moving them into the result.
ImportedEntry::~ImportedEntry()
{
    SecureWipe(logon.password);
    SecureWipe(logon.passwordOld);
    SecureWipe(cards.cardNumber);
    SecureWipe(cards.ccvNumber);
}

namespace {

struct FormatName {
    ImportFormat format;
    std::string_view name;
};
// The table order is the order ImportFormatNames lists. Auto has no row, so ImportFormatName gives
// "auto" for it and ImportFormatFromName never returns it.
constexpr std::array<FormatName, 8> kFormatNames = {{
    {ImportFormat::Chromium, "chromium"},
    {ImportFormat::Firefox, "firefox"},
    {ImportFormat::BitwardenCsv, "bitwarden-csv"},
    {ImportFormat::BitwardenJson, "bitwarden-json"},
    {ImportFormat::KeePassXcCsv, "keepassxc-csv"},
    {ImportFormat::KeePassXml, "keepass-xml"},
    {ImportFormat::KarvolaCsv, "karvola-csv"},
    {ImportFormat::MappedCsv, "csv"},
}};

using Header = std::vector<std::string_view>;
// Headers must match whole and in order. The two browser-export variants differ only in the
// trailing note column.
const Header kChromiumHeader = {"name", "url", "username", "password", "note"};
const Header kChromiumOldHeader = {"name", "url", "username", "password"};
const Header kFirefoxHeader = {"url",  "username",    "password",     "httpRealm",          "formActionOrigin",
                               "guid", "timeCreated", "timeLastUsed", "timePasswordChanged"};
const Header kBitwardenHeader = {"folder",   "favorite",  "type",           "name",           "notes",     "fields",
                                 "reprompt", "login_uri", "login_username", "login_password", "login_totp"};
const Header kKeePassXcHeader = {"Group", "Title", "Username", "Password",      "URL",
                                 "Notes", "TOTP",  "Icon",     "Last Modified", "Created"};

// std::equal over both ranges also requires equal length. A header with one extra column, or with
// different case or spacing, does not match.
bool HeaderIs(const std::vector<std::string>& fields, const Header& header)
{
    return std::equal(fields.begin(), fields.end(), header.begin(), header.end());
}

// The program's own export has exactly kEntryFieldTags as its header, in that order.
bool HeaderIsKarvolaExport(const std::vector<std::string>& fields)
{
    return std::equal(fields.begin(), fields.end(), kEntryFieldTags.begin(), kEntryFieldTags.end());
}

// The line (1-based) of byte `offset`.
std::size_t LineOf(std::string_view text, std::size_t offset)
{
    offset = std::min(offset, text.size());
    return 1 +
           static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// Adds "Name: value" to an entry's notes for a field with no place of its own.
void KeepInNotes(ImportedEntry& entry, std::string_view name, std::string_view value)
{
    // Empty values add nothing and leave extrasInNotes unset.
    if (value.empty())
        return;
    // A card has no notes box; its extras are kept in a Notes field all the same (exports carry it).
    std::string& notes = entry.logon.notes;
    // Kept lines are separated by CRLF. For example, notes "x" plus ("TOTP", "123") become
    // "x\r\nTOTP: 123".
    if (!notes.empty())
        notes += "\r\n";
    notes.append(name).append(": ").append(value);
    // Callers add one to result.extrasInNotes per entry that has this set, not per line.
    entry.extrasInNotes = true;
}

// Line breaks as the window's boxes write them.
std::string WithCrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a bare LF gets a CR before it; existing CRLF pairs and lone CRs pass unchanged. For
        // example, "a\nb\r\nc" becomes "a\r\nb\r\nc".
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

std::string Trimmed(std::string_view text)
{
    // Spaces, tabs, CR and LF count as blanks. A text of blanks alone gives an empty string.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// A group path "Root/Email/Work" as a category: the root group goes, the rest joined by " / ".
std::string CategoryOfGroupPath(const std::vector<std::string>& groups)
{
    std::string category;
    // Index 0 (the root) is skipped, and empty names are still joined. For example, {"Root",
    // "Email", "Work"} gives "Email / Work", and a lone root gives an empty category.
    for (std::size_t i = 1; i < groups.size(); ++i) {
        if (!category.empty())
            category += " / ";
        category += groups[i];
    }
    return category;
}

std::vector<std::string> SplitGroupPath(std::string_view path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    // `<=` lets an empty path, or a path ending in "/", yield a final empty part. So "" gives {""}
    // and "a//b" gives {"a", "", "b"}.
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const auto end = slash == std::string_view::npos ? path.size() : slash;
        parts.emplace_back(path.substr(start, end - start));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

// An expiry as imported: an ISO date, the vault's own file-time count, or nothing.
std::optional<std::string> ImportedExpiry(std::string_view value)
{
    // An empty string means the entry never expires; nullopt means the text is unreadable, which
    // the row readers turn into an import error. The text is tried as YYYY-MM-DD first, then as a
    // decimal file-time count, which is kept as its trimmed text when FormatExpiry can show it.
    const std::string text = Trimmed(value);
    if (text.empty() || text == "never" || text == "Never")
        return std::string();
    if (auto expires = ExpiresFromIsoDate(text))
        return expires;
    bool expired = false;
    if (!FormatExpiry(text, expired).empty())
        return text;  // the count older exports wrote
    return std::nullopt;
}

// --- CSV kinds. ---

using RowReader = std::function<bool(const CsvRow& row, ImportedEntry& entry, std::optional<ImportError>& error)>;

void ReadCsvRows(const CsvTable& table, const RowReader& read, ImportRead& result)
{
    // Row 0 is the header. The first row the reader rejects stops the loop and clears every entry
    // read so far; the reader has already set the error.
    for (std::size_t i = 1; i < table.rows.size(); ++i) {
        ImportedEntry entry;
        entry.line = table.rows[i].line;
        if (!read(table.rows[i], entry, result.error)) {
            result.entries.clear();
            return;
        }
        result.extrasInNotes += entry.extrasInNotes ? 1 : 0;
        result.entries.push_back(std::move(entry));
    }
}

bool ReadChromiumRow(const CsvRow& row, ImportedEntry& entry)
{
    // Columns follow kChromiumHeader. Notes exist only in the five-column variant, so a
    // four-column row leaves them empty.
    const auto& f = row.fields;
    entry.logon.description = f[0];
    entry.logon.url = f[1];
    entry.logon.userId = f[2];
    entry.logon.password = f[3];
    if (f.size() > 4)
        entry.logon.notes = WithCrLf(f[4]);
    return true;
}

bool ReadFirefoxRow(const CsvRow& row, ImportedEntry& entry)
{
    const auto& f = row.fields;
    // Only the HTTP realm is kept from the columns after the password; the form origin, guid and
    // time columns are dropped.
    entry.logon.url = f[0];
    entry.logon.userId = f[1];
    entry.logon.password = f[2];
    KeepInNotes(entry, "HTTP realm", f[3]);
    return true;
}

// A Bitwarden folder "Work/Mail" is nested: its category is "Work / Mail".
std::string CategoryOfFolder(std::string_view folder)
{
    // An empty root is put in front so that CategoryOfGroupPath keeps the first folder name. For
    // example, "Work/Mail" becomes {"", "Work", "Mail"}, and an empty folder gives an empty
    // category.
    std::vector<std::string> parts = SplitGroupPath(folder);
    parts.insert(parts.begin(), std::string());  // CategoryOfGroupPath leaves out a root
    return CategoryOfGroupPath(parts);
}

bool ReadBitwardenRow(const CsvRow& row, ImportedEntry& entry)
{
    const auto& f = row.fields;
    // Indices follow kBitwardenHeader: 0 folder, 3 name, 4 notes, 5 fields, 7 uri, 8 username, 9
    // password and 10 TOTP. The favorite, type and reprompt columns are not read.
    entry.logon.header = CategoryOfFolder(f[0]);
    entry.logon.description = f[3];
    entry.logon.notes = WithCrLf(f[4]);
    entry.logon.url = f[7];
    entry.logon.userId = f[8];
    entry.logon.password = f[9];
    // Custom fields come as "name: value" lines already.
    if (!f[5].empty()) {
        if (!entry.logon.notes.empty())
            entry.logon.notes += "\r\n";
        entry.logon.notes += WithCrLf(f[5]);
        entry.extrasInNotes = true;
    }
    KeepInNotes(entry, "TOTP", f[10]);
    return true;
}

bool ReadKeePassXcRow(const CsvRow& row, ImportedEntry& entry)
{
    const auto& f = row.fields;
    // The group column is a path whose first part is the root. For example, "Root/Email" gives the
    // category "Email".
    entry.logon.header = CategoryOfGroupPath(SplitGroupPath(f[0]));
    entry.logon.description = f[1];
    entry.logon.userId = f[2];
    entry.logon.password = f[3];
    entry.logon.url = f[4];
    entry.logon.notes = WithCrLf(f[5]);
    KeepInNotes(entry, "TOTP", f[6]);
    return true;
}

bool ReadKarvolaRow(const CsvRow& row, ImportedEntry& entry, std::optional<ImportError>& error)
{
    // Looks a tag up by its place in kEntryFieldTags. This is also the column's place, because the
    // header matched that list exactly.
    const auto value = [&](std::string_view tag) -> const std::string& {
        for (std::size_t i = 0; i < kEntryFieldTags.size(); ++i)
            if (kEntryFieldTags[i] == tag)
                return row.fields[i];
        return row.fields[0];
    };
    // Only a CreditCard column equal to kFlagTrue makes a card; any other value reads the row as a
    // logon. Expires is read only for logons.
    entry.card = value(Tag::CreditCard) == kFlagTrue;
    if (entry.card) {
        CreditCardFields& c = entry.cards;
        c.header = value(Tag::Header);
        c.description = value(Tag::Description);
        c.cardType = value(Tag::CardType);
        c.cardNumber = value(Tag::CardNumber);
        c.nameOnCard = value(Tag::NameOnCard);
        c.expireDate = value(Tag::Expiredate);
        c.ccvNumber = value(Tag::CCVNumber);
        c.bankName = value(Tag::BankName);
        c.billingName = value(Tag::BillingName);
        c.billingCompany = value(Tag::BillingCompany);
        c.billingAddress1 = value(Tag::BillingAddress1);
        c.billingAddress2 = value(Tag::BillingAddress2);
        c.billingCity = value(Tag::BillingCity);
        c.billingState = value(Tag::BillingState);
        c.billingPostcode = value(Tag::BillingPostcode);
        c.billingCountry = value(Tag::BillingCountry);
        c.billingEmail = value(Tag::BillingEmail);
        c.billingPhone = value(Tag::BillingPhone);
        return true;
    }
    LogonFields& l = entry.logon;
    l.header = value(Tag::Header);
    l.description = value(Tag::Description);
    l.userId = value(Tag::UserID);
    l.password = value(Tag::Password);
    l.url = value(Tag::URL);
    l.notes = value(Tag::Notes);
    l.lockDownBrowser = value(Tag::LockDownBrowser);
    l.passwordOld = value(Tag::PasswordOld);
    // One unreadable Expires value fails the whole import at that row's line; an empty value means
    // never expires.
    const std::optional<std::string> expires = ImportedExpiry(value(Tag::Expires));
    if (!expires) {
        error = ImportError{row.line, "the Expires column holds no date (YYYY-MM-DD)"};
        return false;
    }
    l.expires = *expires;
    return true;
}

// The column of each mapped field, checked against the header.
bool ResolveMapping(const ImportOptions& options, const std::vector<std::string>& header,
                    std::map<std::string, std::size_t>& columns, std::optional<ImportError>& error)
{
    if (options.mapping.empty()) {
        error = ImportError{1, "the header names no kind of file Karvola knows; give a column mapping"};
        return false;
    }
    for (const auto& [field, column] : options.mapping) {
        if (std::find(std::begin(kMappableFields), std::end(kMappableFields), field) == std::end(kMappableFields)) {
            error = ImportError{0, "the mapping names an unknown field '" + field + "'"};
            return false;
        }
        const auto found = std::find(header.begin(), header.end(), column);
        if (found == header.end()) {
            error = ImportError{1, "the header has no column '" + column + "' for " + field};
            return false;
        }
        columns[field] = static_cast<std::size_t>(found - header.begin());
    }
    return true;
}

bool ReadMappedRow(const CsvRow& row, const std::map<std::string, std::size_t>& columns, ImportedEntry& entry,
                   std::optional<ImportError>& error)
{
    // Unmapped fields read as empty text. For an unmapped expiry this means never expires.
    const auto value = [&](const char* field) -> std::string {
        const auto found = columns.find(field);
        return found == columns.end() ? std::string() : row.fields[found->second];
    };
    entry.logon.header = value("category");
    entry.logon.description = value("description");
    entry.logon.userId = value("user");
    entry.logon.password = value("password");
    entry.logon.url = value("url");
    entry.logon.notes = WithCrLf(value("notes"));
    const std::optional<std::string> expires = ImportedExpiry(value("expires"));
    if (!expires) {
        error = ImportError{row.line, "the expiry column holds no date (YYYY-MM-DD)"};
        return false;
    }
    entry.logon.expires = *expires;
    return true;
}

void ReadCsvKind(std::string_view text, const ImportOptions& options, ImportRead& result)
{
    const CsvTable table = ReadCsv(text);
    if (table.error) {
        result.error = ImportError{table.error->line, table.error->message};
        return;
    }
    // A table without even a header row is refused as empty.
    if (table.rows.empty()) {
        result.error = ImportError{1, "the file is empty"};
        return;
    }
    const std::vector<std::string>& header = table.rows.front().fields;
    // The header is returned even when reading fails later, so the caller can show the columns
    // when asking for a mapping.
    result.header = header;
    ImportFormat format = options.format;
    // Auto tries each known header in turn. Anything left over is read as a mapped CSV, which
    // fails unless the options carry a mapping.
    if (format == ImportFormat::Auto) {
        if (HeaderIs(header, kChromiumHeader) || HeaderIs(header, kChromiumOldHeader))
            format = ImportFormat::Chromium;
        else if (HeaderIs(header, kFirefoxHeader))
            format = ImportFormat::Firefox;
        else if (HeaderIs(header, kBitwardenHeader))
            format = ImportFormat::BitwardenCsv;
        else if (HeaderIs(header, kKeePassXcHeader))
            format = ImportFormat::KeePassXcCsv;
        else if (HeaderIsKarvolaExport(header))
            format = ImportFormat::KarvolaCsv;
        else
            format = ImportFormat::MappedCsv;
    }
    result.format = format;
    const auto expect = [&](bool matches, std::string_view kind) {
        if (!matches)
            result.error = ImportError{1, "the header is not that of a " + std::string(kind) + " file"};
        return matches;
    };
    switch (format) {
    case ImportFormat::Chromium:
        // Both header variants are accepted, as in auto-detection.
        if (expect(HeaderIs(header, kChromiumHeader) || HeaderIs(header, kChromiumOldHeader), "Chromium"))
            ReadCsvRows(
                table, [](const CsvRow& r, ImportedEntry& e, auto&) { return ReadChromiumRow(r, e); }, result);
        break;
    case ImportFormat::Firefox:
        if (expect(HeaderIs(header, kFirefoxHeader), "Firefox"))
            ReadCsvRows(
                table, [](const CsvRow& r, ImportedEntry& e, auto&) { return ReadFirefoxRow(r, e); }, result);
        break;
    case ImportFormat::BitwardenCsv:
        if (expect(HeaderIs(header, kBitwardenHeader), "Bitwarden CSV"))
            ReadCsvRows(
                table, [](const CsvRow& r, ImportedEntry& e, auto&) { return ReadBitwardenRow(r, e); }, result);
        break;
    case ImportFormat::KeePassXcCsv:
        if (expect(HeaderIs(header, kKeePassXcHeader), "KeePassXC CSV"))
            ReadCsvRows(
                table, [](const CsvRow& r, ImportedEntry& e, auto&) { return ReadKeePassXcRow(r, e); }, result);
        break;
    case ImportFormat::KarvolaCsv:
        if (expect(HeaderIsKarvolaExport(header), "Karvola export"))
            ReadCsvRows(table, ReadKarvolaRow, result);
        break;
    case ImportFormat::MappedCsv: {
        std::map<std::string, std::size_t> columns;
        if (ResolveMapping(options, header, columns, result.error))
            ReadCsvRows(
                table,
                [&columns](const CsvRow& r, ImportedEntry& e, std::optional<ImportError>& error) {
                    return ReadMappedRow(r, columns, e, error);
                },
                result);
        break;
    }
    // Formats that are not CSV kinds, given for text that was routed here, are refused with their
    // name.
    default:
        result.error = ImportError{1, "the file is CSV, not " + std::string(ImportFormatName(format))};
        break;
    }
}

// --- Bitwarden's unencrypted JSON export. ---

std::string JsonText(const nlohmann::json& object, const char* key)
{
    // Non-objects and missing or null keys give an empty text, strings come as they are, and
    // integers come in decimal. Anything else comes as JSON text: true gives "true" and 1.5 gives
    // "1.5".
    if (!object.is_object())
        return {};
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return {};
    if (found->is_string())
        return found->get<std::string>();
    if (found->is_number_integer())
        return std::to_string(found->get<long long>());
    return found->dump();
}

void ReadBitwardenJson(std::string_view text, ImportRead& result)
{
    // The format is set first so that the caller learns it even when parsing fails.
    result.format = ImportFormat::BitwardenJson;
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        // e.byte counts from 1, so minus one gives the 0-based offset LineOf takes; 0 stays 0.
        result.error = ImportError{LineOf(text, e.byte > 0 ? e.byte - 1 : 0), "the file is no valid JSON"};
        return;
    }
    // Besides being valid JSON, the document must be an object holding an "items" array.
    if (!document.is_object() || !document.contains("items") || !document["items"].is_array()) {
        result.error = ImportError{1, "the JSON file holds no list of items"};
        return;
    }
    // A missing "encrypted" key reads as false.
    if (document.value("encrypted", false)) {
        result.error = ImportError{1, "the export is encrypted; export it again unencrypted"};
        return;
    }
    // Folder ids are mapped to categories before any item is read, so each item can look its
    // category up by folderId. An unknown or missing id gives an empty category.
    std::map<std::string, std::string> folders;
    if (document.contains("folders") && document["folders"].is_array())
        for (const auto& folder : document["folders"])
            folders[JsonText(folder, "id")] = CategoryOfFolder(JsonText(folder, "name"));
    for (const auto& item : document["items"]) {
        ImportedEntry entry;
        const std::string folderId = JsonText(item, "folderId");
        const auto folder = folders.find(folderId);
        const std::string category = folder == folders.end() ? std::string() : folder->second;
        // A missing or non-integer type counts as 1. Only type 3 fills card fields; every other
        // type, 4 included, fills logon fields.
        const long long type = item.is_object() && item.contains("type") && item["type"].is_number_integer()
                                   ? item["type"].get<long long>()
                                   : 1;
        entry.card = type == 3;
        if (entry.card) {
            const nlohmann::json card = item.value("card", nlohmann::json::object());
            CreditCardFields& c = entry.cards;
            c.header = category;
            c.description = JsonText(item, "name");
            c.nameOnCard = JsonText(card, "cardholderName");
            c.cardType = JsonText(card, "brand");
            c.cardNumber = JsonText(card, "number");
            c.ccvNumber = JsonText(card, "code");
            const std::string month = JsonText(card, "expMonth");
            const std::string year = JsonText(card, "expYear");
            // The month is padded to two digits: month "7" and year "YYYY" give "07/YYYY". Without
            // a month the year stands alone, and with neither the field is empty.
            c.expireDate = month.empty() ? year : (month.size() == 1 ? "0" + month : month) + "/" + year;
            // The card's notes are kept as a "Notes:" line in logon.notes, the only notes text an
            // entry has.
            KeepInNotes(entry, "Notes", JsonText(item, "notes"));
        } else {
            const nlohmann::json login = item.value("login", nlohmann::json::object());
            LogonFields& l = entry.logon;
            l.header = category;
            l.description = JsonText(item, "name");
            l.userId = JsonText(login, "username");
            l.password = JsonText(login, "password");
            l.notes = WithCrLf(JsonText(item, "notes"));
            if (login.contains("uris") && login["uris"].is_array()) {
                // The first URI becomes the URL. Later ones go to the notes numbered from 2,
                // because n is increased before the label is made: "Web site 2", "Web site 3" and
                // so on.
                std::size_t n = 0;
                for (const auto& uri : login["uris"]) {
                    const std::string address = JsonText(uri, "uri");
                    if (n++ == 0)
                        l.url = address;
                    else
                        KeepInNotes(entry, "Web site " + std::to_string(n), address);
                }
            }
            KeepInNotes(entry, "TOTP", JsonText(login, "totp"));
            // For type 4, every string member of the identity object becomes a notes line under
            // its own key; members of other types are skipped.
            if (type == 4 && item.contains("identity") && item["identity"].is_object())
                for (const auto& [key, value] : item["identity"].items())
                    if (value.is_string())
                        KeepInNotes(entry, key, value.get<std::string>());
        }
        // Custom fields are kept for every type, after all the other notes lines.
        if (item.is_object() && item.contains("fields") && item["fields"].is_array())
            for (const auto& field : item["fields"])
                KeepInNotes(entry, JsonText(field, "name"), JsonText(field, "value"));
        result.extrasInNotes += entry.extrasInNotes ? 1 : 0;
        result.entries.push_back(std::move(entry));
    }
}

// --- KeePass 2 XML. ---

// Follows the elements of a <KeePassFile>: groups nest, an entry's strings are Key/Value pairs,
// and entries inside <History> are earlier versions, not entries of their own.
class KeePassXmlReader {
public:
    explicit KeePassXmlReader(ImportRead& result) : m_result(result) {}

    // Text is cleared at each start and wiped at each end, so it holds only the character data
    // since the last child closed; for a leaf element that is its content. A group gets an empty
    // name until its Name element ends.
    void Start(std::string_view name)
    {
        m_path.emplace_back(name);
        m_text.clear();
        if (name == "History")
            ++m_inHistory;
        else if (name == "Group" && !m_inHistory)
            m_groups.emplace_back();
        else if (name == "Entry" && !m_inHistory && InRoot()) {
            m_entry.emplace();
            m_entry->line = m_line;
            // The category is taken from the group names known so far. End fills it again if it is
            // still empty then.
            m_entry->logon.header = CategoryOfGroupPath(m_groups);
        }
    }

    void End(std::string_view name)
    {
        // History is counted, not flagged, so nested History elements end correctly.
        if (name == "History") {
            --m_inHistory;
        } else if (!m_inHistory) {
            // Only a Name directly inside a Group names that group. Names inside entries or other
            // elements change no category.
            if (name == "Name" && Parent() == "Group" && !m_groups.empty())
                m_groups.back() = m_text;
            else if (name == "Group" && !m_groups.empty())
                m_groups.pop_back();
            else if (name == "Key" && Parent() == "String")
                m_key = m_text;
            else if (name == "Value" && Parent() == "String" && m_entry)
                TakeString();
            else if (name == "Entry" && m_entry) {
                // A group's name comes before its entries in every file seen, but not by rule.
                if (m_entry->logon.header.empty())
                    m_entry->logon.header = CategoryOfGroupPath(m_groups);
                m_result.extrasInNotes += m_entry->extrasInNotes ? 1 : 0;
                m_result.entries.push_back(std::move(*m_entry));
                m_entry.reset();
            }
        }
        // The path is popped only after the checks above, because Parent must still see the ending
        // element as the last one on the path.
        m_path.pop_back();
        // The text is wiped after every element, since a Value may have held a password.
        SecureWipe(m_text);
    }

    void Text(std::string_view text) { m_text.append(text); }
    void SetLine(std::size_t line) { m_line = line; }
    bool SawKeePassFile() const { return m_sawRoot; }
    // Called only for the first element, so the flag says whether the document's root is
    // KeePassFile.
    void NoteRootElement(std::string_view name) { m_sawRoot = name == "KeePassFile"; }

private:
    // True when any enclosing element is named Root, at any depth.
    bool InRoot() const { return std::find(m_path.begin(), m_path.end(), "Root") != m_path.end(); }
    // The last path element is the current one, so the element above it is second from the end. A
    // top-level element has an empty parent.
    std::string_view Parent() const { return m_path.size() >= 2 ? std::string_view(m_path[m_path.size() - 2]) : ""; }

    // Standard keys fill their fields; both TOTP spellings become a "TOTP" line. Any other key is
    // kept in the notes under its own name.
    void TakeString()
    {
        LogonFields& l = m_entry->logon;
        if (m_key == "Title")
            l.description = m_text;
        else if (m_key == "UserName")
            l.userId = m_text;
        else if (m_key == "Password")
            l.password = m_text;
        else if (m_key == "URL")
            l.url = m_text;
        else if (m_key == "Notes")
            l.notes = WithCrLf(m_text);
        else if (m_key == "otp" || m_key == "TOTP Seed")
            KeepInNotes(*m_entry, "TOTP", m_text);
        else
            KeepInNotes(*m_entry, m_key, m_text);
    }

    ImportRead& m_result;
    std::vector<std::string> m_path;
    std::vector<std::string> m_groups;
    std::optional<ImportedEntry> m_entry;
    std::string m_key;
    std::string m_text;
    // Depth of enclosing History elements; while above 0, groups and entries are ignored.
    int m_inHistory = 0;
    std::size_t m_line = 0;
    bool m_sawRoot = false;
};

// Passed as Expat's user data. The parser is kept so that handlers can read the line or stop
// parsing, and `first` marks the root element's start event.
struct ExpatContext {
    XML_Parser parser;
    KeePassXmlReader* reader;
    bool first = true;
};

void ReadKeePassXml(std::string_view text, ImportRead& result)
{
    result.format = ImportFormat::KeePassXml;
    KeePassXmlReader reader(result);
    // Earlier steps have turned the text into UTF-8, so the parser is told that encoding instead
    // of reading it from the declaration.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    ExpatContext context{parser, &reader};
    XML_SetUserData(parser, &context);
    // No document type may bring in entities: a file that declares any is refused.
    XML_SetEntityDeclHandler(parser, [](void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                        const XML_Char*, const XML_Char*, const XML_Char*) {
        // XML_FALSE stops the parser for good. XML_Parse then fails with XML_ERROR_ABORTED, which
        // the error message below reports as a file declaring entities.
        XML_StopParser(static_cast<ExpatContext*>(data)->parser, XML_FALSE);
    });
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char**) {
            auto* ctx = static_cast<ExpatContext*>(data);
            // The start tag's line is recorded so that an entry starting here gets it.
            ctx->reader->SetLine(XML_GetCurrentLineNumber(ctx->parser));
            if (ctx->first)
                ctx->reader->NoteRootElement(name);
            ctx->first = false;
            ctx->reader->Start(name);
        },
        [](void* data, const XML_Char* name) { static_cast<ExpatContext*>(data)->reader->End(name); });
    // Expat may deliver one element's text in several pieces, which is why Text appends.
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int length) {
        static_cast<ExpatContext*>(data)->reader->Text(std::string_view(s, static_cast<std::size_t>(length)));
    });
    // The whole text goes in one call marked final, so every handler has run by the time it
    // returns.
    const bool parsed = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
    // The line and error code are read before the parser is freed.
    const std::size_t line = XML_GetCurrentLineNumber(parser);
    const XML_Error code = XML_GetErrorCode(parser);
    XML_ParserFree(parser);
    // On a parse error, the entries completed before it are dropped.
    if (!parsed) {
        result.entries.clear();
        result.error = ImportError{line, code == XML_ERROR_ABORTED
                                             ? std::string("the XML file declares entities, which are not read")
                                             : std::string("the XML is malformed: ") + XML_ErrorString(code)};
    } else if (!reader.SawKeePassFile()) {
        result.entries.clear();
        result.error = ImportError{1, "the XML file is no KeePass export"};
    }
}

}  // namespace

// Any format without a row in the table, Auto included, is named "auto".
std::string_view ImportFormatName(ImportFormat format)
{
    for (const FormatName& entry : kFormatNames)
        if (entry.format == format)
            return entry.name;
    return "auto";
}

std::optional<ImportFormat> ImportFormatFromName(std::string_view name)
{
    for (const FormatName& entry : kFormatNames)
        if (entry.name == name)
            return entry.format;
    return std::nullopt;
}

// The names are listed in table order and joined by ", ".
std::string ImportFormatNames()
{
    std::string names;
    for (const FormatName& entry : kFormatNames)
        names.append(names.empty() ? "" : ", ").append(entry.name);
    return names;
}

// The steps, in order: drop everything through "://"; cut at the first '/', '?' or '#'; drop the
// user part through the last '@'; then drop the port after ':'. A bracketed IPv6 host is kept with
// its brackets, and one with no ']' gives an empty text, because npos + 1 wraps to 0.
std::string HostOfUrl(std::string_view url)
{
    std::string_view rest = url;
    if (const auto scheme = rest.find("://"); scheme != std::string_view::npos)
        rest.remove_prefix(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = rest.rfind('@'); at != std::string_view::npos)
        rest.remove_prefix(at + 1);
    if (!rest.empty() && rest.front() == '[')
        return std::string(rest.substr(0, rest.find(']') + 1));
    return std::string(rest.substr(0, rest.find(':')));
}

ImportRead ReadImportData(std::string_view bytes, const ImportOptions& options)
{
    ImportRead result;
    // The size is checked before any byte is examined or converted.
    if (bytes.size() > kMaxImportFileBytes) {
        result.error = ImportError{0, "the file is larger than 256 MiB"};
        return result;
    }
    // A NUL byte marks the file as binary, and the error names the line where it occurs.
    if (const auto zero = bytes.find('\0'); zero != std::string_view::npos) {
        result.error = ImportError{LineOf(bytes, zero), "the file holds binary data, not text"};
        return result;
    }
    std::string converted;
    std::string_view text = bytes;
    // Windows-1252 text is converted to UTF-8, so the readers below always get UTF-8. Any other
    // input must already be valid UTF-8.
    if (options.encoding == ImportFileEncoding::Windows1252) {
        converted = Cp1252ToUtf8(bytes);
        text = converted;
    } else if (const auto bad = FirstInvalidUtf8(bytes); bad != std::string_view::npos) {
        result.error = ImportError{LineOf(bytes, bad), "the text is not valid UTF-8 (try the Windows-1252 encoding)"};
        return result;
    }
    // The byte order mark is removed after conversion, so it cannot hide the lead character the
    // format is guessed from.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    const auto first = text.find_first_not_of(" \t\r\n");
    const char lead = first == std::string_view::npos ? '\0' : text[first];
    ImportFormat format = options.format;
    // Only Auto is decided by the lead character; an explicitly chosen format is read as given.
    if (format == ImportFormat::Auto && lead == '{')
        format = ImportFormat::BitwardenJson;
    if (format == ImportFormat::Auto && lead == '<')
        format = ImportFormat::KeePassXml;
    if (format == ImportFormat::BitwardenJson)
        ReadBitwardenJson(text, result);
    else if (format == ImportFormat::KeePassXml)
        ReadKeePassXml(text, result);
    else
        ReadCsvKind(text, options, result);
    // `converted` holds a full copy of the file's text, passwords included, so it is wiped before
    // returning.
    SecureWipe(converted);
    // Whatever a reader kept before failing is dropped, so a result carries entries only when it
    // has no error.
    if (result.error)
        result.entries.clear();
    return result;
}
