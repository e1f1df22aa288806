/*
 * Reads and writes the vault's tag text with plain byte searches: a field is found by a search for
 * its tags that ignores case, and records are split at exact "</Entry>" ends. Record tag positions
 * are gathered in one pass and read through cursors that only move forward. Builders assemble
 * category, logon and credit card records, and whole documents, in buffers reserved at full size
 * before the first append. A saved document writes the version field first, then each record
 * wrapped in Entry tags, and collapses doubled wrappers afterwards.
 */
#include "core/VaultText.h"

#include "core/TagScan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// The six characters TrimWhiteSpace removes from both ends: space, tab, CR, LF, VT and FF.
constexpr std::string_view kLeadingWhiteSpace = " \t\r\n\v\f";

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// An empty or all-white-space text gives an empty view; otherwise the view runs from the first to
// the last character not in kLeadingWhiteSpace.
std::string_view TrimWhiteSpace(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(kLeadingWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(kLeadingWhiteSpace);
    return text.substr(first, last - first + 1);
}

std::string OpeningTag(std::string_view tag)
{
    std::string result;
    result.reserve(tag.size() + 2);
    result.append("<").append(tag).append(">");
    return result;
}

std::string ClosingTag(std::string_view tag)
{
    std::string result;
    result.reserve(tag.size() + 3);
    result.append("</").append(tag).append(">");
    return result;
}

void AppendField(std::string& out, std::string_view tag, std::string_view value)
{
    out.append("<").append(tag).append(">").append(value).append("</").append(tag).append(">");
}

}  // namespace

// Returns npos when `from` lies past the end or the needle cannot fit in what is left; an empty
// needle is found at `from` itself. Candidates are found by the needle's first byte, and then the
// rest is compared ignoring case.
std::size_t FindIgnoringCase(std::string_view text, std::string_view needle, std::size_t from)
{
    if (from > text.size() || needle.size() > text.size() - from)
        return std::string_view::npos;
    if (needle.empty())
        return from;
    // `last` is the final position where the whole needle still fits, so restMatches never reads
    // past the text.
    const std::size_t last = text.size() - needle.size();
    const char first = needle.front();
    const std::string_view rest = needle.substr(1);
    const auto restMatches = [&](std::size_t at) { return EqualsIgnoringCase(text.substr(at + 1, rest.size()), rest); };
    if (!IsAsciiLetter(first)) {
        // Tags begin with '<': let memchr skip to the candidates.
        for (std::size_t at = from; at <= last; ++at) {
            // Example: text "a<b>", needle "<b>", from 0: last is 1, memchr scans two bytes and
            // finds '<' at 1, and "b>" matches, so 1 is returned. After a failed candidate the
            // loop's ++at resumes the search one byte on.
            const void* hit = std::memchr(text.data() + at, first, last - at + 1);
            if (!hit)
                break;
            at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
            if (restMatches(at))
                return at;
        }
        return std::string_view::npos;
    }
    // A letter is compared folded so that both of its cases count as candidates; memchr would find
    // only one of them.
    const char foldedFirst = FoldAsciiCase(first);
    for (std::size_t at = from; at <= last; ++at) {
        if (FoldAsciiCase(text[at]) == foldedFirst && restMatches(at))
            return at;
    }
    return std::string_view::npos;
}

// The closing tag is searched only after the opening tag's value, so a closing tag earlier in the
// text is ignored. The result is a view into `text`.
std::string_view FindTagValue(std::string_view text, std::string_view tag)
{
    const std::string opening = OpeningTag(tag);
    const std::size_t open = FindIgnoringCase(text, opening);
    if (open == std::string_view::npos)
        return {};
    const std::size_t valueStart = open + opening.size();
    const std::size_t close = FindIgnoringCase(text, ClosingTag(tag), valueStart);
    if (close == std::string_view::npos)
        return {};
    return tagscan::TrimmedValue(text.substr(valueStart, close - valueStart));
}

std::string GetTagValue(std::string_view text, std::string_view tag)
{
    return std::string(FindTagValue(text, tag));
}

