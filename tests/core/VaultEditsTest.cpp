/*
 * Tests the text edits on a vault's records (append, rename, replace, delete, remove with undo)
 * along with backup headers, backup names, and the session object that holds a vault's path,
 * password and records. The edits take and return whole strings, and several return an optional
 * where no value means the edit was refused. kMail and kBank are two complete entries in different
 * categories, and kText is a version record followed by both; most cases build on kText.
 */
#include "core/VaultEdits.h"
#include "core/VaultSession.h"
#include "core/VaultText.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

const std::string kMail =
    "<Entry><Header>Email accounts</Header><Description>Mail</Description><CreditCard>FALSE</CreditCard>"
    "<UserID>ann</UserID><Password>pw</Password></Entry>";
const std::string kBank =
    "<Entry><Header>Web sites</Header><Description>Bank</Description><CreditCard>FALSE</CreditCard>"
    "<UserID>ann</UserID><Password>secret</Password></Entry>";
const std::string kText = "<Version>1.1</Version>" + kMail + kBank;

TEST(VaultEditsTest, NewEntriesAndCategoriesAreAppended)
{
    // AppendEntry takes its text by value, so a temporary copy is passed and kText stays intact
    // for the expected value.
    EXPECT_EQ(AppendEntry(std::string(kText), kBank), kText + kBank);
    std::string roomy = kText;  // appended where it lies
    // Spare capacity lets the moved-in string grow where it lies; the result must still equal the
    // one from the plain copy.
    roomy.reserve(kText.size() + 1000);
    EXPECT_EQ(AppendEntry(std::move(roomy), kBank), kText + kBank);
    // A record that held its own wrapper leaves no doubled one behind.
    EXPECT_EQ(AppendEntry(std::string(kText), "<Entry>" + kBank + "</Entry>"), kText + kBank);
    // MakeCategoryRecord gives a header-only record, and adding a category appends that record
    // after the existing text.
    EXPECT_EQ(AppendCategory(kText, "Shops"), kText + MakeCategoryRecord("Shops"));
}

TEST(VaultEditsTest, RenameMovesTheCategoryAndEveryEntryOfIt)
{
    // A third, header-only record of the same category, so the rename has both a category record
    // and an entry to move.
    const std::string text = kText + "<Entry><Header>Email accounts</Header></Entry>";
    const std::optional<std::string> renamed = RenameCategory(text, "Email accounts", "Mail boxes");
    ASSERT_TRUE(renamed);
    // No trace of the old name may remain anywhere in the text, and the record count stays at 3.
    EXPECT_EQ(renamed->find("Email accounts"), std::string::npos);
    EXPECT_EQ(SplitRecords(*renamed).size(), 3u);
    for (const std::string& record : SplitRecords(*renamed))
        EXPECT_NE(GetTagValue(record, Tag::Header), "Email accounts");
    // The name is matched as written: another letter case is another category.
    EXPECT_FALSE(RenameCategory(text, "email accounts", "x"));
    // A name that no record holds refuses the rename, just as a case mismatch does.
    EXPECT_FALSE(RenameCategory(text, "Gone", "x"));
}

TEST(VaultEditsTest, ReplaceEntryChangesEveryCopyOrNothing)
{
    const std::string edited = "<Entry><Header>Web sites</Header><Description>Bank 2</Description></Entry>";
    // kBank appears twice here, and both copies are replaced by the edited entry.
    const std::optional<std::string> once = ReplaceEntry(kText + kBank, kBank, edited);
    ASSERT_TRUE(once);
    EXPECT_EQ(*once, "<Version>1.1</Version>" + kMail + edited + edited);
    // When the old entry is absent nothing is replaced and no text comes back.
    EXPECT_FALSE(ReplaceEntry(std::string(kText), edited, kBank));
    // An empty old entry is refused as well.
    EXPECT_FALSE(ReplaceEntry(std::string(kText), "", kBank));
    // EntryTextOf wraps bare record content in Entry tags.
    EXPECT_EQ(EntryTextOf("<Header>a</Header>"), "<Entry><Header>a</Header></Entry>");
}

