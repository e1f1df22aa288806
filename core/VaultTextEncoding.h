#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The encoding of a vault's text: Windows-1252 in legacy vaults and in format-2 vaults of the
// first text revision, UTF-8 in NFC from the revision that also carries record ids.
enum class VaultTextEncoding { Cp1252, Utf8 };

// The Version value of a text of the first revision and of the revision with ids and UTF-8.
inline constexpr std::string_view kVaultVersionCp1252 = "1.1";
inline constexpr std::string_view kVaultVersionUtf8 = "1.2";

// The encoding a vault text uses, told by its Version value: "1.2" (up to the first '<', white
// space trimmed) is the UTF-8 revision; any other value is Windows-1252.
VaultTextEncoding VaultTextEncodingOf(std::string_view text);

// Vault bytes of `encoding` as UTF-8 (for output and for the window): Windows-1252 is
// converted, UTF-8 is returned as it is.
std::string VaultTextToUtf8(std::string_view bytes, VaultTextEncoding encoding);
// UTF-8 text (from the user) as vault bytes of `encoding`: NFC for UTF-8; nothing when a
// Windows-1252 text cannot hold a character or the input is no valid UTF-8.
std::optional<std::string> Utf8ToVaultText(std::string_view utf8, VaultTextEncoding encoding);

// Why a field's value cannot be stored as it is.
enum class FieldTextProblem {
    None,
    ControlCharacter,  // a control character other than tab, CR and LF (UTF-8 texts)
    NotUtf8,           // bytes that are not well-formed UTF-8 (UTF-8 texts)
    NotNfc,            // well-formed but not in NFC (UTF-8 texts): store ToNfc(value) instead
};
// Checks one field value in vault bytes of `encoding`. Windows-1252 values are what legacy
// editors always stored and pass.
FieldTextProblem CheckFieldText(std::string_view value, VaultTextEncoding encoding);
// Every field of a record whose value CheckFieldText refuses, by tag, in the order of
// kEntryFieldTags, each once.
struct RefusedField {
    std::string_view tag;
    FieldTextProblem problem;
};
std::vector<RefusedField> RefusedFieldsOf(std::string_view record, VaultTextEncoding encoding);

// The whole text of an earlier revision (Windows-1252, no ids) as a text of the UTF-8
// revision: every byte decoded as Windows-1252, NFC, Version "1.2", and every category and
// entry record given a new id and `changedAt` (ISO 8601, core/VaultRevision.h) as its change
// time. A text of the UTF-8 revision comes back unchanged. Defined in core/VaultRevision.cpp.
std::string ConvertVaultTextToUtf8Revision(std::string_view text);
