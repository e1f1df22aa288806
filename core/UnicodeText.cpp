/*
 * Wraps ICU for UTF-8 validity checks, NFC normalization, full case folding and locale collation,
 * with a byte-level validator that needs no ICU. ASCII-only input skips ICU entirely in IsNfc,
 * ToNfc and FoldUnicodeCase. Before normalizing, ToNfc uses WellFormed to re-encode each byte that
 * starts no valid sequence from Windows-1252, so no byte is lost. FoldUnicodeCase ends by calling
 * ToNfc. TextCollator keeps its ICU collator behind Impl and falls back to plain byte order when
 * no collator could be made.
 */
#include "core/UnicodeText.h"

#include "core/Cp1252.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Any byte of 0x80 or above makes this false. Empty text counts as ASCII.
bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

icu::StringPiece Piece(std::string_view text)
{
    return icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size()));
}

// Gives null when ICU fails. ToNfc then returns the mended text unchanged, and IsNfc answers
// false.
const icu::Normalizer2* Nfc()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? nfc : nullptr;
}

// Well-formed UTF-8 as it stands; in ill-formed UTF-8 each byte that starts no well-formed
// sequence is read as Windows-1252.
std::string WellFormed(std::string_view text)
{
    if (IsValidUtf8(text))
        return std::string(text);
    std::string mended;
    // Half again as much space, as a guess for re-encoded bytes growing. Append still grows past
    // it when needed.
    mended.reserve(text.size() + text.size() / 2);
    std::size_t i = 0;
    while (i < text.size()) {
        // Example: for "\xC3(" the lead C3 needs a continuation byte and '(' is not one, so only
        // C3 goes through Windows-1252 and '(' is then copied as it stands.
        const std::size_t length = Utf8SequenceLength(text.substr(i));
        if (length == 0) {
            mended.append(Cp1252ToUtf8(text.substr(i, 1)));
            ++i;
        } else {
            mended.append(text.substr(i, length));
            i += length;
        }
    }
    return mended;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text)
{
    if (text.empty())
        return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned int code = 0;
    if (lead < 0x80)
        return 1;
    // C0 and C1 are left out because they only start overlong two-byte forms. Continuation bytes
    // 80–BF and leads F5–FF fall through to 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text counts as invalid.
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u)
            return 0;
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    // Indexed by length. E0 80 80 decodes to 0, below 0x800, so it is overlong. ED A0 80 gives the
    // surrogate 0xD800. F4 90 80 80 gives 0x110000, past the last code point.
    constexpr unsigned int kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

std::size_t FirstInvalidUtf8(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        // Eight ASCII bytes at a time: most vault text is ASCII.
        while (i + 8 <= text.size()) {
            std::uint64_t word = 0;
            // Copying the bytes into a word avoids an unaligned read. If any byte has its high bit
            // set, the loop stops and one sequence is decoded; the fast loop then resumes after
            // it.
            std::copy(bytes + i, bytes + i + 8, reinterpret_cast<unsigned char*>(&word));
            if ((word & 0x8080808080808080ull) != 0)
                break;
            i += 8;
        }
        if (i >= text.size())
            break;
        const std::size_t length = Utf8SequenceLength(text.substr(i));
        if (length == 0)
            return i;
        i += length;
    }
    return std::string_view::npos;
}

bool IsValidUtf8(std::string_view text)
{
    return FirstInvalidUtf8(text) == std::string_view::npos;
}

std::string ToNfc(std::string_view text)
{
    if (IsAscii(text))
        return std::string(text);
    std::string source = WellFormed(text);
    const icu::Normalizer2* nfc = Nfc();
    UErrorCode status = U_ZERO_ERROR;
    // The quick check returns the text without copying it when it is already NFC.
    if (!nfc || nfc->isNormalizedUTF8(Piece(source), status))
        return source;
    std::string normalized;
    icu::StringByteSink<std::string> sink(&normalized, static_cast<std::int32_t>(source.size()));
    status = U_ZERO_ERROR;
    nfc->normalizeUTF8(0, Piece(source), sink, nullptr, status);
    // On failure this returns the mended text, not the caller's bytes.
    return U_SUCCESS(status) ? normalized : source;
}

bool IsNfc(std::string_view text)
{
    if (IsAscii(text))
        return true;
    const icu::Normalizer2* nfc = Nfc();
    UErrorCode status = U_ZERO_ERROR;
    return nfc && nfc->isNormalizedUTF8(Piece(text), status) && U_SUCCESS(status);
}

std::string FoldUnicodeCase(std::string_view text)
{
    // In ASCII, Unicode case folding is lowering the letters A to Z.
    if (IsAscii(text)) {
        std::string folded(text);
        for (char& c : folded) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return folded;
    }
    std::string folded;
    icu::StringByteSink<std::string> sink(&folded, static_cast<std::int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    icu::CaseMap::utf8Fold(U_FOLD_CASE_DEFAULT, Piece(text), sink, nullptr, status);
    // On failure the input comes back unfolded and not normalized.
    if (U_FAILURE(status))
        return std::string(text);
    // Folding can leave combining sequences unnormalized, so NFC is applied again to make equal
    // texts fold to equal bytes.
    return ToNfc(folded);
}

struct TextCollator::Impl {
    std::unique_ptr<icu::Collator> collator;
};

TextCollator::TextCollator(const std::string& locale) : m_impl(std::make_unique<Impl>())
{
    UErrorCode status = U_ZERO_ERROR;
    // If the named locale fails, the root collation is used. If that fails too, the collator stays
    // null.
    const icu::Locale where = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    m_impl->collator.reset(icu::Collator::createInstance(where, status));
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        m_impl->collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
}

TextCollator::~TextCollator() = default;

void TextCollator::AppendSortKey(std::string& out, std::string_view text) const
{
    if (!m_impl->collator) {
        out.append(text);
        return;
    }
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(Piece(text));
    std::uint8_t buffer[256];
    // getSortKey returns the full key length, counting its terminating zero, even when the key
    // does not fit. A longer key is fetched again into a buffer of exactly that size.
    std::int32_t length = m_impl->collator->getSortKey(unicode, buffer, sizeof buffer);
    if (length <= static_cast<std::int32_t>(sizeof buffer)) {
        // length − 1 drops the terminating zero. A length of 0 appends nothing.
        out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length > 0 ? length - 1 : 0));
        return;
    }
    std::vector<std::uint8_t> large(static_cast<std::size_t>(length));
    length = m_impl->collator->getSortKey(unicode, large.data(), length);
    out.append(reinterpret_cast<const char*>(large.data()), static_cast<std::size_t>(length > 0 ? length - 1 : 0));
}

int TextCollator::Compare(std::string_view a, std::string_view b) const
{
    if (!m_impl->collator)
        return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    return static_cast<int>(m_impl->collator->compareUTF8(Piece(a), Piece(b), status));
}
