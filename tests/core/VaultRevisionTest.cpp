// The UTF-8 revision of the vault text: ids that survive every change, change times, deletion
// records, the password's bytes, and the conversion of texts of the first revision.

#include "core/Clock.h"
#include "core/Cp1252.h"
#include "core/EntryFields.h"
#include "core/RecordList.h"
#include "core/VaultEdits.h"
#include "core/VaultFile.h"
#include "core/VaultFileGuard.h"
#include "core/VaultFormat2.h"
#include "core/VaultPassword.h"
#include "core/VaultRevision.h"
#include "core/VaultSession.h"
#include "core/VaultText.h"
#include "core/VaultTextEncoding.h"
#include "core/VaultWriteRoad.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr KdfFigures kSmall{1, kMinKdfMemoryKiB};

Clock::TimePoint At(const char* time)
{
    return ParseChangeTime(time).value();
}

// Every record's id by its category and description ("Web/Mail", "Web" for a category).
std::map<std::string, std::string> IdsOf(const std::string& text)
{
    std::map<std::string, std::string> ids;
    for (const std::string& record : SplitRecords(text)) {
        const RecordIdentity identity = ReadRecordIdentity(record);
        if (identity.IsDeletion() || identity.IsVaultRecord())
            continue;
        const std::string description = GetTagValue(record, Tag::Description);
        ids[GetTagValue(record, Tag::Header) + (description.empty() ? "" : "/" + description)] =
            std::string(identity.id);
    }
    return ids;
}

std::vector<std::string> DeletedIds(const std::string& text)
{
    std::vector<std::string> ids;
    for (const std::string& record : SplitRecords(text)) {
        if (ReadRecordIdentity(record).IsDeletion())
            ids.emplace_back(ReadRecordIdentity(record).id);
    }
    return ids;
}

std::string RecordOf(const std::string& text, const std::string& description)
{
    for (const std::string& record : SplitRecords(text)) {
        if (GetTagValue(record, Tag::Description) == description)
            return record;
    }
    return {};
}

const std::string kFirstRevision =
    "<Version>1.1</Version><Entry><Header>Web</Header></Entry>"
    "<Entry><Header>Web</Header><Description>Caf\xE9</Description><CreditCard>FALSE</CreditCard>"
    "<Password>\x80uro</Password></Entry>"
    "<Entry><Header>Bank</Header><Description>Chase</Description><CreditCard>FALSE</CreditCard></Entry>";

TEST(VaultRevision, ConversionGivesUtf8IdsAndTheSameIdsOnEveryDevice)
{
    const std::string converted = ConvertVaultTextToUtf8Revision(kFirstRevision);
    EXPECT_EQ(VaultTextEncodingOf(converted), VaultTextEncoding::Utf8);
    EXPECT_EQ(VaultTextEncodingOf(kFirstRevision), VaultTextEncoding::Cp1252);
    EXPECT_EQ(GetTagValue(RecordOf(converted, "Caf\xC3\xA9"), Tag::Password), "\xE2\x82\xACuro");
    const auto ids = IdsOf(converted);
    ASSERT_EQ(ids.size(), 3u);
    for (const auto& [name, id] : ids)
        EXPECT_EQ(id.size(), 32u) << name;
    // Two devices converting the same text agree on the ids, so a merge matches the records.
    EXPECT_EQ(IdsOf(ConvertVaultTextToUtf8Revision(kFirstRevision)), ids);
    // Converted and unchanged: older than any change made anywhere.
    EXPECT_EQ(ReadRecordIdentity(RecordOf(converted, "Chase")).changed, kConvertedTime);
    // A converted text stays as it is.
    EXPECT_EQ(ConvertVaultTextToUtf8Revision(converted), converted);
}

