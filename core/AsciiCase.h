#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Case folding of ASCII letters only: 'A'..'Z' compare equal to 'a'..'z' and every other
// byte stays as it is, whatever the locale. Vault tags, category names and the settings
// store's key and value names all compare this way.

constexpr char FoldAsciiCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
// The text with every ASCII capital letter made small.
std::string FoldCase(std::string_view text);
// Inline: tag scans of every record call it for every tag they meet.
inline bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Tags mostly come in the case they are asked for: equal bytes need no folding.
        if (a[i] != b[i] && FoldAsciiCase(a[i]) != FoldAsciiCase(b[i]))
            return false;
    }
    return true;
}
