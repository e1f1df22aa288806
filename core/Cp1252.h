#pragma once

#include <optional>
#include <string>
#include <string_view>

// Vault texts, settings and messages are single-byte Windows-1252 text. Every byte has a
// character (the five bytes the code page leaves undefined map to the C1 controls of the same
// value), so any byte string converts to Unicode and back unchanged.

// The bytes as UTF-8.
std::string Cp1252ToUtf8(std::string_view bytes);
// UTF-8 text as Windows-1252 bytes, or nothing when the text holds a character the code page
// cannot hold or is not valid UTF-8. Text is refused, never silently changed.
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

// The Unicode code point of one Windows-1252 byte.
char32_t Cp1252ToCodePoint(unsigned char byte);
// The byte for a code point, or nothing when the code page cannot hold it.
std::optional<unsigned char> CodePointToCp1252(char32_t codePoint);
