// karvola-cli's writing commands, its entry names, its generator and its JSON output: what each
// command writes, what it refuses (with which exit code), and that a refusal leaves the vault
// file byte for byte as it was.

#include "cli/CliCommands.h"
#include "cli/CliEntryName.h"
#include "cli/CliSupport.h"
#include "cli/CliTerminal.h"
#include "core/Expiry.h"
#include "core/RecordList.h"
#include "core/VaultText.h"
#include "tests/cli/CliRunner.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OpenSslVault.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds a logon entry with a fixed user, URL and note. extra is placed just before </Entry>; one
// entry below uses it for an <Id> tag.
std::string Logon(const std::string& header, const std::string& description, const std::string& password,
                  const std::string& extra = {})
{
    return "<Entry><Header>" + header + "</Header><Description>" + description +
           "</Description><CreditCard>FALSE</CreditCard><UserID>user</UserID><Password>" + password +
           "</Password><URL>https://site.example</URL><Notes>kept note</Notes><Expires></Expires>"
           "<LockDownBrowser>FALSE</LockDownBrowser><PasswordOld></PasswordOld>" +
           extra + "</Entry>";
}

// Two entries that "A/B/C" names both (category "A/B", and description "B/C"), one with a
// record id, a card and an empty category.
const std::string kText = "<Version>1.1</Version>" + Logon("Web sites", "Forum", "old-pw") +
                          Logon("Web sites", "Bank", "bank-pw") + Logon("Email accounts", "Mail", "mail-pw") +
                          Logon("A/B", "C", "c-pw") + Logon("A", "B/C", "bc-pw", "<Id>rec-42</Id>") +
                          "<Entry><Header>Credit Cards</Header><Description>Visa</Description>"
                          "<CreditCard>TRUE</CreditCard><CardNumber>4111</CardNumber><CCVNumber>123</CCVNumber>"
                          "<BillingPhone>555</BillingPhone></Entry>"
                          "<Entry><Header>Empty one</Header></Entry>";

// The fixture holds one temporary folder and the vault path. SetUp is also called at the start of
// every table case, which rewrites the vault so each case starts from kText.
class CliWriteTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Points XDG_RUNTIME_DIR at the test's temporary folder, so anything the program places
        // under that variable stays inside a folder that is removed with the test.
        qputenv("XDG_RUNTIME_DIR", m_dir.path().toUtf8());
        m_vault = m_dir.filePath(QStringLiteral("vault.kvf")).toStdString();
        // Overwrites any earlier vault at the path with kText encrypted with "pw".
        std::ofstream(m_vault, std::ios::binary) << testvault::OpenSslCrypt(kText, "pw", true);
    }
    // The words with VAULT standing for the vault's path.
    std::vector<std::string> Words(std::vector<std::string> words) const
    {
        // Replaces every word that is exactly VAULT with the vault path; the words are taken by
        // value, so the caller's list is unchanged.
        for (std::string& word : words) {
            if (word == "VAULT")
                word = m_vault;
        }
        return words;
    }
    // Decrypts the file as it is now with "pw". A command that re-keyed or damaged the vault would
    // show up through this text.
    std::string Text() const { return testvault::OpenSslCrypt(ReadFile(m_vault), "pw", false); }
    RecordList List() const { return BuildRecordList(Text()); }
    // The one entry `name` names now; empty when not exactly one.
    std::string Entry(const std::string& name) const
    {
        const RecordList list = List();
        const std::vector<std::size_t> found = FindNamedEntries(list.records, name);
        return found.size() == 1 ? list.records[found[0]] : std::string();
    }
    std::set<std::string> Categories() const
    {
        // Category names from the parsed tree, so a category with no entries still counts.
        std::set<std::string> names;
        for (const RecordTreeCategory& category : List().categories)
            names.insert(category.name);
        return names;
    }

    QTemporaryDir m_dir;
    std::string m_vault;
};

