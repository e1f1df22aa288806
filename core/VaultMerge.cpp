/*
 * Merges two vault texts record by record into one UTF-8 revision text and lists what came from
 * the other side. Both texts are first read into MergeSide values holding NFC bodies, deletion
 * times and the newest password-change time. Match keys are then computed, their side is indexed,
 * and category renames are carried across before anything is written. MergeVaultTexts matches each
 * of our records against theirs by id or key, writes the winner and queues conflict copies. It
 * then writes their unmatched records, the copies and the deletion records of ids left unwritten.
 */
#include "core/VaultMerge.h"

#include "core/Cp1252.h"
#include "core/IdIndex.h"
#include "core/SecureWipe.h"
#include "core/UnicodeText.h"
#include "core/VaultRevision.h"
#include "core/VaultText.h"
#include "core/VaultTextEncoding.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace {

// One record of a side. An entry has a description, and a record with only a header is a category.
// The body holds secret text, so the destructor wipes it and the type is move-only.
struct MergeRecord {
    std::string id;
    std::string changed;
    std::string earlier;
    std::string body;  // UTF-8, NFC, without identity fields
    std::string header;
    std::string description;
    std::string key;  // folded category and description, for records without ids
    // Set once one of our records has taken this record of theirs, so no second record of ours can
    // pair with it.
    bool matched = false;

    bool IsEntry() const { return !description.empty(); }
    ~MergeRecord() { SecureWipe(body); }
    MergeRecord() = default;
    MergeRecord(MergeRecord&&) = default;
    MergeRecord& operator=(MergeRecord&&) = default;
};

// Everything read from one text. byId views the records' ids, so IndexSide runs only once records
// is complete. ApplyCategoryRenames rebuilds both indexes after it rewrites headers.
struct MergeSide {
    std::vector<MergeRecord> records;
    std::map<std::string, std::string> deletions;  // id -> time
    std::string passwordChanged;
    bool anyWithoutId = false;
    IdIndex byId;  // views into the records' ids
    // By folded category and description: the records that may be matched so, those without
    // ids (all of them where the other side holds records without ids).
    std::unordered_multimap<std::string, std::size_t> byKey;
};

std::string MatchKey(std::string_view header, std::string_view description)
{
    // Both parts are case-folded and joined by a newline, so header Web with description Mail and
    // the same pair in other letter case give one key.
    return FoldUnicodeCase(header) + '\n' + FoldUnicodeCase(description);
}

void SetHeader(MergeRecord& record, const std::string& header)
{
    // The new body is built before the old one is wiped and replaced.
    std::string body = SetTagValue(record.body, Tag::Header, header);
    SecureWipe(record.body);
    record.body = std::move(body);
    record.header = header;
    // Only records that already had a key get a new one, so byKey keeps holding the same set of
    // records.
    if (!record.key.empty())
        record.key = MatchKey(record.header, record.description);
}

MergeSide ReadSide(std::string_view text)
{
    MergeSide side;
    const bool utf8 = VaultTextEncodingOf(text) == VaultTextEncoding::Utf8;
    ForEachRecord(text, [&](std::string_view record, std::size_t) {
        const RecordIdentity identity = ReadRecordIdentity(record);
        if (identity.IsVaultRecord()) {
            // Only the newest password-change time across vault records is kept; times are
            // compared as strings throughout the merge.
            side.passwordChanged = std::max(side.passwordChanged, std::string(identity.passwordChanged));
            return;
        }
        if (identity.IsDeletion()) {
            // Several deletion records for one id keep the latest time; a new map slot starts
            // empty, below any time.
            std::string& at = side.deletions[std::string(identity.id)];
            at = std::max(at, std::string(identity.deleted));
            return;
        }
        MergeRecord read;
        // Bodies of both revisions end up as NFC UTF-8, so a record saved in either revision
        // compares equal to the same record in the other.
        read.body = utf8 ? ToNfc(identity.body) : ToNfc(Cp1252ToUtf8(identity.body));
        read.header = GetTagValue(read.body, Tag::Header);
        read.description = GetTagValue(read.body, Tag::Description);
        if (read.header.empty() && read.description.empty())
            return;  // readers drop such records too
        read.id = identity.id;
        read.changed = identity.changed;
        read.earlier = identity.earlier;
        // A single record without an id is enough to make KeySide give keys to every record of the
        // other side.
        side.anyWithoutId = side.anyWithoutId || read.id.empty();
        side.records.push_back(std::move(read));
    });
    return side;
}

