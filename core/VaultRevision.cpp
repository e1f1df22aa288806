#include "core/VaultRevision.h"

#include "core/AsciiCase.h"
#include "core/Cp1252.h"
#include "core/IdIndex.h"
#include "core/SecureWipe.h"
#include "core/UnicodeText.h"
#include "core/VaultKey.h"
#include "core/VaultText.h"
#include "core/VaultTextEncoding.h"

#include <sodium.h>
#include <xxhash.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <deque>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kIdBytes = 16;
constexpr std::string_view kTimeExample = "2026-12-17T23:43:05.123Z";

bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

void AppendField(std::string& out, std::string_view tag, std::string_view value)
{
    out.append("<").append(tag).append(">").append(value).append("</").append(tag).append(">");
}

// The identity field starting at `pos` ("<Id>...</Id>" in any case of its letters): the tag it
// is, its value and where the record goes on; false when no identity field starts there.
bool ReadIdentityField(std::string_view record, std::size_t& pos, std::string_view& tag, std::string_view& value)
{
    static constexpr std::array<std::string_view, 5> kTags = {Tag::Id, Tag::Changed, Tag::Earlier, Tag::Deleted,
                                                              Tag::PasswordChanged};
    if (pos >= record.size() || record[pos] != '<')
        return false;
    for (const std::string_view candidate : kTags) {
        const std::size_t nameEnd = pos + 1 + candidate.size();
        if (nameEnd >= record.size() || record[nameEnd] != '>' ||
            !EqualsIgnoringCase(record.substr(pos + 1, candidate.size()), candidate))
            continue;
        const std::size_t valueStart = nameEnd + 1;
        std::string closing = "</";
        closing.append(candidate).append(">");
        const std::size_t close = FindIgnoringCase(record, closing, valueStart);
        if (close == std::string_view::npos)
            return false;
        tag = candidate;
        value = record.substr(valueStart, close - valueStart);
        while (!value.empty() && IsSpace(value.front()))
            value.remove_prefix(1);
        while (!value.empty() && IsSpace(value.back()))
            value.remove_suffix(1);
        pos = close + closing.size();
        return true;
    }
    return false;
}

using Digest = XXH128_hash_t;

Digest DigestOf(std::string_view bytes)
{
    return XXH3_128bits(bytes.data(), bytes.size());
}

bool SameDigest(const Digest& a, const Digest& b)
{
    return a.low64 == b.low64 && a.high64 == b.high64;
}

// A record's text in the UTF-8 revision: converted from Windows-1252 when the text it came from
// is of the first revision, put in NFC (and mended where it holds bytes that are not UTF-8).
std::string Utf8RecordText(std::string_view record, bool textIsUtf8)
{
    return textIsUtf8 ? ToNfc(record) : ToNfc(Cp1252ToUtf8(record));
}

std::string HexOf(const unsigned char* bytes, std::size_t size)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * size);
    for (std::size_t i = 0; i < size; ++i) {
        hex.push_back(kHex[bytes[i] >> 4]);
        hex.push_back(kHex[bytes[i] & 15]);
    }
    return hex;
}

// The id a record of the first revision gets when its text is converted: a BLAKE2b digest of
// its folded category and description and how many records before it had both the same.
std::string ConvertedRecordId(std::string_view record, std::map<std::string, int>& occurrences)
{
    std::string key = "karvola-converted-record\n";
    key.append(FoldUnicodeCase(FindTagValue(record, Tag::Header)))
        .append("\n")
        .append(FoldUnicodeCase(FindTagValue(record, Tag::Description)));
    const int occurrence = occurrences[key]++;
    key.append("\n").append(std::to_string(occurrence));
    std::array<unsigned char, kIdBytes> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                       nullptr, 0);
    SecureWipe(key);
    return HexOf(digest.data(), digest.size());
}

}  // namespace

std::string DerivedRecordId(std::string_view seed)
{
    std::array<unsigned char, kIdBytes> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(seed.data()), seed.size(),
                       nullptr, 0);
    return HexOf(digest.data(), digest.size());
}

std::string NewRecordId()
{
    std::array<unsigned char, kIdBytes> bytes{};
    if (!SodiumReady())
        std::abort();  // no secure random source: ids must never repeat
    randombytes_buf(bytes.data(), bytes.size());
    return HexOf(bytes.data(), bytes.size());
}