TEST_F(CliWriteTest, EachCommandWritesWhatItSaysAndRefusesWithItsExitCode)
{
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::string input;
        int exitCode;
        // A case with a null check that exits with kExitOk, such as the dry run, falls into the
        // unchanged-file check in the loop below.
        std::function<void(const CliWriteTest&)> check;  // after a success; a refusal writes nothing
    };
    const Case cases[] = {
        {"add",
         {"add", "VAULT", "--category", "web SITES", "--description", "Shop", "--user", "me", "--url",
          "https://s.example", "--notes", "n", "--expires", "2031-05-06", "--lock-down"},
         "pw\nshop-pw\n",
         kExitOk,
         [](const CliWriteTest& t) {
             // The category was given as "web SITES". Looking the entry up as "Web sites/Shop" and
             // reading the header below shows it joined the existing category under its stored
             // spelling.
             const std::string shop = t.Entry("Web sites/Shop");
             EXPECT_EQ(GetTagValue(shop, Tag::Header), "Web sites");  // the existing spelling
             EXPECT_EQ(GetTagValue(shop, Tag::Password), "shop-pw");
             EXPECT_EQ(GetTagValue(shop, Tag::UserID), "me");
             // The stored expiry value is turned back into a date, so the test does not depend on
             // how the date is stored.
             EXPECT_EQ(ExpiryIsoDate(GetTagValue(shop, Tag::Expires)), "2031-05-06");
             EXPECT_EQ(GetTagValue(shop, Tag::LockDownBrowser), "TRUE");
             // Exactly one record is added, and nothing else is merged or removed.
             EXPECT_EQ(t.List().records.size(), BuildRecordList(kText).records.size() + 1);
         }},
        {"add, generated",
         {"add", "VAULT", "--category", "New", "--description", "Gen", "--generate", "--length", "31", "--no-symbols"},
         "pw\n",
         kExitOk,
         [](const CliWriteTest& t) {
             // The lowercase "new/gen" finds the entry created as "New"/"Gen", so name lookup
             // ignores letter case.
             const std::string password = GetTagValue(t.Entry("new/gen"), Tag::Password);
             EXPECT_EQ(password.size(), 31u);
             // --length 31 with --no-symbols gives 31 characters, all letters or digits.
             EXPECT_EQ(password.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
                       std::string::npos);
             EXPECT_EQ(GetTagValue(t.Entry("new/gen"), Tag::Expires), "");  // never, unless asked
         }},
        {"add, name taken",
         {"add", "VAULT", "--category", "Web Sites", "--description", "FORUM"},
         "pw\nx\n",
         kExitNotFound,
         nullptr},
        {"add, no description", {"add", "VAULT", "--category", "Web sites"}, "pw\nx\n", kExitUsage, nullptr},
        {"add, markup",
         {"add", "VAULT", "--category", "W", "--description", "a</Entry>b"},
         "pw\nx\n",
         kExitUsage,
         nullptr},
        {"add, password markup",
         {"add", "VAULT", "--category", "W", "--description", "D"},
         "pw\nx<Notes>y\n",
         kExitUsage,
         nullptr},
        {"add, bad date",
         {"add", "VAULT", "--category", "W", "--description", "D", "--expires", "2031-13-01"},
         "pw\nx\n",
         kExitUsage,
         nullptr},
        {"add, not Windows-1252",
         {"add", "VAULT", "--category", "W", "--description", "\xE2\x98\x83"},
         "pw\nx\n",
         kExitUsage,
         nullptr},
        {"add, wrong password",
         {"add", "VAULT", "--category", "W", "--description", "D"},
         "PW\nx\n",
         kExitWrongPassword,
         nullptr},
        {"add, no entry password",
         {"add", "VAULT", "--category", "W", "--description", "D"},
         "pw\n",
         kExitUsage,
         nullptr},
        {"add-card",
         {"add-card", "VAULT", "--category", "Credit Cards", "--description", "Amex", "--card-expiry", "02/31"},
         "pw\n3782\n9999\n",
         kExitOk,
         [](const CliWriteTest& t) {
             // add-card reads the card number and then the verification number, one line each,
             // after the vault password.
             const std::string amex = t.Entry("Credit Cards/Amex");
             EXPECT_TRUE(IsCreditCardRecord(amex));
             EXPECT_EQ(GetTagValue(amex, Tag::CardNumber), "3782");
             EXPECT_EQ(GetTagValue(amex, Tag::CCVNumber), "9999");
             EXPECT_EQ(GetTagValue(amex, Tag::Expiredate), "02/31");
         }},
        {"edit, password and notes",
         {"edit", "VAULT", "web sites/FORUM", "--password", "--notes", "new note"},
         "pw\nnew-pw\n",
         kExitOk,
         [](const CliWriteTest& t) {
             const std::string forum = t.Entry("Web sites/Forum");
             EXPECT_EQ(GetTagValue(forum, Tag::Password), "new-pw");
             // The replaced password "old-pw" moves into PasswordOld.
             EXPECT_EQ(GetTagValue(forum, Tag::PasswordOld), "old-pw");  // as the editor keeps it
             EXPECT_EQ(GetTagValue(forum, Tag::Notes), "new note");
             EXPECT_EQ(GetTagValue(forum, Tag::UserID), "user");  // not given: unchanged
             EXPECT_EQ(GetTagValue(forum, Tag::URL), "https://site.example");
         }},
        {"edit, by record id",
         {"edit", "VAULT", "rec-42", "--user", "someone", "--no-lock-down"},
         "pw\n",
         kExitOk,
         [](const CliWriteTest& t) {
             // "rec-42" is matched by the record's Id tag, not by its category and description.
             const std::string entry = t.Entry("rec-42");
             EXPECT_EQ(GetTagValue(entry, Tag::UserID), "someone");
             EXPECT_EQ(GetTagValue(entry, Tag::Password), "bc-pw");
             // PasswordOld stays empty because this edit did not change the password.
             EXPECT_EQ(GetTagValue(entry, Tag::PasswordOld), "");  // the password stayed
             // The Id tag is read by its name as a string and must survive the edit.
             EXPECT_EQ(GetTagValue(entry, "Id"), "rec-42");
         }},
        {"edit, card number",
         {"edit", "VAULT", "Credit Cards/Visa", "--card-number"},
         "pw\n4222\n",
         kExitOk,
         [](const CliWriteTest& t) {
             EXPECT_EQ(GetTagValue(t.Entry("Credit Cards/Visa"), Tag::CardNumber), "4222");
             // Changing only the card number leaves the verification number as it was.
             EXPECT_EQ(GetTagValue(t.Entry("Credit Cards/Visa"), Tag::CCVNumber), "123");
         }},
        {"edit, card fields on a logon",
         {"edit", "VAULT", "Web sites/Forum", "--bank", "B"},
         "pw\n",
         kExitUsage,
         nullptr},
        {"edit, onto another's name",
         {"edit", "VAULT", "Web sites/Forum", "--description", "bank"},
         "pw\n",
         kExitNotFound,
         nullptr},
        {"edit, no such entry", {"edit", "VAULT", "Web sites/Nothing", "--notes", "x"}, "pw\n", kExitNotFound, nullptr},
        {"edit, ambiguous", {"edit", "VAULT", "a/b/c", "--notes", "x"}, "pw\n", kExitNotFound, nullptr},
        {"rm",
         {"rm", "VAULT", "Email accounts/Mail"},
         "pw\n",
         kExitOk,
         [](const CliWriteTest& t) {
             EXPECT_EQ(t.Entry("Email accounts/Mail"), "");
             // Removing the last entry of "Email accounts" keeps the category itself.
             EXPECT_EQ(t.Categories().count("Email accounts"), 1u);  // the emptied category stays
         }},
        {"rm, ambiguous", {"rm", "VAULT", "A/B/C"}, "pw\n", kExitNotFound, nullptr},
        {"rm, a category's name", {"rm", "VAULT", "Empty one"}, "pw\n", kExitNotFound, nullptr},
        {"rmcat, empty",
         {"rmcat", "VAULT", "EMPTY ONE"},
         "pw\n",
         kExitOk,
         [](const CliWriteTest& t) { EXPECT_EQ(t.Categories().count("Empty one"), 0u); }},
        {"rmcat, not empty", {"rmcat", "VAULT", "Web sites"}, "pw\n", kExitUsage, nullptr},
        {"rmcat, forced",
         {"rmcat", "--force", "VAULT", "Web sites"},
         "pw\n",
         kExitOk,
         [](const CliWriteTest& t) {
             // --force removes the category together with its entries, while other categories keep
             // theirs.
             EXPECT_EQ(t.Categories().count("Web sites"), 0u);
             EXPECT_EQ(t.Entry("Web sites/Bank"), "");
             EXPECT_NE(t.Entry("Email accounts/Mail"), "");
         }},
        {"rmcat, none", {"rmcat", "VAULT", "Nothing"}, "pw\n", kExitNotFound, nullptr},
        {"mv",
         {"mv", "VAULT", "Web sites/Bank", "email ACCOUNTS"},
         "pw\n",
         kExitOk,
         [](const CliWriteTest& t) {
             // mv keeps the entry's password and rewrites its Header to the target category's
             // stored spelling, although the target was typed "email ACCOUNTS".
             EXPECT_EQ(GetTagValue(t.Entry("Email accounts/Bank"), Tag::Password), "bank-pw");
             EXPECT_EQ(GetTagValue(t.Entry("Email accounts/Bank"), Tag::Header), "Email accounts");
             EXPECT_EQ(t.Entry("Web sites/Bank"), "");
         }},
        {"mv, into a new category",
         {"mv", "VAULT", "Email accounts/Mail", "Archive"},
         "pw\n",
         kExitOk,
         [](const CliWriteTest& t) {
             EXPECT_NE(t.Entry("Archive/Mail"), "");
             // Moving into a new category creates "Archive", and the emptied source category
             // stays.
             EXPECT_EQ(t.Categories().count("Email accounts"), 1u);
         }},
        {"mv, name taken there", {"mv", "VAULT", "A/B/C", "Web sites"}, "pw\n", kExitNotFound, nullptr},
        {"rename-cat",
         {"rename-cat", "VAULT", "web sites", "Sites"},
         "pw\n",
         kExitOk,
         [](const CliWriteTest& t) {
             // Every entry of the renamed category moves under "Sites", and no "Web sites"
             // category remains.
             EXPECT_EQ(t.Categories().count("Web sites"), 0u);
             EXPECT_NE(t.Entry("Sites/Forum"), "");
             EXPECT_NE(t.Entry("Sites/Bank"), "");
         }},
        {"rename-cat, letter case only",
         {"rename-cat", "VAULT", "Web sites", "Web Sites"},
         "pw\n",
         kExitOk,
         [](const CliWriteTest& t) {
             // A rename that changes only letter case is allowed. It rewrites the category and the
             // Header of its entries, which are still found by a lowercase name.
             EXPECT_EQ(t.Categories().count("Web Sites"), 1u);
             EXPECT_EQ(GetTagValue(t.Entry("web sites/forum"), Tag::Header), "Web Sites");
         }},
        {"rename-cat, onto an existing one",
         {"rename-cat", "VAULT", "Web sites", "email accounts"},
         "pw\n",
         kExitNotFound,
         nullptr},
        {"rename-cat, merged",
         {"rename-cat", "--merge", "VAULT", "Web sites", "email accounts"},
         "pw\n",
         kExitOk,
         [](const CliWriteTest& t) {
             // --merge folds "Web sites" into the existing category under that category's spelling
             // and keeps the entries already there.
             EXPECT_EQ(t.Categories().count("Web sites"), 0u);
             EXPECT_EQ(GetTagValue(t.Entry("Email accounts/Forum"), Tag::Header), "Email accounts");
             EXPECT_NE(t.Entry("Email accounts/Mail"), "");
         }},
        {"rename-cat, none", {"rename-cat", "VAULT", "Nothing", "X"}, "pw\n", kExitNotFound, nullptr},
        {"usage", {"rm", "VAULT"}, "pw\n", kExitUsage, nullptr},
        {"unknown option", {"rm", "--frobnicate", "VAULT", "Web sites/Bank"}, "pw\n", kExitUsage, nullptr},
        {"dry run", {"rmcat", "--dry-run", "VAULT", "Web sites"}, "pw\n", kExitOk, nullptr},
    };
    // Cases run in order on one fixture, and earlier cases write to the vault, so each one calls
    // SetUp first to start from kText.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const std::string before = ReadFile(m_vault);
        const CliRun run = RunCliWords(Words(c.words), c.input);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // Only a success that has a check runs it. A refusal, or a success without a check (the
        // dry run), must leave the file byte for byte unchanged.
        if (c.check && run.exitCode == kExitOk) {
            c.check(*this);
        } else {
            EXPECT_EQ(ReadFile(m_vault), before) << "the vault changed";
            if (run.exitCode != kExitOk) {
                // Every refusal names the program in its message. The loop below also checks that
                // no vault secret, nor the passwords typed in, appears on standard error.
                EXPECT_NE(run.err.find("karvola-cli"), std::string::npos) << run.err;
            }
        }
        // No secret of the vault reaches a message.
        for (const char* secret : {"old-pw", "bank-pw", "mail-pw", "4111", "shop-pw", "new-pw"})
            EXPECT_EQ(run.err.find(secret), std::string::npos) << secret;
    }
}

