#include "core/VaultSearch.h"

#include "core/Cp1252.h"
#include "core/Expiry.h"
#include "core/SecureWipe.h"
#include "core/VaultText.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <unordered_map>
#include <utility>

namespace {

constexpr long long kSecondsPerDay = 86'400;
constexpr long long kNever = std::numeric_limits<long long>::max();
// The longest "is:expired:N" reaches a little past the last date an entry can hold.
constexpr int kMostDays = 3'000'000;

// Folded text never holds a control character: this one ends each field of an entry.
constexpr char kFieldEnd = '\x1f';

// ASCII folds by table: most vault text is ASCII and needs no Unicode look-up at all. White
// space and control characters become a space (runs are joined later).
constexpr std::array<char, 128> MakeAsciiFolds()
{
    std::array<char, 128> folds{};
    for (int c = 0; c < 128; ++c)
        folds[static_cast<std::size_t>(c)] = (c <= 0x20 || c == 0x7F) ? ' '
                                             : (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a')
                                                                      : static_cast<char>(c);
    return folds;
}
constexpr std::array<char, 128> kAsciiFolds = MakeAsciiFolds();

// The code point decomposed (NFD) without its non-spacing marks: the accents go, the letters
// they sat on stay.
icu::UnicodeString WithoutMarks(const icu::UnicodeString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || nfd == nullptr)
        return text;
    const icu::UnicodeString decomposed = nfd->normalize(text, status);
    if (U_FAILURE(status))
        return text;
    icu::UnicodeString kept;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        if (u_charType(c) != U_NON_SPACING_MARK)
            kept.append(c);
    }
    return kept;
}

// The fold of one code point beyond ASCII, as UTF-8: " " for white space and controls, nothing
// for format characters (a soft hyphen, a zero-width joiner), else the full case folding of its
// letters without marks ("Ü" "u", "ß" "ss", "Ǆ" "dž" without its caron: "dz").
std::string FoldCodePoint(UChar32 c)
{
    const auto type = static_cast<UCharCategory>(u_charType(c));
    if (u_isUWhiteSpace(c) || type == U_CONTROL_CHAR)
        return " ";
    if (type == U_FORMAT_CHAR)
        return {};
    icu::UnicodeString folded = WithoutMarks(icu::UnicodeString(c));
    folded.foldCase(U_FOLD_CASE_DEFAULT);
    // Folding can bring marks back (a dotted capital I folds to i and a dot above).
    folded = WithoutMarks(folded);
    std::string utf8;
    folded.toUTF8String(utf8);
    return utf8;
}

// Each code point is folded once per thread and looked up after that: a vault uses few.
const std::string& CachedFold(UChar32 c)
{
    thread_local std::unordered_map<UChar32, std::string> folds;
    auto found = folds.find(c);
    if (found == folds.end())
        found = folds.emplace(c, FoldCodePoint(c)).first;
    return found->second;
}

// The code point of the UTF-8 sequence at `at`, which moves past it. A byte that starts no
// valid sequence (a stray continuation, an overlong form, a surrogate) stands alone as U+FFFD.
UChar32 NextCodePoint(std::string_view text, std::size_t& at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    constexpr UChar32 kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (length == 0 || length > text.size() - at) {
        ++at;
        return 0xFFFD;
    }
    UChar32 c = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        c = (c << 6) | (next & 0x3F);
    }
    if (c < kSmallest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        ++at;
        return 0xFFFD;
    }
    at += length;
    return c;
}

// Appends the folded text to `out`, joining white space into single spaces and leaving none at
// either end of what it appends.
void AppendFolded(std::string& out, std::string_view text, VaultTextEncoding encoding)
{
    const std::size_t start = out.size();
    bool space = false;
    const auto put = [&](std::string_view piece) {
        if (piece.empty())
            return;
        if (piece == " ") {
            space = true;
            return;
        }
        if (space && out.size() > start)
            out += ' ';
        space = false;
        out.append(piece);
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            const char folded = kAsciiFolds[byte];
            if (folded == ' ') {
                space = true;
            } else {
                if (space && out.size() > start)
                    out += ' ';
                space = false;
                out += folded;
            }
            ++i;
            continue;
        }
        if (encoding == VaultTextEncoding::Cp1252) {
            put(CachedFold(static_cast<UChar32>(Cp1252ToCodePoint(byte))));
            ++i;
        } else {
            put(CachedFold(NextCodePoint(text, i)));
        }
    }
}