TEST(VaultRevision, IdsSurviveEditsMovesRenamesAndBackups)
{
    const std::string start =
        StampRevision({}, ConvertVaultTextToUtf8Revision(kFirstRevision), At("2026-01-01T00:00:00.000Z"));
    const auto ids = IdsOf(start);
    const std::string mail = RecordOf(start, "Caf\xC3\xA9");

    // An edit by the entry editor, which knows nothing of ids: the id stays, the time is new and
    // the earlier time is kept for merges.
    LogonFields fields;
    fields.header = "Web";
    fields.description = "Caf\xC3\xA9";
    fields.password = "new";
    std::string text = start;
    std::optional<std::string> edited = ReplaceEntry(std::move(text), EntryTextOf(mail), MakeLogonRecord(fields));
    ASSERT_TRUE(edited);
    std::string stamped = StampRevision(start, *edited, At("2026-01-02T00:00:00.000Z"));
    EXPECT_EQ(IdsOf(stamped), ids);
    const std::string cafe = RecordOf(stamped, "Caf\xC3\xA9");  // the identity's views point into it
    const RecordIdentity identity = ReadRecordIdentity(cafe);
    EXPECT_EQ(identity.changed, "2026-01-02T00:00:00.000Z");
    EXPECT_TRUE(EarlierHolds(identity.earlier, ReadRecordIdentity(mail).changed));
    EXPECT_EQ(ReadRecordIdentity(RecordOf(stamped, "Chase")).changed, kConvertedTime);

    // A move to another category keeps the id.
    fields.header = "Bank";
    const std::string moved = RecordOf(stamped, "Caf\xC3\xA9");
    text = stamped;
    edited = ReplaceEntry(std::move(text), EntryTextOf(moved), MakeLogonRecord(fields));
    ASSERT_TRUE(edited);
    std::string afterMove = StampRevision(stamped, *edited, At("2026-01-03T00:00:00.000Z"));
    EXPECT_EQ(IdsOf(afterMove).at("Bank/Caf\xC3\xA9"), ids.at("Web/Caf\xC3\xA9"));

    // Renaming a category keeps the ids of the category and of its entries.
    const std::optional<std::string> renamed = RenameCategory(afterMove, "Bank", "Money");
    ASSERT_TRUE(renamed);
    const std::string afterRename = StampRevision(afterMove, *renamed, At("2026-01-04T00:00:00.000Z"));
    EXPECT_EQ(IdsOf(afterRename).at("Money/Chase"), ids.at("Bank/Chase"));
    EXPECT_EQ(IdsOf(afterRename).at("Money/Caf\xC3\xA9"), ids.at("Web/Caf\xC3\xA9"));
    // A category's own record keeps its id too.
    const std::optional<std::string> renamedWeb = RenameCategory(afterRename, "Web", "Sites");
    ASSERT_TRUE(renamedWeb);
    EXPECT_EQ(IdsOf(StampRevision(afterRename, *renamedWeb, At("2026-01-04T00:00:00.000Z"))).at("Sites"),
              ids.at("Web"));

    // Backup and restore carry the text as it is.
    const std::string backup = MakeBackupText(afterRename, "/home/me/v.kvf");
    const std::string restored = StampRevision(afterRename, MakeRestoredText(backup), At("2026-01-05T00:00:00.000Z"));
    EXPECT_EQ(IdsOf(restored), IdsOf(afterRename));
    EXPECT_EQ(BackupOriginalPath(StampRevision(afterRename, backup, At("2026-01-05T00:00:00.000Z"))), "/home/me/v.kvf");

    // A new record gets an id of its own.
    const std::string appended = StampRevision(
        restored, AppendEntry(std::string(restored), EntryTextOf("<Header>Web</Header><Description>New</Description>")),
        At("2026-01-06T00:00:00.000Z"));
    const auto after = IdsOf(appended);
    EXPECT_EQ(after.at("Web/New").size(), 32u);
    for (const auto& [name, id] : IdsOf(restored))
        EXPECT_NE(after.at("Web/New"), id) << name;
}