std::string FormatChangeTime(Clock::TimePoint moment)
{
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
    long long seconds = sinceEpoch / 1000;
    long long millis = sinceEpoch % 1000;
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[96] = {};
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
    return text;
}

std::optional<Clock::TimePoint> ParseChangeTime(std::string_view text)
{
    if (text.size() != kTimeExample.size())
        return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        const char expected = kTimeExample[i];
        if ((expected >= '0' && expected <= '9') != digit || (!digit && text[i] != expected))
            return std::nullopt;
    }
    const auto number = [text](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    std::tm utc{};
    utc.tm_year = number(0, 4) - 1900;
    utc.tm_mon = number(5, 2) - 1;
    utc.tm_mday = number(8, 2);
    utc.tm_hour = number(11, 2);
    utc.tm_min = number(14, 2);
    utc.tm_sec = number(17, 2);
    if (utc.tm_mon > 11 || utc.tm_mday < 1 || utc.tm_mday > 31 || utc.tm_hour > 23 || utc.tm_min > 59 ||
        utc.tm_sec > 60)
        return std::nullopt;
    const std::time_t seconds = timegm(&utc);
    return Clock::TimePoint(std::chrono::seconds(seconds)) + std::chrono::milliseconds(number(20, 3));
}

RecordIdentity ReadRecordIdentity(std::string_view record)
{
    RecordIdentity identity;
    std::size_t pos = 0;
    while (pos < record.size() && IsSpace(record[pos]))
        ++pos;
    std::string_view tag;
    std::string_view value;
    while (ReadIdentityField(record, pos, tag, value)) {
        if (tag == Tag::Id)
            identity.id = value;
        else if (tag == Tag::Changed)
            identity.changed = value;
        else if (tag == Tag::Earlier)
            identity.earlier = value;
        else if (tag == Tag::Deleted)
            identity.deleted = value;
        else
            identity.passwordChanged = value;
    }
    identity.body = record.substr(pos);
    return identity;
}

std::string_view RecordIdOf(std::string_view record)
{
    return ReadRecordIdentity(record).id;
}

namespace {

void AppendIdentifiedRecord(std::string& out, std::string_view id, std::string_view changed, std::string_view body,
                            std::string_view earlier)
{
    AppendField(out, Tag::Id, id);
    AppendField(out, Tag::Changed, changed);
    if (!earlier.empty())
        AppendField(out, Tag::Earlier, earlier);
    out.append(body);
}

}  // namespace

std::string MakeIdentifiedRecord(std::string_view id, std::string_view changed, std::string_view body,
                                 std::string_view earlier)
{
    std::string record;
    record.reserve(id.size() + changed.size() + earlier.size() + body.size() + 48);
    AppendIdentifiedRecord(record, id, changed, body, earlier);
    return record;
}

bool EarlierHolds(std::string_view earlier, std::string_view time)
{
    if (time.empty())
        return false;
    for (std::size_t at = 0; at < earlier.size();) {
        const std::size_t end = std::min(earlier.find(' ', at), earlier.size());
        if (earlier.substr(at, end - at) == time)
            return true;
        at = end + 1;
    }
    return false;
}

namespace {

// The Earlier value of a record edited from a version changed at `changed` with `earlier`.
std::string EarlierAfterEdit(std::string_view changed, std::string_view earlier)
{
    std::string times(changed);
    std::size_t kept = 1;
    for (std::size_t at = 0; at < earlier.size() && kept < kEarlierTimesKept; ++kept) {
        const std::size_t end = std::min(earlier.find(' ', at), earlier.size());
        times.append(" ").append(earlier.substr(at, end - at));
        at = end + 1;
    }
    return times;
}

}  // namespace

std::string MakeDeletionRecord(std::string_view id, std::string_view deleted)
{
    std::string record;
    AppendField(record, Tag::Id, id);
    AppendField(record, Tag::Deleted, deleted);
    return record;
}

std::string MakeVaultRecord(std::string_view passwordChanged)
{
    std::string record;
    AppendField(record, Tag::PasswordChanged, passwordChanged);
    return record;
}

std::string_view PasswordChangedOf(std::string_view text)
{
    std::string_view found;
    ForEachRecord(text, [&found](std::string_view record, std::size_t) {
        const RecordIdentity identity = ReadRecordIdentity(record);
        if (identity.passwordChanged > found)
            found = identity.passwordChanged;
    });
    return found;
}

