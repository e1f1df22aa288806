/*
 * Exercises finding and merging the conflict copies that sync tools leave beside a vault file. The
 * first test checks which file names count as copies of one vault name. The second writes a vault
 * and three copies into a temporary folder, plus a link that bears a copy's name.
 * FindConflictCopies lists the copies, and MergeConflictCopy then merges them one at a time
 * through an open VaultSession and a VaultFileGuard. A copy must open with the session's password
 * before it is merged and deleted; any other copy stays on disk.
 */
#include "core/ConflictCopies.h"
#include "core/RecordList.h"
#include "core/VaultFile.h"
#include "core/VaultFileGuard.h"
#include "core/VaultFormat2.h"
#include "core/VaultRevision.h"
#include "core/VaultSession.h"
#include "core/VaultText.h"
#include "core/VaultTextEncoding.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Key figures shared by every vault these tests write, with the memory figure at kMinKdfMemoryKiB.
constexpr KdfFigures kSmall{1, kMinKdfMemoryKiB};

// Every name is checked against the vault "My vault.kvf". Each refused name changes one part of an
// accepted form: the extension, a date one digit short, the base name, a missing time, the date
// order, or a suffix after the extension.
TEST(ConflictCopies, NamesOfTheThreeSyncToolsAndNothingElse)
{
    struct Case {
        const char* name;
        bool copy;
    };
    const std::vector<Case> cases = {
        {"My vault.sync-conflict-20261217-234305-ABCDEF7.kvf", true},
        {"My vault (conflicted copy 2026-12-17 234305).kvf", true},
        {"My vault (anna's conflicted copy 2026-12-17).kvf", true},
        {"My vault (Anna's MacBook's conflicted copy 2026-12-17).kvf", true},
        {"My vault.kvf", false},
        {"My vault.sync-conflict-20261217-234305-ABCDEF7.txt", false},
        {"My vault.sync-conflict-2026121-234305-ABCDEF7.kvf", false},
        {"Other.sync-conflict-20261217-234305-ABCDEF7.kvf", false},
        {"My vault (conflicted copy 2026-12-17).kvf", false},
        {"My vault (anna's conflicted copy 17-12-2026).kvf", false},
        {"My vault.kvf.legacy", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsConflictCopyName(c.name, "My vault.kvf"), c.copy) << c.name;
}

// Each test gets its own TempFolder. SetUp stops the test if that folder could not be made.
class ConflictCopyMergeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.Made()); }

    std::string Path(const std::string& name) const { return (m_folder.Path() / name).string(); }

    // Because ASSERT_TRUE in a void helper returns only from the helper, a failed write does not
    // stop the calling test.
    void WriteVault(const std::string& path, const std::string& password, const std::string& text)
    {
        std::unique_ptr<VaultKey> key = NewVaultKey(password, kSmall);
        ASSERT_TRUE(WriteVaultFile(path, password, text, VaultFormat::Format2, key).IsOk());
    }

    TempFolder m_folder{"karvola-conflicts"};
};

TEST_F(ConflictCopyMergeTest, MergesACopyThatOpensAndRemovesItOnlyThen)
{
    // The base text holds a category record for Web and one entry. The two branches each append a
    // different entry to it.
    const std::string base = ConvertVaultTextToUtf8Revision(
        "<Version>1.1</Version><Entry><Header>Web</Header></Entry>"
        "<Entry><Header>Web</Header><Description>Mail</Description></Entry>");
    const std::string ours = base + "<Entry><Header>Web</Header><Description>Ours</Description></Entry>";
    const std::string theirs = base + "<Entry><Header>Web</Header><Description>Theirs</Description></Entry>";
    const std::string vault = Path("v.kvf");
    // The vault and the sync-conflict copy are both stamped as revisions of the same base. The
    // third copy uses another password and carries no stamp.
    WriteVault(vault, "pw", StampRevision(base, ours, Clock::Now()));
    WriteVault(Path("v.sync-conflict-20261217-234305-ABCDEF7.kvf"), "pw", StampRevision(base, theirs, Clock::Now()));
    WriteVault(Path("v (conflicted copy 2026-12-17 234305).kvf"), "other", theirs);
    // A link with a copy's name is never followed.
    std::filesystem::create_symlink("/etc/passwd", Path("v (anna's conflicted copy 2026-12-17).kvf"));

    const std::vector<ConflictCopy> copies = FindConflictCopies(vault);
    // Only two copies are found, because the link is not counted.
    ASSERT_EQ(copies.size(), 2u);

    VaultSession session;
    session.SetVault(vault, "pw");
    std::string text;
    ASSERT_TRUE(session.ReadOpenVault(text).IsRead());
    VaultFileGuard guard;
    guard.Remember(vault);

    // The test relies on the conflicted-copy form being listed first and the sync-conflict form
    // second.
    const ConflictCopy& syncthing = copies[1];
    ASSERT_EQ(syncthing.tool, ConflictCopyTool::Syncthing);
    ConflictMergeReport report = MergeConflictCopy(session, guard, syncthing);
    EXPECT_EQ(report.outcome, ConflictMergeOutcome::Merged);
    ASSERT_EQ(report.changes.size(), 1u);
    EXPECT_EQ(DescribeMergeChange(report.changes[0]), "added: Web / Theirs");
    EXPECT_FALSE(std::filesystem::exists(syncthing.path));
    ASSERT_TRUE(session.ReadOpenVault(text).IsRead());
    const RecordList list = BuildRecordList(text);
    ASSERT_EQ(list.categories.size(), 1u);
    // Mail from the base, Ours from the vault and Theirs from the copy make three entries under
    // the single category Web.
    EXPECT_EQ(list.categories[0].entries.size(), 3u);

    // Another password: kept, and said so.
    const ConflictCopy& nextcloud = copies[0];
    report = MergeConflictCopy(session, guard, nextcloud);
    EXPECT_EQ(report.outcome, ConflictMergeOutcome::NotOpened);
    EXPECT_TRUE(std::filesystem::exists(nextcloud.path));
}

}  // namespace