// Replacing in the text's own memory gives what ReplaceAll gives: shorter, as long and longer
// replacements, copies side by side, patterns that overlap themselves, with and without room to grow.
TEST(VaultEditsTest, ReplacingInPlaceGivesWhatReplaceAllGives)
{
    struct Case {
        std::string text, from, to;
    } cases[] = {
        {"<a>x</a><a>x</a>", "<a>x</a>", "<b/>"},
        {"<a>x</a><a>x</a>", "<a>x</a>", "<c>y</c>"},
        {"<a>x</a><a>x</a>", "<a>x</a>", "<c>longer value</c>"},
        {"start<a>x</a>middle<a>x</a>end", "<a>x</a>", ""},
        {"aaaaa", "aa", "b"},
        {"aaaaa", "aa", "bbb"},
        {"no match here", "<a>", "<b>"},
        {"<a>", "<a>", "<a><a>"},
    };
    // Each case runs twice, once with no spare capacity and once with 64 bytes spare, so the
    // result is checked whether the string has to reallocate to grow or can grow where it lies.
    for (const Case& c : cases) {
        for (const std::size_t room : {std::size_t{0}, std::size_t{64}}) {
            // The trace names the input and the room, so a failure points at its case.
            SCOPED_TRACE(c.text + " / " + c.from + " -> " + c.to + " / room " + std::to_string(room));
            std::string text = c.text;
            text.reserve(text.size() + room);
            ReplaceAllInPlace(text, c.from, c.to);
            EXPECT_EQ(text, ReplaceAll(c.text, c.from, c.to));
        }
    }

    // A refused edit leaves the text it was given as it was, for the caller to show.
    std::string current = kText;
    // The string was moved in, yet after a refusal it must still hold kText. ReplaceEntry
    // therefore may not consume its argument when it returns no value.
    EXPECT_FALSE(ReplaceEntry(std::move(current), "<Entry><Header>Gone</Header></Entry>", kBank));
    EXPECT_EQ(current, kText);
}

// An edit that moves the last entry out of its category keeps the category, as a delete does.
TEST(VaultEditsTest, MovingTheLastEntryAwayKeepsItsCategory)
{
    const std::string card = "<Entry><Header>Credit Cards</Header><Description>Visa</Description></Entry>";
    const std::string wallet = "<Entry><Header>Wallet</Header><Description>Visa</Description></Entry>";
    const std::string amex = "<Entry><Header>credit cards</Header><Description>Amex</Description></Entry>";
    const std::string renamed = "<Entry><Header>credit cards</Header><Description>Visa</Description></Entry>";
    const std::string visa2 = "<Entry><Header>Credit Cards</Header><Description>Visa 2</Description></Entry>";
    const std::string loose = "<Entry><Description>Loose</Description></Entry>";
    // keep is the category record the edit appends when the last Credit Cards entry moves to
    // another category. amex's header differs only in letter case.
    const std::string keep = MakeCategoryRecord("Credit Cards");
    struct Case {
        const char* what;
        std::string text, old, edited, expected;
    } cases[] = {
        {"last entry moves", kText + card, card, wallet, kText + wallet + keep},
        {"an entry of another letter case stays", kText + card + amex, card, wallet, kText + wallet + amex},
        {"its category record stays", kText + keep + card, card, wallet, kText + keep + wallet},
        {"only the letter case changes", kText + card, card, renamed, kText + renamed},
        {"same category", kText + card, card, visa2, kText + visa2},
        {"no category before", kText + loose, loose, wallet, kText + wallet},
    };
    // A category record is appended only when no remaining record has the old header in any letter
    // case. So amex keeps Credit Cards alive, a change of letter case alone adds nothing, and an
    // entry with no header adds nothing. The edited record takes the old one's place; the category
    // record goes at the end.
    for (const Case& c : cases) {
        const std::optional<std::string> replaced = ReplaceEntry(std::string(c.text), c.old, c.edited);
        ASSERT_TRUE(replaced) << c.what;
        EXPECT_EQ(*replaced, c.expected) << c.what;
    }
}

TEST(VaultEditsTest, DeletingACategoryTakesItsEntriesByExactName)
{
    // These records are held without their Entry wrapper. The lowercase web sites header is a
    // separate category here and survives the delete.
    const std::vector<std::string> records = {"<Header>Web sites</Header>", "<Header>web sites</Header>",
                                              GetTagValue(kBank, Tag::Entry), GetTagValue(kMail, Tag::Entry)};
    // The result is a whole saved document built from the surviving records, in their original
    // order.
    EXPECT_EQ(DocumentWithoutCategory(records, "Web sites"), MakeSavedDocument({records[1], records[3]}));
}

