#pragma once

#include "core/ImportFile.h"
#include "core/VaultTextEncoding.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What an import does to a vault: which entries it adds, which it updates and which it skips
// as already there, and the vault text it gives. An entry is already there when an entry of the
// same category (ignoring letter case), web site and user name exists (a card: the same
// category, description and card number); it is updated when its password differs (the old
// one becomes the previous password) and skipped when it is the same. Entries of the file
// itself are matched as they are added, so importing a file twice changes nothing the second
// time.

struct ImportedName {
    std::string category;     // UTF-8
    std::string description;  // UTF-8
    std::size_t line = 0;     // where it stands in the file
};

struct ImportPlan {
    std::vector<ImportedName> added, updated, skipped;
    // Entries the vault cannot take (characters its encoding cannot hold, or text that is the
    // vault's own markup), each with why; when any, the import writes nothing.
    std::vector<std::string> problems;

    bool ChangesVault() const { return problems.empty() && (!added.empty() || !updated.empty()); }
};

struct ImportSettings {
    std::string defaultCategory = "Imported";  // UTF-8; for entries that name no category
    VaultTextEncoding encoding = VaultTextEncoding::Cp1252;
};

struct ImportResult {
    ImportPlan plan;
    // The vault text with the import applied; nothing when it changes nothing or has problems.
    std::optional<std::string> text;

    ImportResult() = default;
    ImportResult(ImportResult&&) = default;
    ImportResult& operator=(ImportResult&&) = default;
    ~ImportResult();  // a vault text: wiped
};

// Plans the import of `entries` into the vault text `vaultText`; with buildText, also gives the
// new text.
ImportResult PlanImport(std::string_view vaultText, const std::vector<ImportedEntry>& entries,
                        const ImportSettings& settings, bool buildText);

// Readies a vault text for planning an import and says its encoding: a format-2 text of the
// first revision (Windows-1252) becomes the UTF-8 revision its save writes, so that it takes
// any text; a legacy text stays Windows-1252.
VaultTextEncoding PrepareTextForImport(std::string& text, bool format2);
