/*
 * Tests for reading import files and planning their merge into a vault. ReadImportData takes raw
 * bytes plus options, which can force a format or map fields to column names. It detects the
 * format and returns either entries or an error carrying a line number and message. PlanImport
 * then compares those entries with a vault text and sorts them into updated, added, skipped and
 * problem lists. It returns new vault text only when something changes. Fixture files come from
 * the directory named by KARVOLA_IMPORT_DATA, and Describe flattens an entry into one comparable
 * string.
 */
#include "core/EntryFields.h"
#include "core/Expiry.h"
#include "core/ImportFile.h"
#include "core/ImportPlan.h"
#include "core/VaultText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The file is read in binary mode so that "\r\n" inside fields survives unchanged. A file that
// cannot be opened gives an empty string here, not an error.
std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(KARVOLA_IMPORT_DATA) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// This wrapper exists so a test can pass bytes alone and get default options.
ImportRead Read(std::string_view bytes, ImportOptions options = {})
{
    return ReadImportData(bytes, options);
}

// category / description / user / password / url / notes of a logon, the card's fields for a card.
std::string Describe(const ImportedEntry& e)
{
    // A card entry takes its fields from cards but its notes from logon.notes. The "card " prefix
    // keeps it from matching a logon string by accident.
    if (e.card)
        return "card " + e.cards.header + "|" + e.cards.description + "|" + e.cards.nameOnCard + "|" +
               e.cards.cardType + "|" + e.cards.cardNumber + "|" + e.cards.expireDate + "|" + e.cards.ccvNumber + "|" +
               e.logon.notes;
    return e.logon.header + "|" + e.logon.description + "|" + e.logon.userId + "|" + e.logon.password + "|" +
           e.logon.url + "|" + e.logon.notes;
}

// Each fixture's entries are listed in file order, each as a Describe() string.
struct FormatCase {
    const char* file;
    ImportFormat format;
    std::vector<std::string> entries;  // Describe() of each, in file order
};

// Each fixture must read without error, be detected as the listed format, and give exactly these
// entries. Fields that have no column of their own land in notes, joined with "\r\n" as "Label:
// value" lines. Reading leaves a missing name as an empty description.
TEST(ImportTest, EveryKnownFileIsRecognisedAndEveryFieldLands)
{
    const std::vector<FormatCase> cases = {
        {"chromium.csv",
         ImportFormat::Chromium,
         {"|GitHub|alice|gh-pass|https://github.com/login|two\r\nlines",
          "||bob|pa,ss|https://mail.example.com/inbox|"}},
        {"chromium-old.csv", ImportFormat::Chromium, {"|Site|u|p|https://site.example|"}},
        {"firefox.csv",
         ImportFormat::Firefox,
         {"||carol|fx\"pw|https://www.z\xC3\xBCrich.example|",
          "||dave|p2|https://intranet.example:8443|HTTP realm: Intranet realm"}},
        {"bitwarden.csv",
         ImportFormat::BitwardenCsv,
         {"Social / Friends|Chat|erin|tw-pw|https://chat.example|my notes\r\npin: 1234\r\nTOTP: JBSWY3DPEHPK3PXP",
          "|Bank|frank|bank-pw|https://bank.example|"}},
        {"bitwarden.json",
         ImportFormat::BitwardenJson,
         {"Work / Mail|Office mail|grace|gr\xC3\xA2"
          "ce-pw|https://mail.work.example|"
          "Web site 2: https://webmail.work.example\r\nRecovery code: R-77",
          "card |Travel card|Grace Hopper|Visa|4111111111111111|07/2031|737|Notes: for trips"}},
        {"keepass.xml",
         ImportFormat::KeePassXml,
         {"|Top|alice|pw&1|https://top.example.com/login|line1\r\nline2 Z\xC3\xBCrich\r\nTOTP: "
          "otpauth://totp/x?secret=ABC\r\nPin: 1234",
          "Email / Work|Mail|bob|secret\"2||"}},
        {"keepassxc.csv",
         ImportFormat::KeePassXcCsv,
         {"|Top|alice|pw&1|https://top.example.com/login|line1\r\nline2 Z\xC3\xBCrich\r\nTOTP: "
          "otpauth://totp/Top:alice?secret=ABC&period=30&digits=6&issuer=Top",
          "Email / Work|Mail|bob|secret\"2||"}},
    };
    for (const FormatCase& c : cases) {
        const ImportRead read = Read(Fixture(c.file));
        // The streamed message is evaluated only when the assertion fails, which is the only time
        // read.error holds a value to dereference.
        ASSERT_FALSE(read.error) << c.file << ": line " << read.error->line << " " << read.error->message;
        EXPECT_EQ(read.format, c.format) << c.file;
        std::vector<std::string> got;
        for (const ImportedEntry& e : read.entries)
            got.push_back(Describe(e));
        EXPECT_EQ(got, c.entries) << c.file;
    }
}