TEST(VaultEditsTest, RemovingAnEntryKeepsItsCategoryAndCanBeUndone)
{
    const std::string bank = GetTagValue(kBank, Tag::Entry);
    const std::string mail = GetTagValue(kMail, Tag::Entry);
    struct Case {
        const char* name;
        std::vector<std::string> records;
        std::size_t index;
        std::vector<std::string> after;
    };
    // Removing the only Web sites entry leaves a category record in its place. Where a record
    // already names the category in another letter case, nothing is added, and an entry with no
    // header simply goes.
    const Case cases[] = {
        {"last of its category", {mail, bank}, 1, {mail, MakeCategoryRecordInMemory("Web sites")}},
        {"category record left", {bank, "<Header>WEB SITES</Header>", mail}, 0, {"<Header>WEB SITES</Header>", mail}},
        {"no category", {"<Description>loose</Description>", mail}, 0, {mail}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> records = c.records;
        // RemovedEntry holds what UndoRemoveEntry needs to bring the list back exactly, including
        // taking out any category record the removal added.
        RemovedEntry removed = RemoveEntry(records, c.index);
        EXPECT_EQ(records, c.after);
        UndoRemoveEntry(records, removed);
        EXPECT_EQ(records, c.records);
    }
}

TEST(VaultEditsTest, BackupNamesItsOriginAndARestoredVaultDoesNot)
{
    const std::string backup = MakeBackupText(kText, "/home/ann/vault.kvf");
    // BackupOriginalPath reads the vault's path back out of the backup text; for plain vault text
    // it gives an empty string.
    EXPECT_EQ(BackupOriginalPath(backup), "/home/ann/vault.kvf");
    EXPECT_EQ(SplitRecords(backup).size(), 2u);
    const std::string restored = MakeRestoredText(backup);
    EXPECT_EQ(BackupOriginalPath(restored), "");
    // A restored vault keeps the OriginalPath tag, but with nothing inside it.
    EXPECT_NE(restored.find("<OriginalPath></OriginalPath>"), std::string::npos);
    EXPECT_EQ(BackupOriginalPath(kText), "");
}

TEST(VaultEditsTest, SuggestedBackupName)
{
    std::tm tenthOfJanuary{};
    tenthOfJanuary.tm_year = 2005 - 1900;
    tenthOfJanuary.tm_mon = 0;
    tenthOfJanuary.tm_mday = 10;
    tenthOfJanuary.tm_hour = 12;
    // A tm_isdst of -1 lets mktime work out daylight saving itself, so the moment is exactly that
    // local time.
    tenthOfJanuary.tm_isdst = -1;
    const auto moment = std::chrono::system_clock::from_time_t(std::mktime(&tenthOfJanuary));

    struct Case {
        std::string path;
        std::string name;
    };
    // The name is Backup, then the part of the file name before its first dot, then the date. A
    // dot in a folder name does not count, and a file name with no dot gives an empty part, hence
    // the double space.
    const Case cases[] = {
        {"/home/me/My passwords.kvf", "Backup My passwords 01-10-05"},
        {"/home/me.d/vault.old.kvf", "Backup vault 01-10-05"},
        {"/home/me/no extension", "Backup  01-10-05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SuggestedBackupName(c.path, moment), c.name) << c.path;
}

TEST(VaultSessionTest, ForgettingClearsTheSecretsAndKeepsThePath)
{
    VaultSession session;
    // A new session has no password until SetVault gives it one; a second SetVault replaces both
    // path and password.
    EXPECT_FALSE(session.HasVaultPassword());
    session.SetVault("/v.kvf", "pw");
    session.ReplaceRecords({"<Header>a</Header>"});
    EXPECT_TRUE(session.HasVaultPassword());
    session.SetVault("/w.kvf", "other");
    EXPECT_EQ(session.m_strVaultPassword, "other");
    // ForgetSecrets empties the password and the records, while the path set last stays.
    session.ForgetSecrets();
    EXPECT_FALSE(session.HasVaultPassword());
    EXPECT_TRUE(session.m_records.empty());
    EXPECT_EQ(session.m_strVaultPath, "/w.kvf");
}

}  // namespace