// Records match by category and description only where one of the two has no id: the keys
// are folded for those records alone.
void KeySide(MergeSide& side, bool otherHasRecordsWithoutIds)
{
    for (MergeRecord& record : side.records) {
        // Example: when their text is of the first revision and has no ids, every one of our
        // records gets a key, so it can be found by category and description.
        if (record.id.empty() || otherHasRecordsWithoutIds)
            record.key = MatchKey(record.header, record.description);
    }
}

void IndexSide(MergeSide& side)
{
    // Built from scratch each time, so it can run again after headers change.
    side.byId = IdIndex(side.records.size());
    side.byKey.clear();
    for (std::size_t i = 0; i < side.records.size(); ++i) {
        if (!side.records[i].id.empty())
            side.byId.Insert(side.records[i].id, static_cast<std::uint32_t>(i));
        if (!side.records[i].key.empty())
            side.byKey.emplace(side.records[i].key, i);
    }
}

// A category renamed on one side: the newer name of each category id both sides hold, applied
// to every record of either side filed under the older name (unless that name is still a
// category of the side whose name won).
void ApplyCategoryRenames(MergeSide& ours, MergeSide& theirs)
{
    std::map<std::string, std::string> renamed;  // folded older name -> newer name
    for (const MergeRecord& o : ours.records) {
        if (o.IsEntry() || o.id.empty())
            continue;
        // Needs their side indexed by id already; MergeVaultTexts indexes it just before calling
        // here.
        const std::uint32_t found = theirs.byId.Find(o.id);
        if (found == IdIndex::kNone)
            continue;
        const MergeRecord& t = theirs.records[found];
        if (t.IsEntry() || FoldUnicodeCase(t.header) == FoldUnicodeCase(o.header))
            continue;
        // Equal times give our name the win.
        const bool theirsNewer = t.changed > o.changed;
        const MergeRecord& winner = theirsNewer ? t : o;
        const MergeRecord& loser = theirsNewer ? o : t;
        const MergeSide& winnerSide = theirsNewer ? theirs : ours;
        const std::string loserName = FoldUnicodeCase(loser.header);
        // When another category of the winning side still bears the old name, records filed under
        // that name belong to it and are left alone.
        const bool stillThere =
            std::any_of(winnerSide.records.begin(), winnerSide.records.end(), [&](const MergeRecord& r) {
                return !r.IsEntry() && r.id != winner.id && FoldUnicodeCase(r.header) == loserName;
            });
        if (!stillThere)
            renamed[loserName] = winner.header;
    }
    if (renamed.empty())
        return;
    // Example: ours renamed Mail to E-mail at 11:00 while theirs kept Mail from 10:00, so every
    // record of either side under mail, in any letter case, becomes E-mail. Both sides are
    // rewritten so that matched pairs compare with the same header, then reindexed.
    for (MergeSide* side : {&ours, &theirs}) {
        for (MergeRecord& record : side->records) {
            const auto found = renamed.find(FoldUnicodeCase(record.header));
            if (found != renamed.end() && record.header != found->second)
                SetHeader(record, found->second);
        }
        IndexSide(*side);
    }
}

// "2026-12-17T23:43:05.123Z" as "2026-12-17 23:43 UTC".
std::string ShortTime(std::string_view changed)
{
    // Too short to hold a date and an hour and minute, an empty time for instance.
    if (changed.size() < 16)
        return "an earlier version";
    std::string shown(changed.substr(0, 10));
    shown.append(" ").append(changed.substr(11, 5)).append(" UTC");
    return shown;
}

MergeChange ChangeOf(MergeChangeKind kind, const MergeRecord& record)
{
    // A category carries its name in category and leaves description empty.
    return MergeChange{kind, !record.IsEntry(), record.header, record.description};
}

void AppendRecord(std::string& out, std::string_view id, std::string_view changed, std::string_view body,
                  std::string_view earlier)
{
    out.append("<Entry>").append(MakeIdentifiedRecord(id, changed, body, earlier)).append("</Entry>");
}

}  // namespace