std::string SetTagValue(std::string_view text, std::string_view tag, std::string_view value)
{
    const std::string opening = OpeningTag(tag);
    const std::size_t open = FindIgnoringCase(text, opening);
    // With no opening tag the field is appended to the untouched text, and nothing is trimmed in
    // this case.
    if (open == std::string_view::npos) {
        std::string result(text);
        AppendField(result, tag, value);
        return result;
    }
    const std::size_t valueStart = open + opening.size();
    const std::string closing = ClosingTag(tag);
    std::size_t close = FindIgnoringCase(text, closing);
    // Example: "<Notes>abc" with value "x" has no closing tag, so the result is
    // "<Notes>x</Notes>abc".
    std::string result(text.substr(0, valueStart));
    result.append(value);
    if (close == std::string_view::npos) {
        // A field without its closing tag: close it after the new value and keep the rest
        // of the text, so that nothing after the tag is lost.
        result.append(closing);
        close = valueStart;
    }
    result.append(text.substr(close));
    return std::string(TrimWhiteSpace(result));
}

namespace {

// The positions of the tags that delimit records, found in one pass over the document: an
// exact "</Entry>" ends a record, "<entry>" and "</entry>" in any case enclose its text.
struct RecordTagPositions {
    // Starts of "</Entry>" in exact case; each is also in `closings`.
    std::vector<std::size_t> exactEnds;
    // Starts of "<entry>" in any case; PositionCursor reads all three lists and needs them
    // ascending.
    std::vector<std::size_t> openings;
    // Starts of "</entry>" in any case.
    std::vector<std::size_t> closings;

    explicit RecordTagPositions(std::string_view document)
    {
        static constexpr std::string_view kOpening = "<entry>";
        static constexpr std::string_view kClosing = "</entry>";
        static constexpr std::string_view kExactClosing = "</Entry>";
        // Each candidate is told apart by its second byte: '/' makes it a possible closing tag,
        // and anything else a possible opening tag. `rest` holds at most eight bytes, enough for
        // "</entry>".
        tagscan::ForEachRecordTagCandidate(document, [&](std::size_t pos) {
            const std::string_view rest = document.substr(pos, kClosing.size());
            if (rest[1] == '/') {
                if (EqualsIgnoringCase(rest, kClosing)) {
                    closings.push_back(pos);
                    if (rest == kExactClosing)
                        exactEnds.push_back(pos);
                }
            } else if (EqualsIgnoringCase(rest.substr(0, kOpening.size()), kOpening)) {
                openings.push_back(pos);
            }
            // Returning true goes on to the next candidate: every record tag of the document is
            // needed.
            return true;
        });
    }
};

// The first position at or after `from` in a sorted list, for `from` that only grows.
class PositionCursor {
public:
    explicit PositionCursor(const std::vector<std::size_t>& positions) : m_positions(positions) {}
    // Because `from` never decreases, the index never moves back, so all the calls together walk
    // the list at most once.
    std::size_t NextAt(std::size_t from)
    {
        while (m_index < m_positions.size() && m_positions[m_index] < from)
            ++m_index;
        return m_index < m_positions.size() ? m_positions[m_index] : std::string_view::npos;
    }

private:
    // A reference: the position list must outlive the cursor.
    const std::vector<std::size_t>& m_positions;
    std::size_t m_index = 0;
};

}  // namespace

// Each record is copied out of `document`, so the result stays valid after the document is gone.
std::vector<std::string> SplitRecords(std::string_view document)
{
    std::vector<std::string> records;
    ForEachRecord(document, [&records](std::string_view record, std::size_t) { records.emplace_back(record); });
    return records;
}

void ForEachRecord(std::string_view document,
                   const std::function<void(std::string_view record, std::size_t doneBefore)>& onRecord)
{
    // The same sizes serve tags in any case, since "<entry>" and "</entry>" have these lengths
    // too.
    static constexpr std::size_t kOpeningSize = 7;  // "<Entry>"
    static constexpr std::size_t kClosingSize = 8;  // "</Entry>"
    const RecordTagPositions tags(document);
    PositionCursor nextEnd(tags.exactEnds);
    PositionCursor nextOpening(tags.openings);
    PositionCursor nextClosing(tags.closings);

    // The start of the text not yet consumed by an earlier record.
    std::size_t remaining = 0;
    // Example: "<Entry>a</Entry><Entry>b</Entry>" has exact ends at 8 and 24 and openings at 0 and
    // 16. The first pass reads value start 7, closing 8, record "a", and remaining becomes 16. The
    // second reads "b", and remaining becomes 32, past every end, so the loop stops.
    for (std::size_t end = nextEnd.NextAt(remaining); end != std::string_view::npos; end = nextEnd.NextAt(remaining)) {
        // The record is the Entry value of the remaining text, which may lie beyond this
        // "</Entry>" when the tags are odd; a record whose tags are missing is empty.
        std::string_view record;
        const std::size_t open = nextOpening.NextAt(remaining);
        if (open != std::string_view::npos) {
            const std::size_t valueStart = open + kOpeningSize;
            // Closings are searched from valueStart, as GetTagValue does, so a closing tag before
            // the opening one is skipped. valueStart only grows, which the cursor needs.
            const std::size_t close = nextClosing.NextAt(valueStart);
            if (close != std::string_view::npos)
                record = tagscan::TrimmedValue(document.substr(valueStart, close - valueStart));
        }
        // Moving past this "</Entry>" even when the record came out empty keeps one record per
        // exact end and makes the loop always advance.
        remaining = end + kClosingSize;
        // Later records start at or after `remaining`; the tag positions are already known.
        onRecord(record, remaining);
    }
}