// Appends to a buffer that may hold secrets: when it must grow, the old buffer is overwritten
// before it is let go, so that no copy of a secret is left behind in freed memory.
void AppendKeepingSecrets(std::string& buffer, std::string_view piece)
{
    if (buffer.size() + piece.size() > buffer.capacity()) {
        std::string bigger;
        bigger.reserve(std::max(buffer.capacity() * 2, buffer.size() + piece.size()));
        bigger.append(buffer);
        SecureWipe(buffer);
        buffer = std::move(bigger);
    }
    buffer.append(piece);
}

// --- Reading a query. ---

struct Prefix {
    std::string_view name;
    SearchField field;
};

constexpr Prefix kPrefixes[] = {
    {"user", SearchField::UserName}, {"url", SearchField::WebSite},      {"notes", SearchField::Notes},
    {"cat", SearchField::Category},  {"desc", SearchField::Description},
};

bool IsQuerySpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads one word of the query at `at`: a quoted phrase (to its closing quote or the end) or
// the text up to the next white space.
std::string_view ReadWord(std::string_view query, std::size_t& at)
{
    if (at < query.size() && query[at] == '"') {
        const std::size_t close = query.find('"', at + 1);
        const std::size_t end = close == std::string_view::npos ? query.size() : close;
        const std::string_view phrase = query.substr(at + 1, end - at - 1);
        at = close == std::string_view::npos ? query.size() : close + 1;
        return phrase;
    }
    const std::size_t start = at;
    while (at < query.size() && !IsQuerySpace(query[at]))
        ++at;
    return query.substr(start, at - start);
}

// "expired" or "expired:N": the days of an is: term; nothing for anything else.
std::optional<int> ExpiredDays(std::string_view value)
{
    constexpr std::string_view kExpired = "expired";
    if (value.size() < kExpired.size() || !EqualsIgnoringCase(value.substr(0, kExpired.size()), kExpired))
        return std::nullopt;
    value.remove_prefix(kExpired.size());
    if (value.empty())
        return 0;
    if (value.front() != ':' || value.size() < 2)
        return std::nullopt;
    value.remove_prefix(1);
    int days = 0;
    const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), days);
    if (error != std::errc{} || stop != value.data() + value.size() || days < 0 || days > kMostDays)
        return std::nullopt;
    return days;
}

}  // namespace

std::string FoldForSearch(std::string_view text, VaultTextEncoding encoding)
{
    std::string folded;
    folded.reserve(text.size());
    AppendFolded(folded, text, encoding);
    return folded;
}

SearchQuery ParseSearchQuery(std::string_view query)
{
    SearchQuery parsed;
    std::size_t at = 0;
    while (at < query.size()) {
        if (IsQuerySpace(query[at])) {
            ++at;
            continue;
        }
        SearchTerm term;
        const std::size_t start = at;
        if (query[at] == '-') {
            ++at;
            // A "-" on its own is a word not yet typed.
            if (at == query.size() || IsQuerySpace(query[at]))
                continue;
            term.excluded = true;
        }
        // A known prefix, then its word; "is:" takes "expired" and "expired:N" only.
        std::size_t wordEnd = at;
        while (wordEnd < query.size() && !IsQuerySpace(query[wordEnd]) && query[wordEnd] != '"')
            ++wordEnd;
        const std::size_t colon = query.substr(0, wordEnd).find(':', at);
        bool prefixed = false;
        if (colon != std::string_view::npos) {
            const std::string_view name = query.substr(at, colon - at);
            for (const Prefix& prefix : kPrefixes) {
                if (EqualsIgnoringCase(name, prefix.name)) {
                    term.field = prefix.field;
                    at = colon + 1;
                    prefixed = true;
                    break;
                }
            }
            if (!prefixed && EqualsIgnoringCase(name, "is")) {
                std::size_t valueAt = colon + 1;
                if (const auto days = ExpiredDays(ReadWord(query, valueAt))) {
                    term.kind = SearchTerm::Kind::Expired;
                    term.withinDays = *days;
                    at = valueAt;
                    parsed.terms.push_back(std::move(term));
                    continue;
                }
            }
        }
        if (!prefixed)
            at = start + (term.excluded ? 1 : 0);
        // "user: bob" limits nothing: a prefix takes the word that follows it directly.
        term.text = FoldForSearch(ReadWord(query, at), VaultTextEncoding::Utf8);
        if (!term.text.empty())
            parsed.terms.push_back(std::move(term));
    }
    return parsed;
}

