#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// The Unicode rules of vault texts in UTF-8 (ICU): validity, NFC, case folding and the
// user's collation. Legacy texts never come here: they fold and sort by ASCII rules.

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool IsValidUtf8(std::string_view text);
// The length of the well-formed UTF-8 sequence at the start of `text` (1 for an ASCII byte),
// 0 where none starts there: no overlong forms, no surrogates, nothing beyond U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view text);
// The offset of the first byte that starts no well-formed UTF-8 sequence; npos when none does.
std::size_t FirstInvalidUtf8(std::string_view text);
// The text in Normalization Form C. Ill-formed UTF-8 is read as Windows-1252 first, byte by
// byte, so that no byte is ever dropped. ASCII text comes back as it is, without ICU.
std::string ToNfc(std::string_view text);
// Whether valid UTF-8 `text` is in NFC already.
bool IsNfc(std::string_view text);
// Unicode full case folding of valid UTF-8 text, then NFC: "Straße" and "STRASSE" fold alike,
// "Émile" and "émile" too (but not "Emile"). The Turkish dotless and dotted I fold by the default
// rules, whatever the locale.
std::string FoldUnicodeCase(std::string_view text);

// Sort keys of the collation of a locale (ICU); one collator serves one thread.
class TextCollator {
public:
    // `locale` empty: the user's locale (LC_ALL, LC_COLLATE, LANG as ICU reads them).
    explicit TextCollator(const std::string& locale = {});
    ~TextCollator();
    TextCollator(const TextCollator&) = delete;
    TextCollator& operator=(const TextCollator&) = delete;

    // Appends the collation sort key of valid UTF-8 `text` to `out`, without its terminating
    // zero: keys compare as byte strings (shorter first when one is the other's start) in the
    // order the locale sorts the texts. A key holds no zero byte.
    void AppendSortKey(std::string& out, std::string_view text) const;
    // <0, 0, >0 as `a` sorts before, with or after `b`.
    int Compare(std::string_view a, std::string_view b) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