void FindTagValues(std::string_view text, std::span<const std::string_view> tags, std::span<std::string_view> values)
{
    constexpr std::size_t kNone = std::string_view::npos;
    struct Field {
        std::size_t valueStart;  // after the first opening tag
        std::size_t close;       // the first closing tag after it
        int first;               // the name's folded first letter, -1 for an empty name
    };
    // Readers ask for a handful of tags per record: keep them off the heap.
    std::array<Field, 8> few;
    std::vector<Field> many(tags.size() > few.size() ? tags.size() : 0);
    const std::span<Field> fields = many.empty() ? std::span<Field>(few.data(), tags.size()) : std::span<Field>(many);
    // The folded first letters of the tags, a bit each: most tags in a record start with none of them.
    std::array<std::uint64_t, 4> startsTag{};
    bool anyEmptyTag = false;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        int first = -1;
        if (tags[i].empty()) {
            anyEmptyTag = true;
        } else {
            first = static_cast<unsigned char>(FoldAsciiCase(tags[i].front()));
            startsTag[static_cast<std::size_t>(first) / 64] |= std::uint64_t{1} << (first % 64);
        }
        fields[i] = Field{kNone, kNone, first};
    }

    const char* const begin = text.data();
    const char* const end = begin + text.size();
    // With no tags there is nothing to find and nothing to write.
    std::size_t open = tags.size();  // fields whose closing tag is still to be found
    if (open == 0)
        return;
    tagscan::ForEachTagStart(text, [&](std::size_t pos) {
        const char* const at = begin + pos;
        const bool closing = at + 1 < end && at[1] == '/';
        const char* name = at + (closing ? 2 : 1);
        // -2 marks a '<' or "</" at the very end of the text, with no name byte after it; such a
        // start can only match an empty tag name.
        const int letter = name == end ? -2 : static_cast<unsigned char>(FoldAsciiCase(*name));
        // Unless some tag name is empty, a tag start whose folded first name byte begins none of
        // the tags is passed over without looking at the tags.
        if (!anyEmptyTag &&
            (letter < 0 || ((startsTag[static_cast<std::size_t>(letter) / 64] >> (letter % 64)) & 1) == 0))
            return true;
        const auto room = static_cast<std::size_t>(end - name);
        for (std::size_t i = 0; i < tags.size(); ++i) {
            Field& field = fields[i];
            // The tag's name, then '>' (a name holds no '>', so that is the first one).
            const std::size_t length = tags[i].size();
            // The name and its '>' need length + 1 bytes, so the room check keeps name[length]
            // inside the text before it is read.
            if (field.close != kNone || (field.first >= 0 && field.first != letter) || room <= length ||
                name[length] != '>' || !EqualsIgnoringCase(std::string_view(name, length), tags[i]))
                continue;
            // Only the first opening counts. A closing counts only after that opening and at or
            // past its value start, the same rule as FindTagValue. For example, "<A></A>" has
            // value start 3 and closing 3, which gives an empty value.
            if (!closing && field.valueStart == kNone) {
                field.valueStart = static_cast<std::size_t>(name + length + 1 - begin);
            } else if (closing && field.valueStart != kNone && pos >= field.valueStart) {
                field.close = pos;
                --open;
            }
        }
        // Once every field is closed the callback returns false, and the scan stops early.
        return open > 0;
    });
    // A field whose opening or closing tag was not found gives an empty view.
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const Field& field = fields[i];
        values[i] = field.close == kNone
                        ? std::string_view()
                        : tagscan::TrimmedValue(text.substr(field.valueStart, field.close - field.valueStart));
    }
}

bool IsVaultText(std::string_view text)
{
    return !FindTagValue(text, Tag::Version).empty();
}

bool IsFlagSet(std::string_view value)
{
    return value == kFlagTrue;
}

