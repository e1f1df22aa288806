#pragma once

#include "core/VaultText.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading the password exports of browsers and other password managers, and Karvola's own CSV
// export, into entries. Each kind of file is recognised by its exact header (or named outright);
// every entry comes out in UTF-8, ready to be planned against a vault (core/ImportPlan.h).

enum class ImportFormat {
    Auto,           // recognise the file by its header
    Chromium,       // name,url,username,password[,note]
    Firefox,        // "url","username","password","httpRealm",...
    BitwardenCsv,   // folder,favorite,type,name,notes,fields,reprompt,login_uri,...
    BitwardenJson,  // {"encrypted": false, "folders": [...], "items": [...]}
    KeePassXcCsv,   // "Group","Title","Username","Password","URL","Notes","TOTP",...
    KeePassXml,     // <KeePassFile> as KeePass 2 and KeePassXC write it unencrypted
    KarvolaCsv,     // karvola-cli export: the vault's field tags
    MappedCsv,      // any other CSV, through a column mapping
};

// The name used on the command line ("chromium", "firefox", ...) and back.
std::string_view ImportFormatName(ImportFormat format);
std::optional<ImportFormat> ImportFormatFromName(std::string_view name);
// The names --from accepts, for messages.
std::string ImportFormatNames();

enum class ImportFileEncoding { Utf8, Windows1252 };

// The fields a mapping may name, for the mapping of an unknown CSV: "category", "description",
// "user", "password", "url", "notes", "expires".
inline constexpr std::string_view kMappableFields[] = {"category", "description", "user",   "password",
                                                       "url",      "notes",       "expires"};

struct ImportOptions {
    ImportFormat format = ImportFormat::Auto;
    ImportFileEncoding encoding = ImportFileEncoding::Utf8;
    // For MappedCsv: field name (kMappableFields) -> the file's column header.
    std::map<std::string, std::string> mapping;
};

// One entry as it will go into the vault, in UTF-8. Category may be empty: the import's default
// category then takes it.
struct ImportedEntry {
    std::size_t line = 0;  // where it starts in the file (1-based; 0 where the format has no lines)
    bool card = false;
    LogonFields logon;           // for a logon; header is the category
    CreditCardFields cards;      // for a card; header is the category
    bool extrasInNotes = false;  // fields with no place of their own were added to the notes

    ImportedEntry() = default;
    ImportedEntry(ImportedEntry&&) = default;
    ImportedEntry& operator=(ImportedEntry&&) = default;
    ImportedEntry(const ImportedEntry&) = default;
    ImportedEntry& operator=(const ImportedEntry&) = default;
    ~ImportedEntry();  // passwords and card numbers: wiped

    std::string& Category() { return card ? cards.header : logon.header; }
    const std::string& Category() const { return card ? cards.header : logon.header; }
    const std::string& Description() const { return card ? cards.description : logon.description; }
};

struct ImportError {
    std::size_t line = 0;  // 0: the file as a whole
    std::string message;   // never a value from the file
};

struct ImportRead {
    ImportFormat format = ImportFormat::Auto;  // what the file was read as
    std::vector<ImportedEntry> entries;
    std::optional<ImportError> error;
    std::size_t extrasInNotes = 0;    // entries whose notes received fields without a place
    std::vector<std::string> header;  // a CSV's header, for choosing a mapping
};

// The largest file read: 256 MiB.
inline constexpr std::size_t kMaxImportFileBytes = 256u * 1024u * 1024u;

// Reads a whole file's bytes. Nothing is read when the file is too large, holds a zero byte or
// (as UTF-8) invalid text, or does not have the form of its kind; the error names the line.
ImportRead ReadImportData(std::string_view bytes, const ImportOptions& options);

// The host of a web address ("https://mail.example.com:8443/x" -> "mail.example.com"), empty
// when it names none.
std::string HostOfUrl(std::string_view url);
