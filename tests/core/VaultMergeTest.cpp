/*
 * Tests MergeVaultTexts, which combines our vault text with another copy and reports the merged
 * text, its described changes, whether ours changed, and whether the other side's password record
 * was newer. Helpers build texts from identified entries, categories, deletions and an optional
 * password-change record. Shown reduces a merged text to sorted lines read back through
 * BuildRecordList. A table of cases runs through one parameterized test, which also merges the
 * other side in a second time and expects nothing new. A last test checks that both merge orders
 * show the same vault.
 */
#include "core/RecordList.h"
#include "core/VaultMerge.h"
#include "core/VaultRevision.h"
#include "core/VaultText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Change times in increasing order, one day apart; every merge runs with kT4 as its current time.
const std::string kT1 = "2026-01-01T10:00:00.000Z";
const std::string kT2 = "2026-01-02T10:00:00.000Z";
const std::string kT3 = "2026-01-03T10:00:00.000Z";
const std::string kT4 = "2026-01-04T10:00:00.000Z";

// Fixed 32-character ids, so both sides can name the same record.
const std::string kIdMail = "00000000000000000000000000000001";
const std::string kIdBank = "00000000000000000000000000000002";
const std::string kIdWeb = "00000000000000000000000000000003";
const std::string kIdNew = "00000000000000000000000000000004";

// An entry; `earlier` names the change time of the version it was edited from.
std::string Entry(const std::string& id, const std::string& changed, const std::string& header,
                  const std::string& description, const std::string& password, const std::string& earlier = "")
{
    std::string body = "<Header>" + header + "</Header><Description>" + description +
                       "</Description><CreditCard>FALSE</CreditCard><Password>" + password + "</Password>";
    // With an empty id the entry carries no identity, as in older texts; otherwise
    // MakeIdentifiedRecord wraps the body with id, change time and `earlier`.
    return "<Entry>" + (id.empty() ? body : MakeIdentifiedRecord(id, changed, body, earlier)) + "</Entry>";
}

std::string Category(const std::string& id, const std::string& changed, const std::string& name)
{
    return "<Entry>" + MakeIdentifiedRecord(id, changed, "<Header>" + name + "</Header>") + "</Entry>";
}

std::string Deletion(const std::string& id, const std::string& deleted)
{
    return "<Entry>" + MakeDeletionRecord(id, deleted) + "</Entry>";
}

std::string Doc(const std::vector<std::string>& records, const std::string& passwordChanged = "")
{
    std::string text = "<Version>1.2</Version>";
    // The vault record holding the password's change time goes first; merges compare these times
    // to decide whose password wins.
    if (!passwordChanged.empty())
        text += "<Entry>" + MakeVaultRecord(passwordChanged) + "</Entry>";
    for (const std::string& record : records)
        text += record;
    return text;
}

// What a reader of the merged text shows: "Category" for a category, "Category/Description=password"
// for an entry, sorted.
std::vector<std::string> Shown(const std::string& text)
{
    const RecordList list = BuildRecordList(text);
    std::vector<std::string> shown;
    for (const std::string& record : list.records) {
        const std::string header = GetTagValue(record, Tag::Header);
        const std::string description = GetTagValue(record, Tag::Description);
        // A record with no description counts as a category and shows as its header alone.
        shown.push_back(description.empty() ? header
                                            : header + "/" + description + "=" + GetTagValue(record, Tag::Password));
    }
    std::sort(shown.begin(), shown.end());
    // Duplicate lines collapse, so two records showing the same text count once.
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    return shown;
}

