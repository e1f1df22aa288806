#include "cli/TerminalText.h"

#include "core/Cp1252.h"

namespace {

bool IsControl(char32_t codePoint)
{
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

}  // namespace

std::string TerminalText(std::string_view bytes, bool lineBreaks)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    // Room for the longest result up front: no copy of a secret is left behind by a regrowth.
    text.reserve(bytes.size() * 4);
    std::size_t run = 0;  // start of the bytes not yet converted
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const bool kept = lineBreaks && (byte == '\n' || byte == '\r' || byte == '\t');
        if (kept || !IsControl(Cp1252ToCodePoint(byte)))
            continue;
        text += Cp1252ToUtf8(bytes.substr(run, i - run));
        text += "\\x";
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
        run = i + 1;
    }
    text += Cp1252ToUtf8(bytes.substr(run));
    return text;
}
