#include "cli/TerminalText.h"

#include "core/Cp1252.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>

namespace {

bool IsControl(char32_t codePoint)
{
    // Covers C0 controls, DEL and the C1 range 0x80–0x9F.
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

}  // namespace

namespace {

// Invisible characters that change how the terminal lays out what follows.
bool IsHiddenFormat(UChar32 codePoint)
{
    if (codePoint == 0x200C || codePoint == 0x200D)
        return false;  // joiners of emoji and of scripts that need them
    return u_charType(codePoint) == U_FORMAT_CHAR;
}

std::string Utf8TerminalText(std::string_view bytes, bool lineBreaks)
{
    std::string text;
    text.reserve(bytes.size() * 4);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int32_t>(bytes.size());
    std::int32_t i = 0;
    char escaped[16];
    while (i < length) {
        const std::int32_t start = i;
        UChar32 codePoint = 0;
        // U8_NEXT moves i past the sequence and gives a negative code point for malformed input; a
        // lone 0xC3 at the end comes out as "\xC3".
        U8_NEXT(data, i, length, codePoint);
        if (codePoint < 0) {
            for (std::int32_t k = start; k < i; ++k) {
                std::snprintf(escaped, sizeof escaped, "\\x%02X", data[k]);
                text += escaped;
            }
            continue;
        }
        const bool kept = lineBreaks && (codePoint == '\n' || codePoint == '\r' || codePoint == '\t');
        if (!kept && IsControl(static_cast<char32_t>(codePoint))) {
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(codePoint));
            text += escaped;
        } else if (IsHiddenFormat(codePoint)) {
            std::snprintf(escaped, sizeof escaped, "\\u{%04X}", static_cast<unsigned>(codePoint));
            text += escaped;
        } else {
            // A valid, visible character is copied as its original bytes.
            text.append(bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        }
    }
    return text;
}

}  // namespace

std::string TerminalText(std::string_view bytes, bool lineBreaks, VaultTextEncoding encoding)
{
    if (encoding == VaultTextEncoding::Utf8)
        return Utf8TerminalText(bytes, lineBreaks);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    // Room for the longest result up front: no copy of a secret is left behind by a regrowth.
    text.reserve(bytes.size() * 4);
    std::size_t run = 0;  // start of the bytes not yet converted
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const bool kept = lineBreaks && (byte == '\n' || byte == '\r' || byte == '\t');
        // The byte is judged by its CP1252 code point, so the test is made on the character it
        // stands for.
        if (kept || !IsControl(Cp1252ToCodePoint(byte)))
            continue;
        // Flushes the pending run before the escape: "ab\x01c" gives "ab", "\x01", and then run is
        // 3.
        text += Cp1252ToUtf8(bytes.substr(run, i - run));
        text += "\\x";
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
        run = i + 1;
    }
    // Converts the trailing run; empty input yields an empty string.
    text += Cp1252ToUtf8(bytes.substr(run));
    return text;
}
