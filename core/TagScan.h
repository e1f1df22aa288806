#pragma once

#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Finding the tags of a vault text sixteen bytes at a time. Every record holds a tag every
// dozen bytes or so, which makes a library search call per tag cost more than the search:
// these scans test a whole block at once and visit its hits from a bit mask. Where the
// processor has no SSE2 the same hits come from a plain loop.

namespace tagscan {

// A field's value as readers take it: without leading white space (space, tab, CR, LF, VT,
// FF) and trailing spaces and tabs, empty when nothing else is left. Every field of every
// record is trimmed: plain loops, no search of a character set per byte.
inline std::string_view TrimmedValue(std::string_view value)
{
    std::size_t first = 0;
    while (first < value.size() && (value[first] == ' ' || (value[first] >= '\t' && value[first] <= '\r')))
        ++first;
    if (first == value.size())
        return {};
    std::size_t last = value.size();
    while (value[last - 1] == ' ' || value[last - 1] == '\t')
        --last;  // stops at value[first] at the latest
    return value.substr(first, last - first);
}

// Whether a record tag ("<entry>", "</entry>" in any case) may start at `at`: '<' followed
// by an 'e' of either case, or by '/' and such an 'e', all before `end`.
inline bool MayStartRecordTag(const char* at, const char* end)
{
    if (*at != '<' || end - at < 2)
        return false;
    const char* name = at + 1;
    if (*name == '/') {
        if (end - at < 3)
            return false;
        ++name;
    }
    return (*name | 0x20) == 'e';
}

// Calls onTag(offset) for the offset of every '<' in `text`, in order, until it returns false.
template <class OnTag>
void ForEachTagStart(std::string_view text, OnTag&& onTag)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* at = begin;
#if defined(__SSE2__)
    const __m128i lessThan = _mm_set1_epi8('<');
    for (; end - at >= 16; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lessThan))); mask != 0;
             mask &= mask - 1) {
            if (!onTag(static_cast<std::size_t>(at - begin) + static_cast<unsigned>(__builtin_ctz(mask))))
                return;
        }
    }
#endif
    for (; at < end; ++at) {
        if (*at == '<' && !onTag(static_cast<std::size_t>(at - begin)))
            return;
    }
}

// Calls onCandidate(offset) for every offset of `text` where MayStartRecordTag holds, in
// order, until it returns false. Most tags are not record tags, and are passed over here.
template <class OnCandidate>
void ForEachRecordTagCandidate(std::string_view text, OnCandidate&& onCandidate)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* at = begin;
#if defined(__SSE2__)
    // A block's candidates are told by its sixteen bytes and the two after them.
    const __m128i lessThan = _mm_set1_epi8('<');
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i lowerE = _mm_set1_epi8('e');
    const __m128i caseBit = _mm_set1_epi8(0x20);
    for (; end - at >= 18; at += 16) {
        const auto load = [](const char* from) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)); };
        const __m128i first = load(at);
        const __m128i tagStarts = _mm_cmpeq_epi8(first, lessThan);
        if (_mm_movemask_epi8(tagStarts) == 0)
            continue;
        const __m128i second = load(at + 1);
        const __m128i third = load(at + 2);
        const __m128i eSecond = _mm_cmpeq_epi8(_mm_or_si128(second, caseBit), lowerE);
        const __m128i eThird = _mm_cmpeq_epi8(_mm_or_si128(third, caseBit), lowerE);
        const __m128i slashSecond = _mm_cmpeq_epi8(second, slash);
        const __m128i hits = _mm_and_si128(tagStarts, _mm_or_si128(eSecond, _mm_and_si128(slashSecond, eThird)));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0; mask &= mask - 1) {
            if (!onCandidate(static_cast<std::size_t>(at - begin) + static_cast<unsigned>(__builtin_ctz(mask))))
                return;
        }
    }
#endif
    for (; at < end; ++at) {
        if (MayStartRecordTag(at, end) && !onCandidate(static_cast<std::size_t>(at - begin)))
            return;
    }
}

}  // namespace tagscan