bool IsEntryRecord(std::string_view record)
{
    return !FindTagValue(record, Tag::Description).empty();
}

bool IsCreditCardRecord(std::string_view record)
{
    return IsEntryRecord(record) && IsFlagSet(FindTagValue(record, Tag::CreditCard));
}

// Example: with the default categories the text is "<Version>1.1<Entry><Header>Email
// accounts</Header></Entry>...</Version>", with the category records inside the Version value.
std::string MakeNewVaultText(bool withDefaultCategories)
{
    std::string text = "<Version>";
    text.append(kVaultVersion);
    if (withDefaultCategories) {
        for (std::string_view name : kDefaultCategories)
            text.append(MakeCategoryRecord(name));
    }
    text.append("</Version>");
    return text;
}

// A category record without the Entry wrapper: SplitRecords leaves records in this form, and
// MakeSavedDocument adds the wrapper.
std::string MakeCategoryRecordInMemory(std::string_view name)
{
    std::string record;
    AppendField(record, Tag::Header, name);
    return record;
}

std::string MakeCategoryRecord(std::string_view name)
{
    std::string record = "<Entry>";
    AppendField(record, Tag::Header, name);
    record.append("</Entry>");
    return record;
}

std::string MakeLogonRecord(const LogonFields& fields)
{
    // Room for every field at once: a record that grew by steps would leave copies of its
    // secrets behind in the freed buffers.
    std::string record;
    // The fixed markup of a logon record (the tags, the FALSE flag and the Entry wrapper) comes to
    // 234 bytes. The 256 extra bytes therefore let a single allocation hold the whole record.
    record.reserve(256 + fields.header.size() + fields.description.size() + fields.userId.size() +
                   fields.password.size() + fields.url.size() + fields.notes.size() + fields.expires.size() +
                   fields.lockDownBrowser.size() + fields.passwordOld.size());
    record.append("<Entry>");
    AppendField(record, Tag::Header, fields.header);
    AppendField(record, Tag::Description, fields.description);
    AppendField(record, Tag::CreditCard, kFlagFalse);
    AppendField(record, Tag::UserID, fields.userId);
    AppendField(record, Tag::Password, fields.password);
    AppendField(record, Tag::URL, fields.url);
    AppendField(record, Tag::Notes, fields.notes);
    AppendField(record, Tag::Expires, fields.expires);
    AppendField(record, Tag::LockDownBrowser, fields.lockDownBrowser);
    AppendField(record, Tag::PasswordOld, fields.passwordOld);
    record.append("</Entry>");
    return record;
}

std::string MakeCreditCardRecord(const CreditCardFields& fields)
{
    // The card editor has always put these runs of six tabs and a blank between field groups.
    static constexpr std::string_view kGroupSeparator = "\t\t\t\t\t\t ";
    std::string record;
    // The card record's fixed markup (tags, TRUE flag, three group separators and wrapper) comes
    // to 561 bytes, within the 640 reserved here.
    std::size_t size = 640;
    for (const std::string* field :
         {&fields.header, &fields.description, &fields.cardType, &fields.cardNumber, &fields.nameOnCard,
          &fields.expireDate, &fields.ccvNumber, &fields.bankName, &fields.billingName, &fields.billingCompany,
          &fields.billingAddress1, &fields.billingAddress2, &fields.billingCity, &fields.billingState,
          &fields.billingPostcode, &fields.billingCountry, &fields.billingEmail, &fields.billingPhone})
        size += field->size();
    record.reserve(size);
    record.append("<Entry>");
    AppendField(record, Tag::Header, fields.header);
    AppendField(record, Tag::Description, fields.description);
    AppendField(record, Tag::CreditCard, kFlagTrue);
    AppendField(record, Tag::CardType, fields.cardType);
    AppendField(record, Tag::CardNumber, fields.cardNumber);
    AppendField(record, Tag::NameOnCard, fields.nameOnCard);
    AppendField(record, Tag::Expiredate, fields.expireDate);
    AppendField(record, Tag::CCVNumber, fields.ccvNumber);
    AppendField(record, Tag::BankName, fields.bankName);
    AppendField(record, Tag::BillingName, fields.billingName);
    record.append(kGroupSeparator);
    AppendField(record, Tag::BillingCompany, fields.billingCompany);
    AppendField(record, Tag::BillingAddress1, fields.billingAddress1);
    AppendField(record, Tag::BillingAddress2, fields.billingAddress2);
    record.append(kGroupSeparator);
    AppendField(record, Tag::BillingCity, fields.billingCity);
    AppendField(record, Tag::BillingState, fields.billingState);
    AppendField(record, Tag::BillingPostcode, fields.billingPostcode);
    AppendField(record, Tag::BillingCountry, fields.billingCountry);
    record.append(kGroupSeparator);
    AppendField(record, Tag::BillingEmail, fields.billingEmail);
    AppendField(record, Tag::BillingPhone, fields.billingPhone);
    record.append("</Entry>");
    return record;
}

