#pragma once

#include "core/Clock.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// Identity in the UTF-8 revision of the vault text (Version "1.2", docs/vault-format.md):
//
//   <Version>1.2</Version>
//   <Entry><PasswordChanged>2026-12-17T23:43:05.123Z</PasswordChanged></Entry>
//   <Entry><Id>9f0c...32 hex</Id><Changed>2026-12-17T23:43:05.123Z</Changed><Header>...</Entry>
//   <Entry><Id>5d2a...</Id><Deleted>2026-12-18T08:00:00.000Z</Deleted></Entry>
//
// Every category and entry record starts with its Id (32 lower-case hex digits, 128 random
// bits) and its Changed time (UTC, ISO 8601 with milliseconds); a record edited since it came
// into being also names, in Earlier, the Changed times of the versions it was edited from
// (newest first, blank-separated, at most kEarlierTimesKept), so that a merge can tell a version
// the other side merely edited further from one both sides changed. A deleted record leaves a
// deletion record: its Id and the time of the deletion, nothing else. The vault record holds
// the time the vault password was last changed. Neither has a Header or a Description, so
// every reader of records (RecordList, the CSV export, printing, karvola-cli) skips them.
// Identity fields are read at the start of a record only, in that order.

namespace Tag {
inline constexpr std::string_view Id = "Id";
inline constexpr std::string_view Changed = "Changed";
inline constexpr std::string_view Earlier = "Earlier";
inline constexpr std::string_view Deleted = "Deleted";
inline constexpr std::string_view PasswordChanged = "PasswordChanged";
}  // namespace Tag

// Deletion records older than this go at the next save: a device that was away for a year
// still learns of every deletion made meanwhile.
inline constexpr std::chrono::hours kDeletionRecordLifetime{400 * 24};
// How many earlier change times a record keeps.
inline constexpr std::size_t kEarlierTimesKept = 8;

// A new record id: 32 lower-case hex digits from the system's secure random source.
std::string NewRecordId();
// An id made from `seed` (a BLAKE2b digest, 32 hex digits): the same seed gives the same id.
std::string DerivedRecordId(std::string_view seed);
// The change time of records converted from the first revision and unchanged since: earlier
// than any real change, so that any change made on another device wins over it.
inline constexpr std::string_view kConvertedTime = "1970-01-01T00:00:00.000Z";
// A time as the revision writes it: "2026-12-17T23:43:05.123Z" (UTC, milliseconds).
std::string FormatChangeTime(Clock::TimePoint moment);
// The time a FormatChangeTime text names; nothing for any other text.
std::optional<Clock::TimePoint> ParseChangeTime(std::string_view text);

// The identity fields at the start of a record (views into it; empty when absent) and the
// rest of the record after them.
struct RecordIdentity {
    std::string_view id;
    std::string_view changed;
    std::string_view earlier;
    std::string_view deleted;
    std::string_view passwordChanged;
    std::string_view body;  // the record without its leading identity fields

    bool IsDeletion() const { return !deleted.empty(); }
    bool IsVaultRecord() const { return !passwordChanged.empty(); }
};
RecordIdentity ReadRecordIdentity(std::string_view record);
// The id of a record (empty when it has none).
std::string_view RecordIdOf(std::string_view record);
// A record with its identity fields put at its start: `id`, `changed`, `earlier` (when not
// empty), then `body`.
std::string MakeIdentifiedRecord(std::string_view id, std::string_view changed, std::string_view body,
                                 std::string_view earlier = {});
// Whether `time` is one of the blank-separated times of an Earlier value.
bool EarlierHolds(std::string_view earlier, std::string_view time);
// A deletion record of `id` deleted at `deleted`.
std::string MakeDeletionRecord(std::string_view id, std::string_view deleted);
// The vault record naming when the vault password was last changed.
std::string MakeVaultRecord(std::string_view passwordChanged);

// When the vault password of a UTF-8 revision text was last changed; empty when never.
std::string_view PasswordChangedOf(std::string_view text);
// The text (UTF-8 revision) with its password change time set to `moment`. Whoever changes
// the vault password calls it on the text it writes with the new password.
std::string MarkPasswordChanged(std::string_view text, Clock::TimePoint moment);

// The step every save of a format-2 vault takes (the write road does it): `after` is what a
// writer made of `before`, the text the file held. The result is `after` in the UTF-8
// revision: converted when it is of the first revision (or holds bytes that are not UTF-8),
// every record without an id given one (when converting, an id derived from its category,
// description and their occurrence, the same on every device, and kConvertedTime as its time
// when `before` holds it unchanged), a record whose content changed (same id, other
// fields) given `now` as its change time, a record that `before` held and `after` does not
// replaced by a deletion record, and the deletion records and password time of `before`
// carried over unless `after` has its own. Deletion records older than kDeletionRecordLifetime
// go. Two records with one id: the later one gets a new id.
std::string StampRevision(std::string_view before, std::string_view after, Clock::TimePoint now);

// Ids survive edits: `edited` (made by an editor, without identity fields) with the id and change
// time of `original`, when `original` has an id and `edited` none. Anything else as it is.
std::string CarryIdentity(std::string_view original, std::string_view edited);