std::vector<std::string> Changes(const VaultMergeResult& result)
{
    std::vector<std::string> lines;
    for (const MergeChange& change : result.changes)
        lines.push_back(DescribeMergeChange(change));
    // Sorted so the comparison ignores the order the merge reported its changes in.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// One row of the table: both texts, the expected shown lines and change descriptions, and the
// expected changed and passwordFromOther flags.
struct MergeCase {
    const char* name;
    std::string ours;
    std::string theirs;
    std::vector<std::string> shown;
    std::vector<std::string> changes;
    bool changed;
    bool passwordFromOther;
};

class MergeCases : public ::testing::TestWithParam<MergeCase> {};

// The shared baseline: a Web category and a Mail entry in it, both changed at kT1.
const std::string kMail = Entry(kIdMail, kT1, "Web", "Mail", "one");
const std::string kWeb = Category(kIdWeb, kT1, "Web");

// Across the edit cases, the newer change wins, and the older conflicting edit survives as a copy
// named after its own change time. No copy appears when the newer version lists the older time
// among those it was edited from, and a deletion wins only over older changes.
std::vector<MergeCase> Cases()
{
    // A category rename carries the other side's new entries in that category along by id. changed
    // stays false whenever ours already holds what the merge keeps, as when our password record is
    // the newer.
    return {
        {"AddAdd",
         Doc({kWeb, kMail, Entry(kIdBank, kT2, "Web", "Bank", "b")}),
         Doc({kWeb, kMail, Entry(kIdNew, kT2, "Web", "Shop", "s")}),
         {"Web", "Web/Bank=b", "Web/Mail=one", "Web/Shop=s"},
         {"added: Web / Shop"},
         true,
         false},
        {"EditEditTheirsNewer",
         Doc({kWeb, Entry(kIdMail, kT2, "Web", "Mail", "ours")}),
         Doc({kWeb, Entry(kIdMail, kT3, "Web", "Mail", "theirs")}),
         {"Web", "Web/Mail (conflict copy from 2026-01-02 10:00 UTC)=ours", "Web/Mail=theirs"},
         {"conflict copy: Web / Mail (conflict copy from 2026-01-02 10:00 UTC)", "updated: Web / Mail"},
         true,
         false},
        {"EditedFromTheirVersion",
         Doc({kWeb, Entry(kIdMail, kT3, "Web", "Mail", "ours", kT2 + " " + kT1)}),
         Doc({kWeb, Entry(kIdMail, kT2, "Web", "Mail", "theirs", kT1)}),
         {"Web", "Web/Mail=ours"},
         {},
         false,
         false},
        {"EditEditOursNewer",
         Doc({kWeb, Entry(kIdMail, kT3, "Web", "Mail", "ours")}),
         Doc({kWeb, Entry(kIdMail, kT2, "Web", "Mail", "theirs")}),
         {"Web", "Web/Mail (conflict copy from 2026-01-02 10:00 UTC)=theirs", "Web/Mail=ours"},
         {"conflict copy: Web / Mail (conflict copy from 2026-01-02 10:00 UTC)"},
         true,
         false},
        {"DeleteThenEditKeepsTheEdit",
         Doc({kWeb, Deletion(kIdMail, kT2)}),
         Doc({kWeb, Entry(kIdMail, kT3, "Web", "Mail", "edited")}),
         {"Web", "Web/Mail=edited"},
         {"added: Web / Mail"},
         true,
         false},
        {"EditThenDeleteDeletes",
         Doc({kWeb, Entry(kIdMail, kT2, "Web", "Mail", "edited")}),
         Doc({kWeb, Deletion(kIdMail, kT3)}),
         {"Web"},
         {"deleted: Web / Mail"},
         true,
         false},
        {"DeletionOlderThanTheirChange",
         Doc({kWeb, Deletion(kIdMail, kT1)}),
         Doc({kWeb, Entry(kIdMail, kT2, "Web", "Mail", "later")}),
         {"Web", "Web/Mail=later"},
         {"added: Web / Mail"},
         true,
         false},
        {"OurDeletionNewerStays", Doc({kWeb, Deletion(kIdMail, kT3)}), Doc({kWeb, kMail}), {"Web"}, {}, false, false},
        {"MoveToAnotherCategory",
         Doc({kWeb, Category(kIdBank, kT1, "Bank"), kMail}),
         Doc({kWeb, Category(kIdBank, kT1, "Bank"), Entry(kIdMail, kT2, "Bank", "Mail", "one", kT1)}),
         {"Bank", "Bank/Mail=one", "Web"},
         {"updated: Bank / Mail"},
         true,
         false},
        {"RenameOnOneSideAddOnTheOther",
         Doc({Category(kIdWeb, kT3, "Sites"), Entry(kIdMail, kT3, "Sites", "Mail", "one")}),
         Doc({kWeb, kMail, Entry(kIdNew, kT2, "Web", "Shop", "s")}),
         {"Sites", "Sites/Mail=one", "Sites/Shop=s"},
         {"added: Sites / Shop"},
         true,
         false},
        {"TheirPasswordNewer",
         Doc({kWeb, kMail}, kT1),
         Doc({kWeb, kMail}, kT2),
         {"Web", "Web/Mail=one"},
         {},
         true,
         true},
        {"OurPasswordNewer",
         Doc({kWeb, kMail}, kT2),
         Doc({kWeb, kMail}, kT1),
         {"Web", "Web/Mail=one"},
         {},
         false,
         false},
        {"TextsWithoutIds",
         "<Version>1.1</Version>" + Entry("", "", "Web", "Mail", "one") + Entry("", "", "Web", "Bank", "b"),
         "<Version>1.1</Version>" + Entry("", "", "Web", "Mail", "one") + Entry("", "", "Web", "Shop", "s"),
         {"Web", "Web/Bank=b", "Web/Mail=one", "Web/Shop=s"},
         {"added: Web / Shop"},
         true,
         false},
        {"IdenticalVaults",
         Doc({kWeb, kMail}, kT1),
         Doc({kWeb, kMail}, kT1),
         {"Web", "Web/Mail=one"},
         {},
         false,
         false},
    };
}

TEST_P(MergeCases, GivesTheMergedVaultAndItsChanges)
{
    const MergeCase& c = GetParam();
    // ParseChangeTime turns kT4 into the merge's current time; value() relies on the fixed string
    // parsing.
    const VaultMergeResult result = MergeVaultTexts(c.ours, c.theirs, ParseChangeTime(kT4).value());
    EXPECT_EQ(Shown(result.text), c.shown);
    EXPECT_EQ(Changes(result), c.changes);
    EXPECT_EQ(result.changed, c.changed);
    EXPECT_EQ(result.passwordFromOther, c.passwordFromOther);

    // Merging the other side into the result again brings nothing new: no second conflict copy.
    const VaultMergeResult again = MergeVaultTexts(result.text, c.theirs, ParseChangeTime(kT4).value());
    EXPECT_EQ(Shown(again.text), c.shown);
    // PrintToString puts any unexpected changes into the failure message.
    EXPECT_FALSE(again.changed) << ::testing::PrintToString(Changes(again));
}

// Each instance is named after the case's name field, so those names must be valid and distinct
// gtest names.
INSTANTIATE_TEST_SUITE_P(Table, MergeCases, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<MergeCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(VaultMerge, BothSidesEndUpAlikeWhicheverMergesFirst)
{
    const std::string a = Doc({kWeb, Entry(kIdMail, kT2, "Web", "Mail", "a"), Entry(kIdBank, kT2, "Web", "Bank", "b")});
    // b's changes are newer on both records, a later edit of Mail and a later deletion of Bank, so
    // either order has the same winners to show.
    const std::string b = Doc({kWeb, Entry(kIdMail, kT3, "Web", "Mail", "b"), Deletion(kIdBank, kT3)});
    const auto now = ParseChangeTime(kT4).value();
    const VaultMergeResult ab = MergeVaultTexts(a, b, now);
    const VaultMergeResult ba = MergeVaultTexts(b, a, now);
    EXPECT_EQ(Shown(ab.text), Shown(ba.text));
}

}  // namespace