std::string MarkPasswordChanged(std::string_view text, Clock::TimePoint moment)
{
    // The stamp keeps the newest vault record: a fresh one appended wins over the old.
    std::string marked(text);
    marked.append("<Entry>").append(MakeVaultRecord(FormatChangeTime(moment))).append("</Entry>");
    std::string stamped = StampRevision(text, marked, moment);
    SecureWipe(marked);
    return stamped;
}

std::string CarryIdentity(std::string_view original, std::string_view edited)
{
    static constexpr std::string_view kClosing = "</Entry>";
    if (original.substr(0, 7) == "<Entry>")
        original.remove_prefix(7);
    if (original.size() >= kClosing.size() && original.substr(original.size() - kClosing.size()) == kClosing)
        original.remove_suffix(kClosing.size());
    const RecordIdentity from = ReadRecordIdentity(original);
    if (from.id.empty() || !RecordIdOf(edited).empty())
        return std::string(edited);
    // Editors hand whole entry texts ("<Entry>...</Entry>") or bare records.
    static constexpr std::string_view kOpening = "<Entry>";
    if (edited.substr(0, kOpening.size()) == kOpening) {
        if (!RecordIdOf(edited.substr(kOpening.size())).empty())
            return std::string(edited);
        std::string carried(kOpening);
        carried.append(MakeIdentifiedRecord(from.id, from.changed, edited.substr(kOpening.size()), from.earlier));
        return carried;
    }
    return MakeIdentifiedRecord(from.id, from.changed, edited, from.earlier);
}