VaultMergeResult MergeVaultTexts(std::string_view oursText, std::string_view theirsText, Clock::TimePoint now)
{
    VaultMergeResult result;
    MergeSide ours = ReadSide(oursText);
    MergeSide theirs = ReadSide(theirsText);
    // Keys come first, because IndexSide builds byKey from them. Only theirs is indexed, since
    // only their records are looked up.
    KeySide(ours, theirs.anyWithoutId);
    KeySide(theirs, ours.anyWithoutId);
    IndexSide(theirs);
    ApplyCategoryRenames(ours, theirs);

    const std::string nowText = FormatChangeTime(now);
    std::string records;
    // Ids already in the output. write swaps in NewRecordId for an empty or repeated id, so the
    // merged text never holds one id twice.
    std::unordered_set<std::string> written;
    std::map<std::string, std::string> deletions;
    // Conflict copies to add, unless a record of that id is on either side already.
    std::vector<std::pair<std::string, std::string>> copies;  // id, record body

    const auto write = [&](std::string id, const std::string& changed, const std::string& body,
                           const std::string& earlier = {}) {
        if (id.empty() || written.count(id))
            id = NewRecordId();
        written.insert(id);
        AppendRecord(records, id, changed, body, earlier);
    };

    // Our records, each with its match on their side.
    for (MergeRecord& o : ours.records) {
        MergeRecord* t = nullptr;
        if (!o.id.empty()) {
            if (const std::uint32_t found = theirs.byId.Find(o.id); found != IdIndex::kNone)
                t = &theirs.records[found];
        }
        if (!t) {
            // Records without ids match by category and description.
            const auto [first, last] = o.key.empty() ? std::make_pair(theirs.byKey.end(), theirs.byKey.end())
                                                     : theirs.byKey.equal_range(o.key);
            // A candidate is taken only when one of the pair lacks an id, and only once, so two
            // records with different ids are never paired by name.
            for (auto it = first; it != last && !t; ++it) {
                MergeRecord& candidate = theirs.records[it->second];
                if (!candidate.matched && (o.id.empty() || candidate.id.empty()))
                    t = &candidate;
            }
        }
        if (!t) {
            const auto deleted = theirs.deletions.find(o.id);
            // Their deletion wins only when strictly newer than our last change; at equal times
            // our record stays.
            if (!o.id.empty() && deleted != theirs.deletions.end() && deleted->second > o.changed) {
                deletions[o.id] = deleted->second;
                result.changes.push_back(ChangeOf(MergeChangeKind::Deleted, o));
                continue;
            }
            write(o.id, o.changed, o.body, o.earlier);
            continue;
        }
        t->matched = true;
        // Our id is preferred, and theirs is used when ours had none, so an id given on their side
        // carries over.
        const std::string id = !o.id.empty() ? o.id : t->id;
        if (o.body == t->body) {
            // Same body: one record, with the newer time and that version's earlier list; equal
            // times take ours.
            const MergeRecord& newer = t->changed > o.changed ? *t : o;
            write(id, newer.changed, o.body, newer.earlier);
            continue;
        }
        // Equal times go to ours. Updated is listed only when their version replaced ours.
        const bool theirsNewer = t->changed > o.changed;
        const MergeRecord& winner = theirsNewer ? *t : o;
        const MergeRecord& loser = theirsNewer ? o : *t;
        write(id, winner.changed, winner.body, winner.earlier);
        if (theirsNewer)
            result.changes.push_back(ChangeOf(MergeChangeKind::Updated, *t));
        // A losing entry stays as a copy, unless the winner was edited from it (only one side
        // changed it) or it is a converted record nobody changed since.
        if (winner.IsEntry() && loser.changed != kConvertedTime && !EarlierHolds(winner.earlier, loser.changed)) {
            std::string copyDescription = loser.description + " (conflict copy from " + ShortTime(loser.changed) + ")";
            std::string copyBody = SetTagValue(loser.body, Tag::Description, copyDescription);
            std::string seed = id + '\n' + loser.changed + '\n' + loser.body;
            // The copy's id comes from the id, the losing time and the losing body. Merging the
            // same two versions again therefore yields the same id, and the check below finds it
            // already written.
            copies.emplace_back(DerivedRecordId(seed), std::move(copyBody));
            // The seed holds the secret body, so it is wiped right away.
            SecureWipe(seed);
            MergeChange change = ChangeOf(MergeChangeKind::ConflictCopy, loser);
            change.description = copyDescription;
            result.changes.push_back(std::move(change));
        }
    }

    // Their records that we do not have.
    for (MergeRecord& t : theirs.records) {
        if (t.matched)
            continue;
        const auto deleted = ours.deletions.find(t.id);
        // Here a deletion of ours at the same time as their change still wins.
        if (!t.id.empty() && deleted != ours.deletions.end() && deleted->second >= t.changed)
            continue;  // we deleted it after their last change
        // A record without a change time gets the merge's own time.
        write(t.id, t.changed.empty() ? nowText : t.changed, t.body, t.earlier);
        result.changes.push_back(ChangeOf(MergeChangeKind::Added, t));
    }
    for (auto& [id, body] : copies) {
        if (written.count(id)) {
            // Made by an earlier merge of the same versions: no second copy.
            const std::string copyDescription = GetTagValue(body, Tag::Description);
            // Its ConflictCopy line was added in the loop above, so it is found again by the
            // copy's description and removed.
            result.changes.erase(std::remove_if(result.changes.begin(), result.changes.end(),
                                                [&copyDescription](const MergeChange& change) {
                                                    return change.kind == MergeChangeKind::ConflictCopy &&
                                                           change.description == copyDescription;
                                                }),
                                 result.changes.end());
        } else {
            // The derived id is new to written, so write keeps it, and the copy gets the merge's
            // time.
            write(id, nowText, body);
        }
        SecureWipe(body);
    }

    // Deletion records of both sides, the newer of each id, for records no longer written.
    for (const MergeSide* side : {&ours, &theirs}) {
        for (const auto& [id, deleted] : side->deletions) {
            // The newest time per id is kept, and the std::map writes the deletion records in id
            // order.
            std::string& at = deletions[id];
            at = std::max(at, deleted);
        }
    }
    std::string deletionRecords;
    for (const auto& [id, deleted] : deletions) {
        // A written id has a living record, so its deletion record is dropped.
        if (!written.count(id))
            deletionRecords.append("<Entry>").append(MakeDeletionRecord(id, deleted)).append("</Entry>");
    }

    // Equal times keep our password.
    const bool theirPasswordNewer = theirs.passwordChanged > ours.passwordChanged;
    result.passwordFromOther = theirPasswordNewer;
    const std::string& passwordChanged = theirPasswordNewer ? theirs.passwordChanged : ours.passwordChanged;

    // The output order is version, vault record, records, then deletion records.
    result.text.append("<Version>").append(kVaultVersionUtf8).append("</Version>");
    if (!passwordChanged.empty())
        result.text.append("<Entry>").append(MakeVaultRecord(passwordChanged)).append("</Entry>");
    result.text.append(records);
    result.text.append(deletionRecords);
    // Wiped as soon as its text has been appended to the result.
    SecureWipe(records);

    // A deletion that only their side held lists no change. changed therefore also compares the
    // deletion records our text would keep against those the merged text holds. Example: theirs
    // deleted an id we never had, so no change is listed, yet the merged text gains a deletion
    // record and changed is true.
    std::map<std::string, std::string> oursDeletionsKept;
    for (const auto& [id, deleted] : ours.deletions) {
        if (!written.count(id))
            oursDeletionsKept.emplace(id, deleted);
    }
    std::map<std::string, std::string> mergedDeletions;
    for (const auto& [id, deleted] : deletions) {
        if (!written.count(id))
            mergedDeletions.emplace(id, deleted);
    }
    result.changed = !result.changes.empty() || theirPasswordNewer || mergedDeletions != oursDeletionsKept;
    return result;
}

std::string DescribeMergeChange(const MergeChange& change)
{
    std::string line;
    switch (change.kind) {
    case MergeChangeKind::Added:
        line = "added: ";
        break;
    case MergeChangeKind::Updated:
        line = "updated: ";
        break;
    case MergeChangeKind::Deleted:
        line = "deleted: ";
        break;
    case MergeChangeKind::ConflictCopy:
        line = "conflict copy: ";
        break;
    }
    if (change.isCategory)
        return line + "category " + change.category;
    // Example: Added for the entry Mail in Web sites gives added: Web sites / Mail.
    return line + change.category + " / " + change.description;
}