// --- The index. ---

VaultSearchIndex::VaultSearchIndex(std::span<const RecordTreeCategory> tree, const std::vector<std::string>& records,
                                   VaultTextEncoding encoding, bool withSecrets)
    : m_bHoldsSecrets(withSecrets)
{
    // The tags read from each entry, in the order of its field slots (the category's slot is
    // the category's own text); then the expiry and the kind.
    static constexpr std::array<std::string_view, 11> kTags = {
        Tag::Description, Tag::Header,   Tag::UserID,     Tag::URL,     Tag::Notes,      Tag::BankName,
        Tag::NameOnCard,  Tag::Password, Tag::CardNumber, Tag::Expires, Tag::CreditCard,
    };
    constexpr std::size_t kExpiresValue = 9;
    constexpr std::size_t kCreditCardValue = 10;
    // Which slots each kind of entry fills.
    constexpr std::array<bool, kFieldCount> kLogonSlots = {true, false, true, true, true, false, false, true, false};
    constexpr std::array<bool, kFieldCount> kCardSlots = {true, false, false, false, false, true, true, false, true};
    const auto isSecret = [](std::size_t slot) {
        return slot == static_cast<std::size_t>(SearchField::Password) ||
               slot == static_cast<std::size_t>(SearchField::CardNumber);
    };

    std::size_t entries = 0;
    std::size_t rawSize = 0;
    for (const RecordTreeCategory& category : tree) {
        entries += category.entries.size();
        for (const RecordTreeEntry& entry : category.entries)
            rawSize += entry.record < records.size() ? records[entry.record].size() : 0;
    }
    m_entries.reserve(entries);
    // Fields are a part of their records, and most of their text folds to as many bytes.
    m_text.reserve(rawSize / 2 + 64);

    std::array<std::string_view, kTags.size()> values;
    std::string folded;
    m_categories.reserve(tree.size());
    for (std::size_t c = 0; c < tree.size(); ++c) {
        m_categories.push_back(FoldForSearch(tree[c].name, encoding));
        for (std::size_t e = 0; e < tree[c].entries.size(); ++e) {
            const std::size_t record = tree[c].entries[e].record;
            if (record >= records.size())
                continue;
            FindTagValues(records[record], kTags, values);
            const bool card = IsFlagSet(values[kCreditCardValue]);
            const auto& slots = card ? kCardSlots : kLogonSlots;
            Entry entry{};
            entry.place = SearchHit{static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(e)};
            for (std::size_t slot = 0; slot < kFieldCount; ++slot) {
                entry.fieldStart[slot] = static_cast<std::uint32_t>(m_text.size());
                if (!slots[slot] || (isSecret(slot) && !withSecrets))
                    continue;
                folded.clear();
                AppendFolded(folded, values[slot], encoding);
                if (folded.empty())
                    continue;
                folded += kFieldEnd;
                AppendKeepingSecrets(m_text, folded);
            }
            entry.fieldStart[kFieldCount] = static_cast<std::uint32_t>(m_text.size());
            entry.expiresAt = ExpirySeconds(values[kExpiresValue]).value_or(kNever);
            m_entries.push_back(entry);
        }
    }
    SecureWipe(folded);
}

VaultSearchIndex::~VaultSearchIndex()
{
    Wipe();
}

VaultSearchIndex::VaultSearchIndex(VaultSearchIndex&& other) noexcept
    : m_entries(std::move(other.m_entries)), m_text(std::move(other.m_text)),
      m_categories(std::move(other.m_categories)), m_bHoldsSecrets(other.m_bHoldsSecrets)
{
    other.m_entries.clear();
    other.m_text.clear();
    other.m_categories.clear();
}