TEST(VaultRevision, DeletionsLeaveRecordsNoReaderShowsForFourHundredDays)
{
    const std::string start = ConvertVaultTextToUtf8Revision(kFirstRevision);
    const std::string chaseId = IdsOf(start).at("Bank/Chase");
    const std::optional<std::string> removed = RemoveRecordFromText(start, RecordOf(start, "Chase"));
    ASSERT_TRUE(removed);
    const std::string stamped = StampRevision(start, *removed, At("2026-01-02T00:00:00.000Z"));
    EXPECT_EQ(DeletedIds(stamped), std::vector<std::string>{chaseId});

    // Readers never show it: the list, the tree and the CSV export.
    const RecordList list = BuildRecordList(stamped);
    EXPECT_EQ(list.encoding, VaultTextEncoding::Utf8);
    for (const std::string& record : list.records)
        EXPECT_TRUE(ReadRecordIdentity(record).deleted.empty()) << record;
    std::ostringstream out;
    WriteEntriesCsv(out, list.records, list.encoding);
    const std::string csv = out.str();
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2);  // the header row and Café

    // A writer that saves its record list (no deletion records in it) keeps the deletion.
    const std::string fromList = MakeSavedDocument(list.records);
    EXPECT_EQ(DeletedIds(StampRevision(stamped, fromList, At("2026-06-01T00:00:00.000Z"))),
              std::vector<std::string>{chaseId});
    // 400 days later the record goes.
    EXPECT_EQ(DeletedIds(StampRevision(stamped, fromList, At("2027-02-05T00:00:00.000Z"))),
              std::vector<std::string>{chaseId});
    EXPECT_TRUE(DeletedIds(StampRevision(stamped, fromList, At("2027-02-07T00:00:00.000Z"))).empty());
}

TEST(VaultRevision, PasswordChangeHasATime)
{
    const std::string start = ConvertVaultTextToUtf8Revision(kFirstRevision);
    EXPECT_TRUE(PasswordChangedOf(start).empty());
    const std::string marked = MarkPasswordChanged(start, At("2026-03-01T12:00:00.000Z"));
    EXPECT_EQ(PasswordChangedOf(marked), "2026-03-01T12:00:00.000Z");
    EXPECT_EQ(IdsOf(marked), IdsOf(start));
    // Kept through saves that do not know of it, replaced by a later change.
    EXPECT_EQ(PasswordChangedOf(StampRevision(marked, MakeSavedDocument(BuildRecordList(marked).records),
                                              At("2026-03-02T00:00:00.000Z"))),
              "2026-03-01T12:00:00.000Z");
    EXPECT_EQ(PasswordChangedOf(MarkPasswordChanged(marked, At("2026-04-01T00:00:00.000Z"))),
              "2026-04-01T00:00:00.000Z");
    EXPECT_EQ(BuildRecordList(marked).records.size(), BuildRecordList(start).records.size());
}

TEST(VaultPassword, BytesForEachRevisionAndWhatAReaderTries)
{
    struct Case {
        const char* typed;
        std::vector<std::string> candidates;
    };
    const std::vector<Case> cases = {
        {"plain", {"plain"}},
        {"p\xC3\xA4ss\xE2\x82\xAC", {"p\xC3\xA4ss\xE2\x82\xAC", "p\xE4ss\x80"}},
        {"p\xE4ss\x80", {"p\xC3\xA4ss\xE2\x82\xAC", "p\xE4ss\x80"}},  // Windows-1252 from an older caller
        {"\xD0\x9F\xD0\xB0", {"\xD0\x9F\xD0\xB0"}},                   // Cyrillic: no Windows-1252 form
        {"e\xCC\x81", {"\xC3\xA9", "\xE9"}},                          // NFD typed, NFC stored
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format2PasswordCandidates(c.typed), c.candidates) << c.typed;
    EXPECT_EQ(PasswordBytesFor("\xE2\x82\xAC", VaultTextEncoding::Cp1252), "\x80");
    EXPECT_EQ(PasswordBytesFor("\x80", VaultTextEncoding::Utf8), "\xE2\x82\xAC");
}

