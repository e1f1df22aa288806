#include "cli/TerminalText.h"

#include "core/Cp1252.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool IsLineBreak(char32_t codePoint)
{
    return codePoint == U'\n' || codePoint == U'\r' || codePoint == U'\t';
}

// True for the characters a terminal must never receive as they are.
bool IsEscaped(char32_t codePoint)
{
    if (codePoint == 0x200C || codePoint == 0x200D)
        return false;  // joiners: visible shaping, harmless
    switch (u_charType(static_cast<UChar32>(codePoint))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
        return true;
    default:
        return false;
    }
}

void AppendHex(std::string& text, std::uint32_t value, int digits)
{
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        text += kHex[(value >> shift) & 0x0F];
}

void AppendByteEscape(std::string& text, unsigned char byte)
{
    text += "\\x";
    AppendHex(text, byte, 2);
}

void AppendCodePointEscape(std::string& text, char32_t codePoint)
{
    text += "\\u{";
    AppendHex(text, codePoint, codePoint > 0xFFFF ? 6 : 4);
    text += '}';
}

std::string Cp1252TerminalText(std::string_view bytes, bool lineBreaks)
{
    std::string text;
    // Room for the longest result up front: no copy of a secret is left behind by a regrowth.
    text.reserve(bytes.size() * 4);
    std::size_t run = 0;  // start of the bytes not yet converted
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const char32_t codePoint = Cp1252ToCodePoint(byte);
        if ((lineBreaks && IsLineBreak(codePoint)) || !IsEscaped(codePoint))
            continue;
        text += Cp1252ToUtf8(bytes.substr(run, i - run));
        AppendByteEscape(text, byte);
        run = i + 1;
    }
    text += Cp1252ToUtf8(bytes.substr(run));
    return text;
}

std::string Utf8TerminalText(std::string_view bytes, bool lineBreaks)
{
    std::string text;
    // Room for the longest result up front (one byte may become "\xNN", a 4-byte character
    // "\UXXXXXXXX"): no copy of a secret is left behind by a regrowth.
    text.reserve(bytes.size() * 4);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int32_t>(bytes.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 codePoint = 0;
        U8_NEXT(data, i, length, codePoint);
        if (codePoint < 0) {
            for (std::int32_t bad = start; bad < i; ++bad)
                AppendByteEscape(text, data[bad]);
            continue;
        }
        const auto character = static_cast<char32_t>(codePoint);
        if ((lineBreaks && IsLineBreak(character)) || !IsEscaped(character)) {
            text.append(bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        } else if (u_charType(codePoint) == U_CONTROL_CHAR) {
            AppendByteEscape(text, static_cast<unsigned char>(character));
        } else {
            AppendCodePointEscape(text, character);
        }
    }
    return text;
}

}  // namespace

std::string TerminalText(std::string_view bytes, bool lineBreaks, VaultTextEncoding encoding)
{
    return encoding == VaultTextEncoding::Utf8 ? Utf8TerminalText(bytes, lineBreaks)
                                               : Cp1252TerminalText(bytes, lineBreaks);
}