std::string StampRevision(std::string_view before, std::string_view after, Clock::TimePoint now)
{
    const std::string nowText = FormatChangeTime(now);
    const std::string oldest = FormatChangeTime(now - kDeletionRecordLifetime);
    const bool beforeUtf8 = VaultTextEncodingOf(before) == VaultTextEncoding::Utf8;
    // A writer that worked on a UTF-8 text wrote UTF-8, whatever Version its record list put first.
    const bool afterUtf8 = beforeUtf8 || VaultTextEncodingOf(after) == VaultTextEncoding::Utf8;

    struct Known {
        std::string_view id;
        Digest body;
        std::string_view changed;
        std::string_view earlier;
        bool written = false;  // by this save, under its id
    };
    std::vector<Known> knownBefore;
    IdIndex knownIds(before.size() / 256);  // about a record's size: few regrowths
    std::vector<std::pair<std::string_view, std::string_view>> deletedBefore;
    std::set<std::pair<std::uint64_t, std::uint64_t>> unchangedBefore;  // first-revision records, by digest
    std::string_view passwordChanged;
    ForEachRecord(before, [&](std::string_view record, std::size_t) {
        const RecordIdentity identity = ReadRecordIdentity(record);
        if (identity.IsVaultRecord()) {
            passwordChanged = std::max(passwordChanged, identity.passwordChanged);
        } else if (identity.IsDeletion()) {
            deletedBefore.emplace_back(identity.id, identity.deleted);
        } else if (!identity.id.empty()) {
            if (knownIds.Insert(identity.id, static_cast<std::uint32_t>(knownBefore.size())))
                knownBefore.push_back(Known{identity.id, DigestOf(identity.body), identity.changed, identity.earlier});
        } else if (!beforeUtf8) {
            const Digest digest = DigestOf(identity.body);
            unchangedBefore.emplace(digest.low64, digest.high64);
        }
    });
    std::map<std::string, int> converted;  // occurrences of each category and description met

    std::string stamped;
    stamped.reserve(after.size() + after.size() / 8 + 64);
    stamped.append("<Version>").append(kVaultVersionUtf8).append("</Version>");
    std::string records;
    records.reserve(after.size() + after.size() / 8);
    // The ids written that `before` did not hold (those it held are marked written): views
    // into `after`, or into newIds for the ids this save gives.
    IdIndex writtenNew(16);
    std::deque<std::string> newIds;
    std::unordered_map<std::string, std::string> deletions;
    std::string afterPasswordChanged;
    std::string converting;  // a record's text where it is not UTF-8 in NFC as it stands
    std::string earlierAfterEdit;
    ForEachRecord(after, [&](std::string_view record, std::size_t) {
        const RecordIdentity identity = ReadRecordIdentity(record);
        if (identity.IsVaultRecord()) {
            afterPasswordChanged = std::max(afterPasswordChanged, std::string(identity.passwordChanged));
            return;
        }
        if (identity.IsDeletion()) {
            std::string& at = deletions[std::string(identity.id)];
            at = std::max(at, std::string(identity.deleted));
            return;
        }
        // Most records of a UTF-8 text are in NFC already: they are used as they stand.
        std::string_view body = identity.body;
        if (!afterUtf8 || !IsValidUtf8(body) || !IsNfc(body)) {
            SecureWipe(converting);
            converting = Utf8RecordText(identity.body, afterUtf8);
            body = converting;
        }
        if (body.empty()) {
            return;  // "<Entry></Entry>": nothing to keep
        }
        std::string_view id = identity.id;
        std::string_view changed = identity.changed;
        std::string_view earlier = identity.earlier;
        if (id.empty() && !afterUtf8) {
            // Converting a text of the first revision: the same text converted on two devices
            // gets the same ids, and a record this save did not change keeps the earliest time.
            id = newIds.emplace_back(ConvertedRecordId(body, converted));
            const Digest digest = DigestOf(identity.body);
            changed = unchangedBefore.count(std::make_pair(digest.low64, digest.high64)) ? kConvertedTime
                                                                                         : std::string_view(nowText);
        }
        // A second record of one id gets an id of its own.
        std::uint32_t at = IdIndex::kNone;
        bool taken = false;
        if (!id.empty()) {
            at = knownIds.Find(id);
            if (at != IdIndex::kNone)
                taken = std::exchange(knownBefore[at].written, true);
            else
                taken = !writtenNew.Insert(id, 0);
        }
        if (id.empty() || taken) {
            id = newIds.emplace_back(NewRecordId());
            writtenNew.Insert(id, 0);
            changed = nowText;
            earlier = {};
        } else if (at != IdIndex::kNone && id == identity.id) {
            // A writer that set a time of its own (a merge) keeps it; an editor keeps the old one.
            const Known& known = knownBefore[at];
            if (changed.empty())
                changed = known.changed;
            if (changed == known.changed && !SameDigest(known.body, DigestOf(body))) {
                earlierAfterEdit = EarlierAfterEdit(known.changed, known.earlier);
                earlier = earlierAfterEdit;
                changed = nowText;
            }
        }
        if (changed.empty())
            changed = nowText;
        records.append("<Entry>");
        AppendIdentifiedRecord(records, id, changed, body, earlier);
        records.append("</Entry>");
    });
    SecureWipe(converting);

    // What `before` held and `after` dropped was deleted by this writer.
    const auto written = [&](std::string_view id) {
        const std::uint32_t at = knownIds.Find(id);
        return at != IdIndex::kNone ? knownBefore[at].written : writtenNew.Contains(id);
    };
    for (const Known& known : knownBefore) {
        if (!known.written) {
            const std::string key(known.id);
            if (!deletions.count(key))
                deletions.emplace(key, nowText);
        }
    }
    for (const auto& [id, deleted] : deletedBefore) {
        std::string& at = deletions[std::string(id)];
        at = std::max(at, std::string(deleted));
    }
    if (afterPasswordChanged.empty())
        afterPasswordChanged = std::string(passwordChanged);
    if (!afterPasswordChanged.empty())
        stamped.append("<Entry>").append(MakeVaultRecord(afterPasswordChanged)).append("</Entry>");
    stamped.append(records);
    SecureWipe(records);
    // Deletion records in a stable order, so that saving the same vault twice writes the same text.
    std::vector<std::pair<std::string, std::string>> kept;
    for (auto& [id, deleted] : deletions) {
        if (!written(id) && deleted >= oldest)
            kept.emplace_back(id, deleted);
    }
    std::sort(kept.begin(), kept.end());
    for (const auto& [id, deleted] : kept)
        stamped.append("<Entry>").append(MakeDeletionRecord(id, deleted)).append("</Entry>");
    // A backup names the vault it was made from after its last record.
    const std::size_t lastEnd = after.rfind("</Entry>");
    const std::string_view tail = lastEnd == std::string_view::npos ? after : after.substr(lastEnd);
    if (FindIgnoringCase(tail, "<OriginalPath>") != std::string_view::npos)
        AppendField(stamped, Tag::OriginalPath, FindTagValue(tail, Tag::OriginalPath));
    return stamped;
}

std::string ConvertVaultTextToUtf8Revision(std::string_view text)
{
    if (VaultTextEncodingOf(text) == VaultTextEncoding::Utf8)
        return std::string(text);
    // Nothing changed: every record keeps the conversion's earliest time.
    return StampRevision(text, text, Clock::Now());
}