namespace {

// Records that carry ids ("<Id>" first) are of the UTF-8 revision.
template <typename Records>
std::string_view SavedDocumentVersion(const Records& records)
{
    // An empty list has no record carrying an id and gives kVaultVersion.
    for (const auto& record : records) {
        if (RecordCarriesId(record))
            return "1.2";
    }
    return kVaultVersion;
}

template <typename Records>
std::string SavedDocumentOf(const Records& records)
{
    // Each record adds 15 bytes for "<Entry>" and "</Entry>". The 32 covers the version field,
    // since "<Version>1.2</Version>" is 22 bytes.
    std::size_t size = 32;
    for (const auto& record : records)
        size += record.size() + 15;
    std::string document;
    document.reserve(size);
    // The version field is closed before the records. Here the records therefore follow it, rather
    // than sitting inside its value as in MakeNewVaultText.
    AppendField(document, Tag::Version, SavedDocumentVersion(records));
    for (const auto& record : records)
        document.append("<Entry>").append(record).append("</Entry>");
    // A record that already starts with "<Entry>" and ends with "</Entry>" has its wrapper doubled
    // by the loop above; UndoDoubledEntryTags collapses it.
    return UndoDoubledEntryTags(std::move(document));
}

}  // namespace

std::string MakeSavedDocument(const std::vector<std::string>& records)
{
    return SavedDocumentOf(records);
}

std::string MakeSavedDocument(std::span<const std::string_view> records)
{
    return SavedDocumentOf(records);
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    // Matches do not overlap. Example: ReplaceAll("aaa", "aa", "a") finds "aa" at 0, appends "a"
    // and resumes at 2. It finds nothing more, appends the last "a", and gives "aa".
    for (std::size_t hit = text.find(from); hit != std::string_view::npos; hit = text.find(from, start)) {
        result.append(text.substr(start, hit - start)).append(to);
        start = hit + from.size();
    }
    result.append(text.substr(start));
    return result;
}

std::string UndoDoubledEntryTags(std::string document)
{
    // Without a doubled opening the document is returned as it is, with no copying pass.
    if (document.find("<Entry><Entry>") == std::string::npos)
        return document;
    document = ReplaceAll(document, "<Entry><Entry>", "<Entry>");
    return ReplaceAll(document, "</Entry></Entry>", "</Entry>");
}

std::string_view FindVaultMarkup(std::string_view value)
{
    static constexpr std::string_view kDocumentTags[] = {Tag::Version, Tag::Entry, Tag::OriginalPath, "Id", "Changed",
                                                         "Earlier",    "Deleted",  "PasswordChanged"};
    // Each '<' is tried in turn: an optional '/' is skipped, and the name runs to the next '>'.
    // Example: in "a</notes>b" the name "notes" matches Notes, so "</notes>" is returned.
    for (std::size_t open = value.find('<'); open != std::string_view::npos; open = value.find('<', open + 1)) {
        const std::size_t nameStart = open + 1 + (value.substr(open + 1, 1) == "/" ? 1 : 0);
        const std::size_t close = value.find('>', nameStart);
        // When no '>' follows this '<', none follows any later '<' either, so the search ends
        // here.
        if (close == std::string_view::npos)
            break;
        const std::string_view name = value.substr(nameStart, close - nameStart);
        const auto isName = [name](std::string_view tag) { return EqualsIgnoringCase(tag, name); };
        if (std::any_of(std::begin(kDocumentTags), std::end(kDocumentTags), isName) ||
            std::any_of(kEntryFieldTags.begin(), kEntryFieldTags.end(), isName))
            return value.substr(open, close + 1 - open);
    }
    return {};
}

bool RecordCarriesId(std::string_view record)
{
    std::size_t at = 0;
    // Leading white space is a space or any byte from tab to CR. When fewer than four bytes
    // remain, the shorter substring cannot equal "<Id>".
    while (at < record.size() && (record[at] == ' ' || (record[at] >= '\t' && record[at] <= '\r')))
        ++at;
    return EqualsIgnoringCase(record.substr(at, 4), "<Id>");
}
