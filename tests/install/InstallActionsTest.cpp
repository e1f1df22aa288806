// The shared install actions on their own: desktop entry command lines, permissions for
// removal, and the record's round trip through the store.

#include "InstallTestSupport.h"

using namespace installtest;

namespace {

class InstallActionsTest : public InstallTest {};

// This test needs no fixture. Each argument is wrapped in double quotes. Inside the quotes, '%' is
// doubled, and '"', '$', '`' and '\' each get a backslash. That way a blank stays inside one
// argument and a URL's "%20" is not read as a field code.
TEST(DesktopExecLine, QuotesEveryArgumentSoNoCharacterChangesTheCommand)
{
    const struct {
        QStringList command;
        const char* expected;
    } cases[] = {
        {{QStringLiteral("/opt/Karvola/Karvola")}, R"("/opt/Karvola/Karvola")"},
        {{QStringLiteral("/home/ann/.local/bin/Uninstall Karvola")}, R"("/home/ann/.local/bin/Uninstall Karvola")"},
        {{QStringLiteral("xdg-open"), QStringLiteral("https://h.example/p?a=1&b=%20")},
         R"("xdg-open" "https://h.example/p?a=1&b=%%20")"},
        {{QStringLiteral("/a \"b\" $HOME `id` \\x")}, R"("/a \"b\" \$HOME \`id\` \\x")"},
    };
    // The streamed expected text names the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(DesktopExecLine(c.command), QString::fromUtf8(c.expected)) << c.expected;
}

TEST_F(InstallActionsTest, ClearFileAttributesGivesTheOwnerWriteAndLeavesLinksAlone)
{
    const QString folder = Path(QStringLiteral("ro"));
    const QString file = folder + QStringLiteral("/file");
    const QString target = Path(QStringLiteral("target"));
    ASSERT_TRUE(WriteFile(file, "x"));
    ASSERT_TRUE(WriteFile(target, "t"));
    ASSERT_TRUE(QFile::link(target, folder + QStringLiteral("/link")));
    // The target and the file lose their owner write bit first and the folder goes last. Once the
    // folder has only ReadOwner it can no longer be searched, so the file inside it could no
    // longer be reached.
    QFile::setPermissions(target, QFile::ReadOwner);
    QFile::setPermissions(file, QFile::ReadOwner);
    QFile::setPermissions(folder, QFile::ReadOwner);

    // The folder is cleared before the file because the file is only reachable once the folder is
    // searchable again.
    ClearFileAttributes(folder);
    ClearFileAttributes(file);
    // On the link, the target's permissions must stay as they are; the last expectation checks
    // this.
    ClearFileAttributes(folder + QStringLiteral("/link"));
    ClearFileAttributes(Path(QStringLiteral("missing")));

    EXPECT_TRUE(QFileInfo(file).permissions().testFlag(QFile::WriteOwner));
    const auto folderPermissions = QFileInfo(folder).permissions();
    // A folder needs ExeOwner as well as WriteOwner before its entries can be removed.
    EXPECT_TRUE(folderPermissions.testFlag(QFile::WriteOwner) && folderPermissions.testFlag(QFile::ExeOwner));
    EXPECT_FALSE(QFileInfo(target).permissions().testFlag(QFile::WriteOwner)) << "a link's target is not ours";
}

TEST_F(InstallActionsTest, TheRecordKeepsAnyPathAndMergesWithoutRepeats)
{
    InstallRecord first;
    // The path holds a blank, a newline and non-ASCII letters, so the stored record must neither
    // split on lines nor lose the encoding.
    const QString odd = Path(QStringLiteral("with blank/new\nline/ünï"));
    first.AddFolder(odd);
    first.AddFile(odd + QStringLiteral("/Karvola"));
    ASSERT_TRUE(first.SaveMerged());

    InstallRecord second;
    second.AddFile(odd + QStringLiteral("/Karvola"));
    second.AddFile(Path(QStringLiteral("other")));
    // This save merges with the stored record. The repeated file is kept once, in first-seen
    // order, as the expected Files list shows.
    ASSERT_TRUE(second.SaveMerged());

    const auto loaded = InstallRecord::Load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Files(), (QStringList{odd + QStringLiteral("/Karvola"), Path(QStringLiteral("other"))}));
    EXPECT_EQ(loaded->Folders(), QStringList{odd});
    // An empty record makes no uninstall entry.
    RegistryStore().DeleteKeyTree(RegistryHive::LocalMachine, UninstallEntryKey());
    // With the entry key deleted, saving an empty record still reports success but writes nothing
    // that Load can find.
    EXPECT_TRUE(InstallRecord().SaveMerged());
    EXPECT_FALSE(InstallRecord::Load());
}

}  // namespace
