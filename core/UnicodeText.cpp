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

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

icu::StringPiece Piece(std::string_view text)
{
    return icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size()));
}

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
    mended.reserve(text.size() + text.size() / 2);
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xC2 && lead <= 0xF4)
            length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (lead >= 0x80 && (i + length > text.size() || !IsValidUtf8(text.substr(i, length))))
            length = 0;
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

bool IsValidUtf8(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Eight ASCII bytes at a time: most vault text is ASCII.
        while (i + 8 <= size) {
            std::uint64_t word = 0;
            std::copy(bytes + i, bytes + i + 8, reinterpret_cast<unsigned char*>(&word));
            if ((word & 0x8080808080808080ull) != 0)
                break;
            i += 8;
        }
        if (i >= size)
            break;
        const unsigned char c = bytes[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;  // no overlong forms
            if (c == 0xED)
                high = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            if (c == 0xF4)
                high = 0x8F;  // nothing past U+10FFFF
        } else {
            return false;
        }
        if (i + length > size || bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (std::size_t k = 2; k < length; ++k) {
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

std::string ToNfc(std::string_view text)
{
    if (IsAscii(text))
        return std::string(text);
    std::string source = WellFormed(text);
    const icu::Normalizer2* nfc = Nfc();
    UErrorCode status = U_ZERO_ERROR;
    if (!nfc || nfc->isNormalizedUTF8(Piece(source), status))
        return source;
    std::string normalized;
    icu::StringByteSink<std::string> sink(&normalized, static_cast<std::int32_t>(source.size()));
    status = U_ZERO_ERROR;
    nfc->normalizeUTF8(0, Piece(source), sink, nullptr, status);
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
    if (U_FAILURE(status))
        return std::string(text);
    return ToNfc(folded);
}

struct TextCollator::Impl {
    std::unique_ptr<icu::Collator> collator;
};

TextCollator::TextCollator(const std::string& locale) : m_impl(std::make_unique<Impl>())
{
    UErrorCode status = U_ZERO_ERROR;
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
    std::int32_t length = m_impl->collator->getSortKey(unicode, buffer, sizeof buffer);
    if (length <= static_cast<std::int32_t>(sizeof buffer)) {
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