TEST_F(CliWriteTest, AnAmbiguousNameIsRefusedWithEveryEntryItNamesListed)
{
    const std::string before = ReadFile(m_vault);
    for (const char* command : {"rm", "edit", "show", "mv"}) {
        SCOPED_TRACE(command);
        // The lowercase "a/b/c" matches both "A/B" + "C" and "A" + "B/C", so each command must
        // refuse it.
        std::vector<std::string> words = {command, m_vault, "a/b/c"};
        // edit needs at least one change and mv needs a target, so those commands get extra words.
        if (std::string(command) == "edit")
            words.insert(words.end(), {"--notes", "x"});
        if (std::string(command) == "mv")
            words.push_back("Elsewhere");
        const CliRun run = RunCliWords(words, "pw\n");
        EXPECT_EQ(run.exitCode, kExitNotFound);
        // The message counts the matches and lists each one on its own line. Only the entry that
        // has an id is shown with "(id rec-42)".
        EXPECT_NE(run.err.find("names 2 entries"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("  A/B/C\n"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("  A/B/C  (id rec-42)\n"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // None of the four refusals wrote anything.
    EXPECT_EQ(ReadFile(m_vault), before);
    // Either one by its id, or by a name that splits one way only.
    EXPECT_EQ(RunCliWords(Words({"rm", "VAULT", "rec-42"}), "pw\n").exitCode, kExitOk);
    // Once rec-42 is gone, "a/b/c" names only the "A/B" + "C" entry, so the same name now works.
    // After that, nothing matches it.
    EXPECT_EQ(RunCliWords(Words({"rm", "VAULT", "a/b/c"}), "pw\n").exitCode, kExitOk);
    EXPECT_TRUE(FindNamedEntries(List().records, "A/B/C").empty());
}

TEST_F(CliWriteTest, DryRunsListWhatWouldChangeAndWriteNothing)
{
    const std::string before = ReadFile(m_vault);
    // A dry run lists every entry the change would touch as "Category/Description", one per line,
    // sorted by description within the category.
    CliRun run = RunCliWords(Words({"rmcat", "--dry-run", "VAULT", "web sites"}), "pw\n");
    EXPECT_EQ(run.exitCode, kExitOk) << run.err;
    EXPECT_EQ(run.out, "Web sites/Bank\nWeb sites/Forum\n");
    run = RunCliWords(Words({"mv", "--dry-run", "--json", "VAULT", "Web sites/Bank", "Archive"}), "pw\n");
    EXPECT_EQ(run.exitCode, kExitOk) << run.err;
    // The JSON shows the entry where it would end up and leaves the password out unless asked.
    EXPECT_NE(run.out.find("\"category\":\"Archive\",\"description\":\"Bank\""), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("bank-pw"), std::string::npos);
    run = RunCliWords(Words({"rm", "--dry-run", "--json", "--show-secrets", "VAULT", "Web sites/Bank"}), "pw\n");
    // --show-secrets adds the password to the dry run's JSON.
    EXPECT_NE(run.out.find("\"password\":\"bank-pw\""), std::string::npos) << run.out;
    EXPECT_EQ(ReadFile(m_vault), before);
}

// Runs `python3 -m json.tool` on `json`: true when it parses.
bool ParsesAsJson(const std::string& json)
{
    // Returns false when python3 cannot start, so a machine without python3 fails these checks
    // rather than skipping them.
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("json.tool")});
    if (!python.waitForStarted())
        return false;
    python.write(json.data(), static_cast<qint64>(json.size()));
    python.closeWriteChannel();
    // true only on a normal exit with code 0 within 30 seconds.
    return python.waitForFinished(30000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

TEST_F(CliWriteTest, JsonParsesAndHoldsSecretsOnlyWhenAsked)
{
    struct Case {
        std::vector<std::string> words;
        bool secrets;
    };
    const Case cases[] = {
        {{"ls", "--json", "VAULT"}, false},
        {{"ls", "--json", "--show-secrets", "VAULT"}, true},
        {{"show", "--json", "VAULT", "Web sites/Forum"}, false},
        {{"show", "--json", "--show-secrets", "VAULT", "Web sites/Forum"}, true},
        {{"rmcat", "--dry-run", "--json", "VAULT", "Web sites"}, false},
    };
    // Each output must parse as JSON. Its holding a password value ("old-pw") and a "password" key
    // must both match the case's secrets flag.
    for (const Case& c : cases) {
        const CliRun run = RunCliWords(Words(c.words), "pw\n");
        SCOPED_TRACE(run.out);
        ASSERT_EQ(run.exitCode, kExitOk) << run.err;
        EXPECT_TRUE(ParsesAsJson(run.out));
        EXPECT_EQ(run.out.find("old-pw") != std::string::npos, c.secrets);
        EXPECT_EQ(run.out.find("\"password\"") != std::string::npos, c.secrets);
    }
    // Plain show hides the secrets of both kinds of entry unless asked.
    CliRun run = RunCliWords(Words({"show", "VAULT", "Credit Cards/Visa"}), "pw\n");
    // Without --show-secrets, plain show prints neither the card number nor the verification
    // number "123".
    EXPECT_EQ(run.out.find("4111"), std::string::npos);
    EXPECT_EQ(run.out.find("123"), std::string::npos);
    run = RunCliWords(Words({"show", "--show-secrets", "VAULT", "Credit Cards/Visa"}), "pw\n");
    EXPECT_NE(run.out.find("4111"), std::string::npos);
}

TEST(CliGenerateTest, GeneratesByTheOptionsAndRefusesImpossibleOnes)
{
    struct Case {
        std::vector<std::string> words;
        int exitCode;
        std::size_t length;
        std::string allowed;
    };
    const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string lower = "abcdefghijklmnopqrstuvwxyz";
    const std::string digits = "0123456789";
    // The default run, with no options, may draw from all four character sets.
    const std::string symbols = "!\"#$%&'()*+,-./";
    const Case cases[] = {
        {{"generate"}, kExitOk, 20, upper + lower + digits + symbols},
        {{"generate", "--length", "64", "--no-symbols", "--no-upper"}, kExitOk, 64, lower + digits},
        {{"generate", "--length", "40", "--no-upper", "--no-lower", "--no-symbols", "--exclude", "13579"},
         kExitOk,
         40,
         "02468"},
        {{"generate", "--no-upper", "--no-lower", "--no-digits", "--no-symbols"}, kExitUsage, 0, ""},
        {{"generate", "--length", "0"}, kExitUsage, 0, ""},
        {{"generate", "--length", "ten"}, kExitUsage, 0, ""},
        {{"generate", "--no-upper", "--no-lower", "--no-symbols", "--exclude", "0123456789"}, kExitUsage, 0, ""},
        {{"generate", "extra"}, kExitUsage, 0, ""},
    };
    // The refusing cases are a length of 0, a length that is not a number, every class turned off,
    // an exclusion that empties the only class left, and an extra argument. All exit with
    // kExitUsage.
    for (const Case& c : cases) {
        const CliRun run = RunCliWords(c.words, "");
        SCOPED_TRACE(c.words.back());
        ASSERT_EQ(run.exitCode, c.exitCode) << run.err;
        if (c.exitCode != kExitOk) {
            // A refused generate prints nothing on standard output.
            EXPECT_EQ(run.out, "");
            continue;
        }
        // The output is the password plus one newline.
        ASSERT_EQ(run.out.size(), c.length + 1);
        // The first character outside the allowed set must be at index length, which is the
        // newline. For a length of 64, index 64 holds '\n'.
        EXPECT_EQ(run.out.find_first_not_of(c.allowed), c.length) << run.out;
    }
    // Two draws differ.
    EXPECT_NE(RunCliWords({"generate", "--length", "32"}, "").out, RunCliWords({"generate", "--length", "32"}, "").out);
}

// The command lists of --help and of the manual page are the program's own command table.
TEST(CliDocumentationTest, HelpAndManualPageListEveryCommand)
{
    // The command table must hold no duplicate name, otherwise comparing sets would hide the
    // duplicate.
    const std::vector<std::string> names = CliCommandNames();
    const std::set<std::string> table(names.begin(), names.end());
    ASSERT_EQ(table.size(), names.size());

    const CliRun help = RunCliWords({"--help"}, "");
    std::set<std::string> listed;
    // Reading starts at the "Commands:" heading, and the getline below skips the heading itself.
    std::istringstream lines(help.out.substr(help.out.find("Commands:\n")));
    std::string line;
    std::getline(lines, line);
    // Each line indented by two spaces adds the word between the indent and the next space.
    // Reading stops at the first line without that indent.
    while (std::getline(lines, line) && line.rfind("  ", 0) == 0)
        listed.insert(line.substr(2, line.find(' ', 2) - 2));
    EXPECT_EQ(listed, table);
    for (const std::string& name : names) {
        // Each command's own help starts with its usage line and includes an "Example: " line.
        const CliRun one = RunCliWords({name, "--help"}, "");
        EXPECT_EQ(one.exitCode, kExitOk);
        EXPECT_EQ(one.out.rfind("usage: karvola-cli " + name, 0), 0u) << one.out;
        EXPECT_NE(one.out.find("Example: "), std::string::npos) << name;
    }

    // The manual page as the package builds it, from the program's own help.
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QProcess cmake;
    // The CMake script runs in -P mode with help2man and gzip, as the package build does. It
    // writes karvola-cli.1.gz into the temporary folder out.
    cmake.start(QStringLiteral(KARVOLA_CMAKE_COMMAND),
                {QStringLiteral("-DHELP2MAN=help2man"), QStringLiteral("-DGZIP=gzip"),
                 QStringLiteral("-DCLI=" KARVOLA_CLI_PATH), QStringLiteral("-DINCLUDES=" KARVOLA_MAN_INCLUDES),
                 QStringLiteral("-DOUT=") + out.path(), QStringLiteral("-DDATE=2026-01-01"), QStringLiteral("-P"),
                 QStringLiteral(KARVOLA_MAN_SCRIPT)});
    // The manual page build gets up to two minutes, and its standard error is shown if it fails.
    ASSERT_TRUE(cmake.waitForFinished(120000));
    ASSERT_EQ(cmake.exitCode(), 0) << cmake.readAllStandardError().toStdString();
    QProcess gunzip;
    // gzip -dc writes the uncompressed page to standard output, where it is read as text.
    gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), out.filePath(QStringLiteral("karvola-cli.1.gz"))});
    ASSERT_TRUE(gunzip.waitForFinished(30000));
    std::istringstream page(gunzip.readAllStandardOutput().toStdString());
    std::set<std::string> documented;
    std::string previous;
    while (std::getline(page, line)) {
        // Each command's subsection: ".TP" then ".B <synopsis>".
        if (previous == ".TP" && line.rfind(".B ", 0) == 0)
            documented.insert(line.substr(3, line.find(' ', 3) - 3));
        // previous holds the line before the current one, so ".TP" followed by ".B name" can be
        // detected.
        previous = line;
    }
    // Every command in the table has a subsection in the manual page, and the page has none beyond
    // them.
    EXPECT_EQ(documented, table);
}

}  // namespace
