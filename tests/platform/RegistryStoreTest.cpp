/*
 * Tests RegistryStore and its text format. Parse turns bytes into a RegistryTree plus a damaged
 * flag, Serialize turns a tree back into printable ASCII, and a store object reads and writes that
 * file at a path inside a temporary home. The text tests cover escapes, sections, bad lines, bad
 * sections, every cut length and random garbage. The store tests cover path limits, case folding,
 * deletes, file modes, the lock, the .damaged copies, the path taken from the environment and two
 * processes writing at once. Flatten turns a tree into one map so that whole trees can be compared
 * value by value.
 */
#include "platform/RegistryStore.h"

#include "tests/support/TempHome.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::TempHomeTest;

constexpr auto HKLM = RegistryHive::LocalMachine;
constexpr auto HKCU = RegistryHive::CurrentUser;
constexpr auto HKCR = RegistryHive::ClassesRoot;

using namespace std::string_literals;

// All 256 bytes, zero and backslash included, so names and data exercise every escape the format
// has.
std::string AllByteValues()
{
    std::string bytes;
    for (int c = 0; c < 256; ++c)
        bytes += static_cast<char>(c);
    return bytes;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file yields an empty array, so callers can compare bytes without a
    // separate check.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The write must put down every byte, or the file would not hold the damage the test means to
    // plant.
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray Bytes(std::string_view text)
{
    // Built from pointer and size, so a zero byte inside the text, as in strings made with the s
    // suffix, is kept instead of ending it.
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Every value of a tree, by hive, folded key path and folded value name.
using FlatValues = std::map<std::tuple<RegistryHive, RegistryTree::KeyPath, std::string>, RegistryValue>;

// Walks all three hives and every key of each, keying each value by hive, key path and name. This
// lets two trees be compared entry by entry, or counted, without regard to how their keys nest.
FlatValues Flatten(const RegistryTree& tree)
{
    FlatValues flat;
    for (const auto hive : {RegistryHive::LocalMachine, RegistryHive::CurrentUser, RegistryHive::ClassesRoot}) {
        for (const auto& [path, key] : tree.Keys(hive)) {
            for (const auto& [name, named] : key.values)
                flat.emplace(std::make_tuple(hive, path, name), named.value);
        }
    }
    return flat;
}

mode_t FileMode(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // Masking with 07777 keeps only the permission bits, dropping the file-type bits, so results
    // compare directly with 0600 or 0700; if stat fails, the zeroed struct gives 0.
    return info.st_mode & 07777;
}

class RegistryStoreTest : public TempHomeTest {
protected:
    // A fresh store object per call, so a test that calls Store() twice reads what is on disk
    // rather than anything an earlier object holds.
    RegistryStore Store() const { return RegistryStore(StorePath()); }
};

// ---------------------------------------------------------------------------
// The text form

TEST(RegistryText, ReadsAHandWrittenFile)
{
    // Covers ; and # comments, CRLF endings, a blank line, a section with spaces around it,
    // upper-case hex in a dword, doubled backslashes, escaped quotes, the expand: type, \x, \0 and
    // \t escapes, a lower-case hive name and %XX escapes in key names.
    const auto parsed =
        RegistryStore::Parse(Bytes("; a comment\r\n"
                                   "# another\n"
                                   "\n"
                                   "  [HKEY_LOCAL_MACHINE\\SOFTWARE\\ORNSWELL\\Karvola\\Settings]  \r\n"
                                   "\"AskCloseOrHide\"=dword:0000000a\n"
                                   "\"MainWndX1\"=dword:FFFFFFFF\n"
                                   "\"LastDataPath\"=\"C:\\\\vaults\\\\a \\\"b\\\".kvf\"\r\n"
                                   "\"Browser\"=expand:\"%ProgramFiles%\\\\x\"\n"
                                   "@=\"\\x41\\xe9\\0\\t\"\n"
                                   "[hkey_current_user\\Caf%E9\\100%25]\n"
                                   "\"\"=dword:00000002\n"));
    // None of these forms counts as damage.
    EXPECT_FALSE(parsed.damaged);
    const RegistryTree::KeyPath settings{"SOFTWARE", "ORNSWELL", "Karvola", "Settings"};
    const auto& tree = parsed.tree;

    ASSERT_NE(tree.FindValue(HKLM, settings, "AskCloseOrHide"), nullptr);
    EXPECT_EQ(*tree.FindValue(HKLM, settings, "AskCloseOrHide"), RegistryValue::Dword(10));
    EXPECT_EQ(*tree.FindValue(HKLM, settings, "MainWndX1"), RegistryValue::Dword(0xFFFFFFFFu));
    EXPECT_EQ(*tree.FindValue(HKLM, settings, "LastDataPath"), RegistryValue::String("C:\\vaults\\a \"b\".kvf"));
    EXPECT_EQ(*tree.FindValue(HKLM, settings, "Browser"), RegistryValue::ExpandString("%ProgramFiles%\\x"));
    // \x41, \xe9, \0 and \t give four bytes, with a zero byte inside, so the expected text is
    // built with an explicit length.
    EXPECT_EQ(*tree.FindValue(HKLM, settings, ""), RegistryValue::String(std::string("A\xe9\0\t", 4)));
    // "@" is the default value and "" its name in quotes: both are the same value.
    const RegistryTree::KeyPath cafe{"Caf\xe9", "100%"};
    // In the section, %E9 decodes to byte 0xE9 and %25 to a percent sign; the quoted empty name
    // addresses the default value.
    ASSERT_NE(tree.FindValue(HKCU, cafe, ""), nullptr);
    EXPECT_EQ(*tree.FindValue(HKCU, cafe, ""), RegistryValue::Dword(2));
    // A key above a section exists even though it has no section of its own.
    EXPECT_TRUE(tree.KeyExists(HKLM, {"SOFTWARE", "ORNSWELL"}));
}

TEST(RegistryText, WritesSectionsAndTypedLines)
{
    RegistryTree tree;
    const RegistryTree::KeyPath settings{"SOFTWARE", "ORNSWELL", "Karvola", "Settings"};
    tree.SetValue(HKLM, settings, "AskCloseOrHide", RegistryValue::Dword(1));
    tree.SetValue(HKLM, settings, "LastHeader", RegistryValue::String("Bank \"A\"\n\xff"));
    tree.SetValue(HKLM, settings, "Path", RegistryValue::ExpandString("%HOME%\\x"));
    tree.SetValue(HKLM, settings, "", RegistryValue::String("default"));
    tree.CreateKey(HKCU, {"Caf\xe9 100%"});

    const QByteArray text = RegistryStore::Serialize(tree);
    // In the settings section the default value comes first as @, then the others as shown. Quotes
    // and newlines are escaped, byte 0xFF becomes \xFF in upper-case hex, and backslashes are
    // doubled.
    EXPECT_TRUE(
        text.contains("\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORNSWELL\\Karvola\\Settings]\n"
                      "@=\"default\"\n"
                      "\"AskCloseOrHide\"=dword:00000001\n"
                      "\"LastHeader\"=\"Bank \\\"A\\\"\\n\\xFF\"\n"
                      "\"Path\"=expand:\"%HOME%\\\\x\"\n"))
        << text.constData();
    // Parents get sections too, so an empty key survives.
    EXPECT_TRUE(text.contains("\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORNSWELL]\n"));
    // In a key name, the high byte and the percent sign become %XX, while the space stays as it
    // is.
    EXPECT_TRUE(text.contains("\n[HKEY_CURRENT_USER\\Caf%E9 100%25]\n"));
    // Reading the written text gives back an equal tree, empty key included.
    EXPECT_EQ(RegistryStore::Parse(text).tree, tree);
}

TEST(RegistryText, EveryByteOfNamesAndDataRoundTripsInAnAsciiFile)
{
    RegistryTree tree;
    std::string keyName = AllByteValues();
    keyName.erase(keyName.find('\\'), 1);  // the one byte a key name cannot hold
    keyName.erase(0, 1);                   // and keep the name within 255 bytes
    // The value name and its data each hold every byte, zero included.
    tree.SetValue(HKCU, {keyName}, AllByteValues(), RegistryValue::String(AllByteValues()));
    tree.SetValue(HKCU, {keyName}, "expand", RegistryValue::ExpandString(AllByteValues()));

    const QByteArray text = RegistryStore::Serialize(tree);
    // Every output byte is a newline or printable ASCII, so no raw byte of a name or data reaches
    // the file.
    for (const char c : text)
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << "byte " << int(static_cast<unsigned char>(c));
    const auto parsed = RegistryStore::Parse(text);
    EXPECT_FALSE(parsed.damaged);
    EXPECT_EQ(parsed.tree, tree);
}

struct DamagedLineCase {
    const char* why;
    std::string line;
};

class DamagedLine : public ::testing::TestWithParam<DamagedLineCase> {};

// A bad value line is left out; the values around it are still read.
TEST_P(DamagedLine, IsSkippedAndTheRestIsRead)
{
    // One bad line sits between two good ones in the same section.
    const std::string text =
        "[HKEY_CURRENT_USER\\Test]\n\"Before\"=dword:00000001\n" + GetParam().line + "\n\"After\"=\"kept\"\n";
    const auto parsed = RegistryStore::Parse(Bytes(text));
    EXPECT_TRUE(parsed.damaged);
    // Both neighbours survive and no "Bad" value appears; ValueNames returns its names sorted.
    EXPECT_EQ(parsed.tree.ValueNames(HKCU, {"Test"}), (std::vector<std::string>{"After", "Before"}));
}

INSTANTIATE_TEST_SUITE_P(
    RegistryText, DamagedLine,
    ::testing::Values(
        DamagedLineCase{"short dword", "\"Bad\"=dword:0000001"},
        DamagedLineCase{"long dword", "\"Bad\"=dword:000000001"}, DamagedLineCase{"not hex", "\"Bad\"=dword:0000000g"},
        DamagedLineCase{"unknown type", "\"Bad\"=hex:00"}, DamagedLineCase{"unterminated text", "\"Bad\"=\"trunc"},
        DamagedLineCase{"unterminated name", "\"Bad=\"x\""}, DamagedLineCase{"unknown escape", "\"Bad\"=\"a\\qb\""},
        DamagedLineCase{"short hex escape", "\"Bad\"=\"a\\x4\""}, DamagedLineCase{"escape at the end", "\"Bad\"=\"a\\"},
        DamagedLineCase{"raw control byte", "\"Bad\"=\"a\x01\""},
        DamagedLineCase{"raw high byte", "\"Bad\"=\"caf\xe9\""}, DamagedLineCase{"zero byte", "\"Bad\"=\"a\0\""s},
        DamagedLineCase{"text after the value", "\"Bad\"=\"x\" y"},
        DamagedLineCase{"unquoted name", "Bad=dword:00000001"},
        DamagedLineCase{"no equals sign", "\"Bad\" dword:00000001"}, DamagedLineCase{"name only", "\"Bad\""},
        DamagedLineCase{"expand without quotes", "\"Bad\"=expand:x"}),
    [](const auto& testCase) {
        // Spaces become underscores so each case's description can serve as its test name.
        std::string name = testCase.param.why;
        for (char& c : name)
            c = (c == ' ') ? '_' : c;
        return name;
    });

// Values under a section that cannot be read belong to no key: they are left out
// rather than filed under the section before.
TEST(RegistryText, ValuesUnderABadSectionAreLeftOut)
{
    // Each entry is malformed: an unknown hive, a missing closing bracket, an empty path part, a
    // trailing backslash, a short %XX, an escaped backslash, a raw high byte, an empty section and
    // a lone bracket.
    const char* const badSections[] = {
        "[HKEY_NOWHERE\\Test]",
        "[HKEY_CURRENT_USER\\Test",
        "[HKEY_CURRENT_USER\\\\Test]",
        "[HKEY_CURRENT_USER\\Test\\]",
        "[HKEY_CURRENT_USER\\Te%4]",
        "[HKEY_CURRENT_USER\\Te%5Cst]",
        "[HKEY_CURRENT_USER\\T\xe9st]",
        "[]",
        "[",
    };
    for (const char* section : badSections) {
        // An orphan value comes before any section, then a good section with A, the bad section
        // with B, and the good section again with C.
        const std::string text = std::string(
                                     "\"Orphan\"=dword:00000000\n"
                                     "[HKEY_CURRENT_USER\\Test]\n\"A\"=dword:00000001\n") +
                                 section + "\n\"B\"=dword:00000002\n[HKEY_CURRENT_USER\\Test]\n\"C\"=dword:00000003\n";
        const auto parsed = RegistryStore::Parse(Bytes(text));
        EXPECT_TRUE(parsed.damaged) << section;
        // Only A and C land under Test: B is not filed under the section before it.
        EXPECT_EQ(parsed.tree.ValueNames(HKCU, {"Test"}), (std::vector<std::string>{"A", "C"})) << section;
        // Exactly two values in the whole tree shows that neither Orphan nor B was filed anywhere
        // else.
        EXPECT_EQ(Flatten(parsed.tree).size(), 2u) << section;
    }
}

// A file cut short anywhere reads as a part of what it held: no value is invented
// or changed, and a cut through a line is reported as damage.
TEST(RegistryText, TruncatedFileReadsOnlyWhatIsWhole)
{
    RegistryTree tree;
    tree.SetValue(HKLM, {"SOFTWARE", "Karvola"}, "Number", RegistryValue::Dword(0x12345678));
    tree.SetValue(HKLM, {"SOFTWARE", "Karvola"}, "Text", RegistryValue::String("a\"b\\c\xe9"));
    tree.SetValue(HKLM, {"SOFTWARE", "Karvola", "Sub"}, "", RegistryValue::ExpandString("%X%"));
    tree.SetValue(HKCU, {"Software"}, "Quote\"d", RegistryValue::String(""));
    const QByteArray whole = RegistryStore::Serialize(tree);
    const FlatValues original = Flatten(tree);

    // Tries every prefix, from the empty text up to the whole file.
    for (qsizetype length = 0; length <= whole.size(); ++length) {
        const QByteArray cut = whole.left(length);
        const auto parsed = RegistryStore::Parse(cut);
        // Each value read from a prefix must exist in the original with the same data; for
        // example, a text cut before its closing quote must not read as a shorter text.
        for (const auto& [where, value] : Flatten(parsed.tree)) {
            const auto it = original.find(where);
            ASSERT_NE(it, original.end()) << "invented value at length " << length;
            EXPECT_EQ(it->second, value) << "changed value at length " << length;
        }
        // lineStart is where the last, possibly partial, line of the prefix begins.
        const qsizetype lineStart = cut.lastIndexOf('\n') + 1;
        const QByteArray partial = cut.mid(lineStart);
        // The last line counts as cut when it is non-empty, is not a comment, and its full form in
        // the whole text runs past what is left. For example, a dword line cut after four of its
        // eight digits must be reported, while a line ending just before its newline is whole.
        const bool cutThroughDataLine =
            !partial.isEmpty() && !partial.startsWith(';') && whole.mid(lineStart).indexOf('\n') != partial.size();
        if (cutThroughDataLine) {
            EXPECT_TRUE(parsed.damaged) << "length " << length;
        }
    }
    // The uncut text reads back as the original tree.
    EXPECT_EQ(RegistryStore::Parse(whole).tree, tree);
}

TEST(RegistryText, GarbageNeverCrashes)
{
    std::string garbage;
    // A fixed seed makes the garbage the same on every run.
    unsigned state = 12345;
    for (int i = 0; i < 20000; ++i) {
        state = state * 1103515245u + 12345u;
        const char pick[] = {'[', ']', '"', '\\', '\n', '=', '@', 'x', '%', 'd', '0', '\0', '\xff'};
        // Bits from 16 up pick among the bytes the format gives meaning to, plus a zero byte and
        // 0xFF.
        garbage += pick[(state >> 16) % sizeof pick];
    }
    const auto parsed = RegistryStore::Parse(Bytes(garbage));
    // This fixed text is expected to hold at least one unreadable line.
    EXPECT_TRUE(parsed.damaged);
    // What was read from garbage still writes and reads back the same.
    EXPECT_EQ(RegistryStore::Parse(RegistryStore::Serialize(parsed.tree)).tree, parsed.tree);
}

// ---------------------------------------------------------------------------
// Paths and the tree

TEST(RegistryPath, SplitsAndRefusesWhatTheRegistryRefuses)
{
    // An empty path gives no parts, which names the hive itself; a single trailing backslash is
    // accepted and dropped.
    EXPECT_EQ(SplitRegistryPath(""), std::vector<std::string>{});
    EXPECT_EQ(SplitRegistryPath("SOFTWARE\\ORNSWELL"), (std::vector<std::string>{"SOFTWARE", "ORNSWELL"}));
    EXPECT_EQ(SplitRegistryPath("SOFTWARE\\Uninstall\\"), (std::vector<std::string>{"SOFTWARE", "Uninstall"}));
    // A 255-byte name is accepted, while 256 bytes is refused below.
    EXPECT_EQ(SplitRegistryPath(std::string(255, 'k')), std::vector<std::string>{std::string(255, 'k')});

    std::string deepest = "k";
    // Builds kRegistryDepthMax one-letter names joined by backslashes: the deepest accepted path,
    // with one more level refused below.
    for (std::size_t level = 1; level < kRegistryDepthMax; ++level)
        deepest += "\\k";
    EXPECT_EQ(SplitRegistryPath(deepest)->size(), kRegistryDepthMax);

    // Refused: a leading backslash, an empty part, a lone backslash, a doubled trailing backslash,
    // a 256-byte name and one level too deep.
    const std::string refused[] = {"\\SOFTWARE", "SOFTWARE\\\\ORNSWELL", "\\",
                                   "a\\\\",      std::string(256, 'k'),  deepest + "\\k"};
    for (const auto& path : refused)
        EXPECT_FALSE(SplitRegistryPath(path).has_value()) << path.substr(0, 40);
}

TEST_F(RegistryStoreTest, RefusedPathsChangeNothing)
{
    auto store = Store();
    EXPECT_FALSE(store.CreateKey(HKLM, "SOFTWARE\\\\X"));
    EXPECT_FALSE(store.WriteValue(HKLM, "\\SOFTWARE", "v", RegistryValue::Dword(1)));
    EXPECT_FALSE(store.ReadValue(HKLM, "\\SOFTWARE", "v").has_value());
    // A refused call does not even create the store file.
    EXPECT_FALSE(QFileInfo::exists(StorePath()));
}

TEST_F(RegistryStoreTest, KeyAndValueNamesIgnoreCaseAndKeepTheFirstCase)
{
    auto store = Store();
    ASSERT_TRUE(store.WriteValue(HKLM, "Software\\Karvola", "LastHeader", RegistryValue::String("one")));
    // The second write, with other case and a trailing backslash, reaches the same key and value.
    // It replaces the data, but the listings below keep the case of the first write.
    ASSERT_TRUE(store.WriteValue(HKLM, "SOFTWARE\\KARVOLA\\", "LASTHEADER", RegistryValue::String("two")));

    EXPECT_TRUE(store.KeyExists(HKLM, "software\\karvola"));
    EXPECT_EQ(store.SubkeyNames(HKLM, ""), std::vector<std::string>{"Software"});
    EXPECT_EQ(store.SubkeyNames(HKLM, "SOFTWARE"), std::vector<std::string>{"Karvola"});
    EXPECT_EQ(store.ValueNames(HKLM, "software\\KARVOLA"), std::vector<std::string>{"LastHeader"});
    EXPECT_EQ(store.ReadValue(HKLM, "sOfTwArE\\kArVoLa", "lastheader"), RegistryValue::String("two"));
    // Folding is ASCII only: other bytes compare as they are.
    ASSERT_TRUE(store.CreateKey(HKLM, "Caf\xc9"));
    // 0xC9 and 0xE9 differ by 0x20, as 'C' and 'c' do, yet they are not folded together.
    EXPECT_FALSE(store.KeyExists(HKLM, "caf\xe9"));
    // Hives are apart.
    EXPECT_FALSE(store.KeyExists(HKCU, "Software\\Karvola"));
}

TEST_F(RegistryStoreTest, ValuesOfEveryKindRoundTripThroughTheFile)
{
    const struct {
        std::string name;
        RegistryValue value;
    } cases[] = {
        {"Zero", RegistryValue::Dword(0)},
        {"Max", RegistryValue::Dword(0xFFFFFFFFu)},
        {"Empty", RegistryValue::String("")},
        {"Plain", RegistryValue::String("C:\\Program Files\\Karvola")},
        {"AllBytes", RegistryValue::String(AllByteValues())},
        {"Expand", RegistryValue::ExpandString("%SystemRoot%\\x\0y"s)},
        {"", RegistryValue::String("the default value")},
        {AllByteValues(), RegistryValue::Dword(7)},
    };
    // A fresh store for each write and each read, so every round trip passes through the file.
    for (const auto& c : cases)
        ASSERT_TRUE(Store().WriteValue(HKCR, "http\\shell\\open\\command", c.name, c.value));
    for (const auto& c : cases)
        EXPECT_EQ(Store().ReadValue(HKCR, "HTTP\\shell\\open\\command", c.name), c.value) << c.name;
    // The file holding all these values parses without damage.
    EXPECT_FALSE(RegistryStore::Parse(ReadFile(StorePath())).damaged);
}

TEST_F(RegistryStoreTest, DeleteValueAndDeleteTreeTouchOnlyTheirTarget)
{
    auto store = Store();
    ASSERT_TRUE(store.WriteValue(HKLM, "A", "top", RegistryValue::Dword(1)));
    ASSERT_TRUE(store.WriteValue(HKLM, "A\\B", "b1", RegistryValue::Dword(2)));
    ASSERT_TRUE(store.WriteValue(HKLM, "A\\B", "b2", RegistryValue::Dword(3)));
    ASSERT_TRUE(store.WriteValue(HKLM, "A\\B\\C", "c", RegistryValue::Dword(4)));
    ASSERT_TRUE(store.WriteValue(HKLM, "A\\B2", "d", RegistryValue::Dword(5)));
    ASSERT_TRUE(store.WriteValue(HKCU, "A\\B", "other hive", RegistryValue::Dword(6)));

    // Deleting uses folded names too.
    EXPECT_TRUE(store.DeleteValue(HKLM, "a\\b", "B1"));
    EXPECT_FALSE(store.ReadValue(HKLM, "A\\B", "b1").has_value());
    EXPECT_EQ(store.ValueNames(HKLM, "A\\B"), std::vector<std::string>{"b2"});
    EXPECT_FALSE(store.DeleteValue(HKLM, "A\\B", "b1")) << "already gone";
    EXPECT_FALSE(store.DeleteValue(HKLM, "A\\Missing", "b1"));
    EXPECT_FALSE(store.KeyExists(HKLM, "A\\Missing")) << "deleting creates nothing";

    // The key goes with all its subkeys, while the sibling B2, the parent A and the same path in
    // the other hive stay.
    EXPECT_TRUE(store.DeleteKeyTree(HKLM, "a\\B"));
    EXPECT_FALSE(store.KeyExists(HKLM, "A\\B"));
    EXPECT_FALSE(store.KeyExists(HKLM, "A\\B\\C"));
    EXPECT_EQ(store.ReadValue(HKLM, "A\\B2", "d"), RegistryValue::Dword(5));
    EXPECT_EQ(store.ReadValue(HKLM, "A", "top"), RegistryValue::Dword(1));
    EXPECT_EQ(store.ReadValue(HKCU, "A\\B", "other hive"), RegistryValue::Dword(6));
    EXPECT_EQ(store.SubkeyNames(HKLM, "A"), std::vector<std::string>{"B2"});
    EXPECT_FALSE(store.DeleteKeyTree(HKLM, "A\\B")) << "already gone";
    // An empty path names the hive itself, which cannot be deleted.
    EXPECT_FALSE(store.DeleteKeyTree(HKLM, "")) << "a hive stays";
    EXPECT_TRUE(store.KeyExists(HKLM, "A"));
}

TEST_F(RegistryStoreTest, ReadsCreateNothingAndTheFirstWriteMakesAPrivateFile)
{
    auto store = Store();
    EXPECT_FALSE(store.ReadValue(HKLM, "SOFTWARE", "x").has_value());
    EXPECT_FALSE(store.KeyExists(HKLM, "SOFTWARE"));
    EXPECT_TRUE(store.SubkeyNames(HKLM, "").empty());
    // Reads do not create even the store's folder.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(StorePath()).absolutePath()));

    ASSERT_TRUE(store.CreateKey(HKLM, "SOFTWARE\\ORNSWELL"));
    EXPECT_TRUE(store.KeyExists(HKLM, "SOFTWARE\\ORNSWELL"));
    // A new store file gets mode 0600 and its new folder 0700.
    EXPECT_EQ(FileMode(StorePath()), 0600u);
    EXPECT_EQ(FileMode(QFileInfo(StorePath()).absolutePath()), 0700u);

    // A later write keeps the mode the owner gave the file.
    ASSERT_TRUE(
        QFile::setPermissions(StorePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    ASSERT_TRUE(store.WriteValue(HKLM, "SOFTWARE", "x", RegistryValue::Dword(1)));
    EXPECT_EQ(FileMode(StorePath()), 0640u);
}

TEST_F(RegistryStoreTest, AStoreThatCannotBeReadIsNeverWrittenOver)
{
    // The store path is a folder, so it cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(StorePath()));  // a folder where the file belongs
    auto store = Store();
    // The write is refused rather than replacing a store it could not read, and the folder is
    // still there afterwards.
    EXPECT_FALSE(store.WriteValue(HKLM, "SOFTWARE", "x", RegistryValue::Dword(1)));
    EXPECT_FALSE(store.ReadValue(HKLM, "SOFTWARE", "x").has_value());
    EXPECT_TRUE(QFileInfo(StorePath()).isDir());
}

TEST_F(RegistryStoreTest, WithoutTheLockNothingIsWritten)
{
    ASSERT_TRUE(Store().WriteValue(HKLM, "SOFTWARE", "x", RegistryValue::Dword(1)));
    // The lock file from the first write is swapped for a folder of the same name, so the lock
    // cannot be taken.
    ASSERT_TRUE(QFile::remove(StorePath() + ".lock"));
    ASSERT_TRUE(QDir().mkpath(StorePath() + ".lock"));
    EXPECT_FALSE(Store().WriteValue(HKLM, "SOFTWARE", "x", RegistryValue::Dword(2)));
    // The value from before the refused write stays.
    EXPECT_EQ(Store().ReadValue(HKLM, "SOFTWARE", "x"), RegistryValue::Dword(1));
}

TEST_F(RegistryStoreTest, DamagedFileIsReadKeptAndThenWritten)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(StorePath()).absolutePath()));
    // Holds a good dword, a bad dword, a line of control bytes, a high byte and a zero byte, a
    // good text, and at the end a text with no closing quote and no newline.
    const QByteArray damaged = Bytes(
        "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"
        "\"Good\"=dword:00000005\n"
        "\"Bad\"=dword:zz\n"
        "\x01\x02\xff garbage\0\n"
        "\"Also\"=\"fine\"\n"
        "\"Cut\"=\"no end"s);
    WriteFile(StorePath(), damaged);

    auto store = Store();
    EXPECT_EQ(store.ReadValue(HKLM, "SOFTWARE", "Good"), RegistryValue::Dword(5));
    EXPECT_EQ(store.ReadValue(HKLM, "SOFTWARE", "Also"), RegistryValue::String("fine"));
    // The cut last value is dropped, not read as a shorter text.
    EXPECT_FALSE(store.ReadValue(HKLM, "SOFTWARE", "Cut").has_value());
    EXPECT_EQ(ReadFile(StorePath()), damaged) << "reading changes nothing";
    EXPECT_FALSE(QFileInfo::exists(StorePath() + ".damaged")) << "reading keeps no copy";

    // The first write over a damaged file saves its exact bytes to .damaged with mode 0600. It
    // then writes a clean file holding the readable values plus the new one.
    ASSERT_TRUE(store.WriteValue(HKLM, "SOFTWARE", "New", RegistryValue::Dword(6)));
    EXPECT_EQ(ReadFile(StorePath() + ".damaged"), damaged);
    EXPECT_EQ(FileMode(StorePath() + ".damaged"), 0600u);
    const auto rewritten = RegistryStore::Parse(ReadFile(StorePath()));
    EXPECT_FALSE(rewritten.damaged);
    EXPECT_EQ(rewritten.tree.ValueNames(HKLM, {"SOFTWARE"}), (std::vector<std::string>{"Also", "Good", "New"}));

    // The next write over a clean file keeps no copy; a second damage gets a copy of its own.
    ASSERT_TRUE(store.WriteValue(HKLM, "SOFTWARE", "New", RegistryValue::Dword(7)));
    EXPECT_FALSE(QFileInfo::exists(StorePath() + ".damaged.1"));
    // Appending a cut section line damages the file again.
    const QByteArray damagedAgain = ReadFile(StorePath()) + "[HKEY_LOCAL_MACHINE\\SOFTWA";
    WriteFile(StorePath(), damagedAgain);
    // .damaged is already taken, so this damage is copied to .damaged.1, and the first copy is
    // left as it was.
    ASSERT_TRUE(store.WriteValue(HKLM, "SOFTWARE", "New", RegistryValue::Dword(8)));
    EXPECT_EQ(ReadFile(StorePath() + ".damaged"), damaged);
    EXPECT_EQ(ReadFile(StorePath() + ".damaged.1"), damagedAgain);
    EXPECT_EQ(store.ReadValue(HKLM, "SOFTWARE", "New"), RegistryValue::Dword(8));
}

TEST_F(RegistryStoreTest, StorePathComesFromTheEnvironment)
{
    // With the environment as the fixture leaves it, the default path equals StorePath(), and a
    // store built without a path uses it.
    EXPECT_EQ(RegistryStore::DefaultPath(), StorePath());
    EXPECT_EQ(RegistryStore().FilePath(), StorePath());

    // Without that variable, the path falls under XDG_CONFIG_HOME; without that too, it falls
    // under Home()/.config.
    qunsetenv("KARVOLA_REGISTRY");
    EXPECT_EQ(RegistryStore::DefaultPath(), ConfigHome() + "/karvola/registry");

    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(RegistryStore::DefaultPath(), Home() + "/.config/karvola/registry");
}

// Two processes writing at the same time lose nothing: each write reads the
// other's latest file under the lock before it replaces it.
TEST_F(RegistryStoreTest, TwoProcessesWritingAtOnceLoseNoValue)
{
    constexpr int kValuesPerProcess = 1000;
    const char* const writers[] = {"first", "second"};
    std::vector<pid_t> children;
    for (const char* writer : writers) {
        // Each child writes 1000 names of its own through its own store and leaves with _exit,
        // which skips the exit handlers it copied from the test process.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            RegistryStore store(StorePath());
            int failures = 0;
            for (int n = 0; n < kValuesPerProcess; ++n) {
                const std::string name = std::string(writer) + std::to_string(n);
                // Any refused write makes the child exit with status 1.
                failures += store.WriteValue(HKCU, "Software\\Race", name, RegistryValue::String(name)) ? 0 : 1;
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        // The parent waits for each child and requires a normal exit with status 0.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write reported failure";
    }

    const RegistryStore store(StorePath());
    // All 2000 names must be present, each holding its own name as data, so no write dropped a
    // value the other process had written.
    EXPECT_EQ(store.ValueNames(HKCU, "Software\\Race").size(), 2u * kValuesPerProcess);
    for (const char* writer : writers) {
        for (int n = 0; n < kValuesPerProcess; ++n) {
            const std::string name = std::string(writer) + std::to_string(n);
            EXPECT_EQ(store.ReadValue(HKCU, "Software\\Race", name), RegistryValue::String(name)) << name;
        }
    }
}

}  // namespace