TEST(VaultPassword, FirstRevisionVaultWithAWindows1252PasswordOpensAndIsConvertedAtItsNextSave)
{
    TempFolder folder("karvola-revision");
    ASSERT_TRUE(folder.Made());
    const std::string path = (folder.Path() / "old.kvf").string();
    // Written before the UTF-8 revision: the key from the password's Windows-1252 bytes.
    std::unique_ptr<VaultKey> oldKey = VaultKey::Derive("\xE9\x80pw", NewVaultSalt(), kSmall);
    ASSERT_TRUE(oldKey);
    const std::optional<std::string> sealed = SealFormat2(kFirstRevision, *oldKey);
    ASSERT_TRUE(sealed);
    std::ofstream(path, std::ios::binary) << *sealed;

    for (const char* typed : {"\xC3\xA9\xE2\x82\xACpw", "\xE9\x80pw"}) {
        std::string text;
        std::unique_ptr<VaultKey> key;
        ASSERT_TRUE(ReadVaultFile(path, typed, text, key).IsRead()) << typed;
        EXPECT_EQ(text, kFirstRevision);
        EXPECT_TRUE(key->FromCp1252Password());
    }
    std::string text;
    std::unique_ptr<VaultKey> key;
    EXPECT_EQ(ReadVaultFile(path, "\xC3\xA9pw", text, key).result, VaultReadResult::WrongPassword);

    // The next save through the write road converts the text and re-keys with the UTF-8 bytes.
    VaultSession session;
    session.SetVault(path, "\xC3\xA9\xE2\x82\xACpw");
    ASSERT_TRUE(session.ReadOpenVault(text).IsRead());
    VaultFileGuard guard;
    guard.Remember(path);
    const VaultWriteResult written =
        WriteThroughRoad(session, guard, [](std::string& current, bool) -> std::optional<std::string> {
            return AppendEntry(std::move(current), EntryTextOf("<Header>Web</Header><Description>Added</Description>"));
        });
    ASSERT_TRUE(written.IsSaved());
    EXPECT_EQ(VaultTextEncodingOf(written.document), VaultTextEncoding::Utf8);
    EXPECT_EQ(IdsOf(written.document).size(), 4u);
    std::string reread;
    key.reset();
    ASSERT_TRUE(ReadVaultFile(path, "\xC3\xA9\xE2\x82\xACpw", reread, key).IsRead());
    EXPECT_FALSE(key->FromCp1252Password());
    EXPECT_EQ(reread, written.document);
    EXPECT_NE(reread.find("Caf\xC3\xA9"), std::string::npos);
    // The UTF-8 bytes are the key's now: the file opens with them alone.
    std::unique_ptr<VaultKey> utf8Key = VaultKey::Derive("\xC3\xA9\xE2\x82\xACpw", key->Salt(), key->Figures());
    std::string bytes;
    std::ifstream(path, std::ios::binary) >> std::noskipws >> bytes;
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    EXPECT_TRUE(Format2TagVerifies(bytes, *utf8Key));
}

TEST(VaultTextEncoding, FieldChecksNameTheFieldAndTheProblem)
{
    EXPECT_EQ(CheckFieldText("line one\r\n\ttwo \xF0\x9F\x94\x91", VaultTextEncoding::Utf8), FieldTextProblem::None);
    EXPECT_EQ(CheckFieldText("bell\x07", VaultTextEncoding::Utf8), FieldTextProblem::ControlCharacter);
    EXPECT_EQ(CheckFieldText("c1 \xC2\x85", VaultTextEncoding::Utf8), FieldTextProblem::ControlCharacter);
    EXPECT_EQ(CheckFieldText("caf\xE9", VaultTextEncoding::Utf8), FieldTextProblem::NotUtf8);
    EXPECT_EQ(CheckFieldText("e\xCC\x81", VaultTextEncoding::Utf8), FieldTextProblem::NotNfc);
    EXPECT_EQ(CheckFieldText("bell\x07", VaultTextEncoding::Cp1252), FieldTextProblem::None);

    const std::vector<RefusedField> refused = RefusedFieldsOf(
        "<Header>ok</Header><Description>a\x01</Description><Password>b\x1B</Password><Notes>fine\n</Notes>",
        VaultTextEncoding::Utf8);
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].tag, Tag::Description);
    EXPECT_EQ(refused[1].tag, Tag::Password);
    EXPECT_EQ(refused[1].problem, FieldTextProblem::ControlCharacter);
    // Identity tags are vault markup no value may hold.
    EXPECT_EQ(FindVaultMarkup("x<Id>y"), "<Id>");
    EXPECT_EQ(FindVaultMarkup("</deleted>"), "</deleted>");
}

}  // namespace
