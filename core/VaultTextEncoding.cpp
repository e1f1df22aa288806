/*
 * Decides a vault text's encoding from its Version value, moves text between UTF-8 and that
 * encoding, and checks field values. Utf8 is chosen only when the trimmed Version equals the UTF-8
 * version string. Every other value, including a missing one, gives Cp1252. Field checks apply
 * only to UTF-8 vaults, and RefusedFieldsOf runs CheckFieldText over each entry field tag of a
 * record.
 */
#include "core/VaultTextEncoding.h"

#include "core/Cp1252.h"
#include "core/UnicodeText.h"
#include "core/VaultText.h"

namespace {

bool IsRefusedControl(unsigned char c)
{
    // Tab, LF and CR pass; every other C0 byte and DEL is refused.
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
}

// Whether valid UTF-8 holds a C1 control (U+0080..U+009F, bytes C2 80..C2 9F).
bool HoldsC1Control(std::string_view text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        // A 0xC2 lead byte followed by a continuation byte of at most 0x9F encodes U+0080..U+009F.
        // This holds only because the caller has already checked the text is valid UTF-8.
        if (static_cast<unsigned char>(text[i]) == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

}  // namespace

VaultTextEncoding VaultTextEncodingOf(std::string_view text)
{
    std::string_view version = FindTagValue(text, Tag::Version);
    // Keeps the text before any '<', then trims trailing space and \t..\r, so "1.2 \n" compares as
    // "1.2".
    version = version.substr(0, version.find('<'));
    while (!version.empty() && (version.back() == ' ' || (version.back() >= '\t' && version.back() <= '\r')))
        version.remove_suffix(1);
    return version == kVaultVersionUtf8 ? VaultTextEncoding::Utf8 : VaultTextEncoding::Cp1252;
}

std::string VaultTextToUtf8(std::string_view bytes, VaultTextEncoding encoding)
{
    return encoding == VaultTextEncoding::Utf8 ? std::string(bytes) : Cp1252ToUtf8(bytes);
}

std::optional<std::string> Utf8ToVaultText(std::string_view utf8, VaultTextEncoding encoding)
{
    if (!IsValidUtf8(utf8))
        return std::nullopt;
    if (encoding == VaultTextEncoding::Utf8)
        return ToNfc(utf8);
    return Utf8ToCp1252(utf8);
}

FieldTextProblem CheckFieldText(std::string_view value, VaultTextEncoding encoding)
{
    if (encoding == VaultTextEncoding::Cp1252)
        return FieldTextProblem::None;
    if (!IsValidUtf8(value))
        return FieldTextProblem::NotUtf8;
    for (const char c : value) {
        if (IsRefusedControl(static_cast<unsigned char>(c)))
            return FieldTextProblem::ControlCharacter;
    }
    if (HoldsC1Control(value))
        return FieldTextProblem::ControlCharacter;
    // Checks run in order, so a value with both a control character and non-NFC text reports
    // ControlCharacter.
    if (!IsNfc(value))
        return FieldTextProblem::NotNfc;
    return FieldTextProblem::None;
}

std::vector<RefusedField> RefusedFieldsOf(std::string_view record, VaultTextEncoding encoding)
{
    std::vector<RefusedField> refused;
    for (const std::string_view tag : kEntryFieldTags) {
        const FieldTextProblem problem = CheckFieldText(FindTagValue(record, tag), encoding);
        if (problem != FieldTextProblem::None)
            refused.push_back(RefusedField{tag, problem});
    }
    return refused;
}