// The second entry's date must read back as the same count that ExpiresFromIsoDate gives. The
// third entry's raw count must stay as written.
TEST(ImportTest, OwnExportReadsBackWithItsExpiry)
{
    const ImportRead read = Read(Fixture("karvola.csv"));
    ASSERT_FALSE(read.error);
    EXPECT_EQ(read.format, ImportFormat::KarvolaCsv);
    ASSERT_EQ(read.entries.size(), 3u);
    EXPECT_TRUE(read.entries[0].card);
    EXPECT_EQ(read.entries[0].cards.billingPhone, "555");
    // Both the date and the count older exports wrote are read.
    EXPECT_EQ(read.entries[1].logon.expires, ExpiresFromIsoDate("2003-06-13"));
    EXPECT_EQ(read.entries[2].logon.expires, "127000000000000000");
    EXPECT_EQ(read.entries[2].logon.lockDownBrowser, "TRUE");
    EXPECT_EQ(read.entries[2].logon.passwordOld, "older");
}

// The line field is the 1-based line the error must name. messagePart is a substring the error
// message must contain.
struct BadCase {
    const char* name;
    std::string bytes;
    ImportOptions options;
    std::size_t line;
    const char* messagePart;
};

// Every malformed input must yield an error with the right line and no entries, so a partial read
// never reaches the planner.
TEST(ImportTest, MalformedFilesNameTheirLineAndGiveNoEntries)
{
    ImportOptions firefox;
    firefox.format = ImportFormat::Firefox;
    ImportOptions mapped;
    mapped.mapping = {{"description", "Title"}, {"password", "Secret"}};
    const std::vector<BadCase> cases = {
        {"unbalanced quote", "name,url,username,password\na,b,c,d\n\"e,f,g,h\n", {}, 3, "never closed"},
        {"wrong column count", "name,url,username,password\na,b,c,d\na,b,c\n", {}, 3, "3 fields"},
        {"unknown header", "Title,Login,Secret\nx,y,z\n", {}, 1, "mapping"},
        {"mapping names a missing column", "Title,Login,Pass\nx,y,z\n", mapped, 1, "no column 'Secret'"},
        {"binary", std::string("name,url\n\x01\x02\0\x03", 13), {}, 2, "binary"},
        {"invalid UTF-8", "name,url,username,password\na,b,c,d\nx,\xC3(,c,d\n", {}, 3, "UTF-8"},
        {"header of another kind", "name,url,username,password\na,b,c,d\n", firefox, 1, "Firefox"},
        {"encrypted JSON", "{\"encrypted\": true, \"items\": []}", {}, 1, "encrypted"},
        {"broken JSON", "{\n\"items\": [\n{\"name\": }\n]}", {}, 3, "JSON"},
        {"XML entities",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE k [<!ENTITY a \"aaaa\">]>\n<KeePassFile/>",
         {},
         2,
         "entities"},
        {"XML of another kind", "<html><body/></html>", {}, 1, "no KeePass"},
    };
    for (const BadCase& c : cases) {
        const ImportRead read = Read(c.bytes, c.options);
        ASSERT_TRUE(read.error) << c.name;
        EXPECT_EQ(read.error->line, c.line) << c.name << ": " << read.error->message;
        EXPECT_NE(read.error->message.find(c.messagePart), std::string::npos) << c.name << ": " << read.error->message;
        EXPECT_TRUE(read.entries.empty()) << c.name;
    }
    // Input one byte longer than kMaxImportFileBytes is refused before any parsing.
    EXPECT_TRUE(Read(std::string(kMaxImportFileBytes + 1, 'a')).error);
}

// Mapping keys are field names and values are column headers. Any CSV read this way reports
// MappedCsv, and an ISO date in the mapped expires column is converted to a count.
TEST(ImportTest, AnyCsvGoesThroughAMapping)
{
    ImportOptions options;
    options.mapping = {{"description", "Title"}, {"user", "Login"}, {"password", "Secret"}, {"expires", "Until"}};
    const ImportRead read = Read("Title,Login,Secret,Until\nShop,me,pw,2030-01-31\n", options);
    ASSERT_FALSE(read.error) << read.error->message;
    EXPECT_EQ(read.format, ImportFormat::MappedCsv);
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(Describe(read.entries[0]), "|Shop|me|pw||");
    EXPECT_EQ(read.entries[0].logon.expires, ExpiresFromIsoDate("2030-01-31"));
}

// Each entry text loses its first 7 and last 8 characters (7 + 8 = 15) before the records go to
// MakeSavedDocument.
std::string VaultWith(const std::vector<std::string>& entryTexts)
{
    std::vector<std::string> records;
    for (const std::string& text : entryTexts)
        records.push_back(text.substr(7, text.size() - 15));
    return MakeSavedDocument(records);
}

// Category and description are joined with "/" so each plan list compares as plain strings.
std::vector<std::string> Names(const std::vector<ImportedName>& names)
{
    std::vector<std::string> out;
    for (const ImportedName& name : names)
        out.push_back(name.category + "/" + name.description);
    return out;
}

// The vault's "imported" category matches the import's own category despite the letter case.
// GitHub is updated: the new password goes in, the old one moves to PasswordOld, and the notes
// stay. The unnamed entry is added under the vault's spelling, with the URL host as its
// description. Replaying the same entries against the result skips both, so ChangesVault is false
// and no text is returned.
TEST(ImportTest, ExistingEntriesAreUpdatedOrSkippedAndASecondImportChangesNothing)
{
    LogonFields github;
    github.header = "imported";  // the default category, in other letter case
    github.description = "GitHub";
    github.userId = "alice";
    github.password = "old-pass";
    github.url = "https://github.com/login";
    const std::string vault = VaultWith({MakeLogonRecord(github)});
    const ImportRead read = Read(Fixture("chromium.csv"));

    const ImportResult first = PlanImport(vault, read.entries, {}, true);
    EXPECT_EQ(Names(first.plan.updated), std::vector<std::string>{"Imported/GitHub"});
    EXPECT_EQ(Names(first.plan.added), std::vector<std::string>{"Imported/mail.example.com"});
    EXPECT_TRUE(first.plan.skipped.empty());
    ASSERT_TRUE(first.text);
    const std::vector<std::string> records = SplitRecords(*first.text);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(GetTagValue(records[0], Tag::Password), "gh-pass");
    EXPECT_EQ(GetTagValue(records[0], Tag::PasswordOld), "old-pass");
    EXPECT_EQ(GetTagValue(records[0], Tag::Notes), "");  // only the password changes
    EXPECT_EQ(GetTagValue(records[1], Tag::Header), "imported");
    EXPECT_EQ(GetTagValue(records[1], Tag::Description), "mail.example.com");  // the host, for want of a name

    const ImportResult second = PlanImport(*first.text, read.entries, {}, true);
    EXPECT_EQ(second.plan.skipped.size(), 2u);
    EXPECT_FALSE(second.plan.ChangesVault());
    EXPECT_FALSE(second.text);
}

// In a UTF-8 vault a category in other letters' case is the same category, as the tree shows
// it: "ПОЧТА" finds the entries of "Почта", and the import takes the vault's spelling.
TEST(ImportTest, AUtf8VaultMatchesCategoriesByUnicodeCase)
{
    LogonFields mail;
    mail.header = "\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0";  // Почта
    mail.description = "Home";
    mail.userId = "ann";
    mail.password = "same";
    mail.url = "https://mail.example";
    const std::string vault = VaultWith({MakeLogonRecord(mail)});
    ImportOptions options;
    options.mapping = {
        {"category", "Folder"}, {"description", "Title"}, {"user", "Login"}, {"password", "Secret"}, {"url", "Site"}};
    const ImportRead read = Read(
        "Folder,Title,Login,Secret,Site\n"
        "\xD0\x9F\xD0\x9E\xD0\xA7\xD0\xA2\xD0\x90,Home,ann,same,https://mail.example\n"  // ПОЧТА
        "\xD0\x9F\xD0\x9E\xD0\xA7\xD0\xA2\xD0\x90,Work,bob,other,https://work.example\n",
        options);
    ASSERT_FALSE(read.error);
    ImportSettings utf8;
    utf8.encoding = VaultTextEncoding::Utf8;
    // With UTF-8 encoding the upper-case category finds the vault's one. The identical "Home"
    // entry is skipped, and "Work" is added under the vault's spelling of the category.
    const ImportResult result = PlanImport(vault, read.entries, utf8, true);
    EXPECT_EQ(result.plan.skipped.size(), 1u);
    ASSERT_EQ(result.plan.added.size(), 1u);
    ASSERT_TRUE(result.text);
    const std::vector<std::string> records = SplitRecords(*result.text);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(GetTagValue(records[1], Tag::Header), mail.header);
}

TEST(ImportTest, EntriesALegacyVaultCannotHoldRefuseTheWholeImport)
{
    ImportOptions options;
    options.mapping = {{"description", "Title"}, {"password", "Secret"}, {"notes", "Notes"}};
    const ImportRead read = Read(
        "Title,Secret,Notes\nPlain,pw,ok\n\xD0\x9F\xD0\xBE\xD1\x87\xD1\x82\xD0\xB0,"
        "\xE5\xAF\x86,x\nMarkup,pw,<Notes>\n",
        options);
    ASSERT_FALSE(read.error);
    const ImportResult result = PlanImport(MakeNewVaultText(true), read.entries, {}, true);
    ASSERT_EQ(result.plan.problems.size(), 2u);
    EXPECT_NE(result.plan.problems[0].find("line 3"), std::string::npos);
    EXPECT_NE(result.plan.problems[1].find("markup"), std::string::npos);
    // Problems name the line and the reason but must never echo the password bytes.
    for (const std::string& problem : result.plan.problems)
        EXPECT_EQ(problem.find("\xE5\xAF\x86"), std::string::npos) << "a password shown: " << problem;
    EXPECT_FALSE(result.text);

    ImportSettings utf8;
    utf8.encoding = VaultTextEncoding::Utf8;
    // Switching to UTF-8 clears the encoding problem, but the markup problem remains.
    EXPECT_EQ(PlanImport(MakeNewVaultText(true), read.entries, utf8, true).plan.problems.size(), 1u);
}

// A logon with commas, quotes, line breaks, an expiry, the lock flag and an old password, plus a
// card with a byte above ASCII, is exported to CSV. It is read back and planned into a new vault,
// and every tag in kEntryFieldTags must match the original, in order.
TEST(ImportTest, ExportThenImportIntoANewVaultGivesTheSameEntries)
{
    LogonFields logon;
    logon.header = "Web sites";
    logon.description = "Caf\xE9, \"online\"";
    logon.userId = "jo";
    logon.password = "p,w\"x";
    logon.url = "https://cafe.example";
    logon.notes = "line one\r\nline two";
    logon.expires = *ExpiresFromIsoDate("2031-05-04");
    logon.lockDownBrowser = "TRUE";
    logon.passwordOld = "older";
    CreditCardFields card;
    card.header = "Credit Cards";
    card.description = "Visa";
    card.cardNumber = "4111";
    card.ccvNumber = "123";
    card.billingCity =
        "K\xF8"
        "benhavn";
    const std::vector<std::string> original =
        SplitRecords(VaultWith({MakeLogonRecord(logon), MakeCreditCardRecord(card)}));

    std::ostringstream csv;
    WriteEntriesCsv(csv, original, VaultTextEncoding::Cp1252);
    const ImportRead read = Read(csv.str());
    ASSERT_FALSE(read.error);
    const ImportResult imported = PlanImport(MakeNewVaultText(false), read.entries, {}, true);
    ASSERT_TRUE(imported.text);
    const std::vector<std::string> records = SplitRecords(*imported.text);
    ASSERT_EQ(records.size(), original.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        for (std::string_view tag : kEntryFieldTags)
            EXPECT_EQ(GetTagValue(records[i], tag), GetTagValue(original[i], tag)) << tag;
}

}  // namespace