VaultSearchIndex& VaultSearchIndex::operator=(VaultSearchIndex&& other) noexcept
{
    if (this != &other) {
        Wipe();
        m_entries = std::move(other.m_entries);
        m_text = std::move(other.m_text);
        m_categories = std::move(other.m_categories);
        m_bHoldsSecrets = other.m_bHoldsSecrets;
        other.m_entries.clear();
        other.m_text.clear();
        other.m_categories.clear();
    }
    return *this;
}

void VaultSearchIndex::Wipe()
{
    SecureWipe(m_text);
    for (std::string& name : m_categories)
        SecureWipe(name);
    m_categories.clear();
    m_entries.clear();
}

bool VaultSearchIndex::Matches(const Entry& entry, const SearchTerm& term, std::span<const char> categoryHits,
                               long long nowSeconds) const
{
    if (term.kind == SearchTerm::Kind::Expired) {
        const long long within = static_cast<long long>(term.withinDays) * kSecondsPerDay;
        return entry.expiresAt != kNever && entry.expiresAt < nowSeconds + within;
    }
    if (term.field == SearchField::Category)
        return categoryHits[entry.place.category] != 0;
    std::size_t from = entry.fieldStart[0];
    std::size_t to = entry.fieldStart[kFieldCount];
    if (term.field) {
        const auto slot = static_cast<std::size_t>(*term.field);
        from = entry.fieldStart[slot];
        to = entry.fieldStart[slot + 1];
    } else if (categoryHits[entry.place.category] != 0) {
        return true;
    }
    if (to - from < term.text.size())
        return false;
    return std::string_view(m_text).substr(from, to - from).find(term.text) != std::string_view::npos;
}

std::vector<SearchHit> VaultSearchIndex::Find(const SearchQuery& query, long long nowSeconds) const
{
    // Which categories' names hold each word, worked out once per keystroke, not per entry.
    std::vector<std::vector<char>> categoryHits(query.terms.size());
    for (std::size_t t = 0; t < query.terms.size(); ++t) {
        const SearchTerm& term = query.terms[t];
        categoryHits[t].resize(m_categories.size(), 0);
        if (term.kind != SearchTerm::Kind::Text || (term.field && term.field != SearchField::Category))
            continue;
        for (std::size_t c = 0; c < m_categories.size(); ++c)
            categoryHits[t][c] = m_categories[c].find(term.text) != std::string::npos ? 1 : 0;
    }
    // The longest word first: it rules out the most entries at once.
    std::vector<std::size_t> order(query.terms.size());
    for (std::size_t t = 0; t < order.size(); ++t)
        order[t] = t;
    std::stable_sort(order.begin(), order.end(), [&query](std::size_t a, std::size_t b) {
        const SearchTerm& x = query.terms[a];
        const SearchTerm& y = query.terms[b];
        if (x.excluded != y.excluded)
            return !x.excluded;
        return x.text.size() > y.text.size();
    });

    std::vector<SearchHit> hits;
    for (const Entry& entry : m_entries) {
        bool matches = true;
        for (const std::size_t t : order) {
            const SearchTerm& term = query.terms[t];
            if (Matches(entry, term, categoryHits[t], nowSeconds) == term.excluded) {
                matches = false;
                break;
            }
        }
        if (matches)
            hits.push_back(entry.place);
    }
    return hits;
}

std::vector<RecordTreeCategory> MatchingTree(std::span<const RecordTreeCategory> tree, std::span<const SearchHit> hits)
{
    std::vector<RecordTreeCategory> shown;
    std::size_t shownCategory = std::numeric_limits<std::size_t>::max();
    for (const SearchHit& hit : hits) {
        if (hit.category >= tree.size() || hit.entry >= tree[hit.category].entries.size())
            continue;
        const RecordTreeCategory& category = tree[hit.category];
        if (hit.category != shownCategory) {
            shown.push_back(RecordTreeCategory{category.name, category.record, category.expired, {}});
            shownCategory = hit.category;
        }
        shown.back().entries.push_back(category.entries[hit.entry]);
    }
    return shown;
}
