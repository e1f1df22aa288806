// karvola-cli and password strength: the weak vault password refusal of create and passwd,
// and the report command.

#include "cli/CliCommands.h"
#include "cli/CliTerminal.h"
#include "core/Clock.h"
#include "core/FileTime.h"
#include "core/VaultFile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OpenSslVault.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using testvault::OpenSslCrypt;

namespace {

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the commands in this process; each line of input answers one password prompt.
Outcome RunCommand(const std::vector<std::string>& words, const std::string& input)
{
    std::istringstream in(input);
    StreamPasswordReader passwords(in);
    std::ostringstream out;
    std::ostringstream err;
    Outcome outcome;
    outcome.exitCode = RunCli(words, passwords, out, err);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

// These are seconds since the Unix epoch; SetUp pins the clock here so that expiry and age are
// judged against a fixed now.
constexpr long long kNow = 1'800'000'000;  // 2027-01-15
// 24 * 60 * 60 = 86400 seconds.
constexpr long long kDay = 24 * 60 * 60;
const std::string kVaultPassword = "vault pass phrase";
// A weak password, one shared by the Bank and Café entries, and a strong one for the expired Forum
// entry; the report must print none of them.
const char* const kEntryPasswords[] = {"jsmith1", "Qx1fX4uW8hZw3rDb6pVv", "v8#Lq2!zWp5@nR7xTb3k"};

// Builds one logon entry with user jsmith; without an expires value, the Expires element is
// written empty.
std::string Logon(const std::string& header, const std::string& description, const std::string& password,
                  const std::string& expires = {})
{
    return "<Entry><Header>" + header + "</Header><Description>" + description +
           "</Description><UserID>jsmith</UserID>"
           "<Password>" +
           password + "</Password><Expires>" + expires + "</Expires></Entry>";
}

class CliStrengthTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The clock is pinned for every test and released in TearDown, so the pin does not carry
        // into later tests.
        Clock::Pin(Clock::TimePoint{} + std::chrono::seconds(kNow));
        m_vault = m_dir.filePath("vault.kvf").toStdString();
        // One day before now, as a file time, so Forum counts as already expired.
        const std::string expired = std::to_string(UnixSecondsToFileTime(kNow - kDay));
        // Café is written with byte 0xE9 in Windows-1252; the report shows it in UTF-8 as C3 A9.
        const std::string text = "<Version>1.1</Version>" + Logon("Web sites", "Mail", kEntryPasswords[0]) +
                                 Logon("Web sites", "Bank", kEntryPasswords[1]) +
                                 Logon("Shops", "Caf\xE9", kEntryPasswords[1]) +
                                 Logon("Web sites", "Forum", kEntryPasswords[2], expired);
        std::ofstream(m_vault, std::ios::binary) << OpenSslCrypt(text, kVaultPassword, true);
    }
    void TearDown() override { Clock::Pin(std::nullopt); }

    std::string Path(const char* name) const { return m_dir.filePath(name).toStdString(); }

    QTemporaryDir m_dir;
    std::string m_vault;
};

TEST_F(CliStrengthTest, CreateRefusesAWeakPasswordUnlessTold)
{
    const std::string path = Path("new.kvf");
    // Without the flag, a weak password gives exit code 2 and a message naming its band and the
    // flag but not the password, and no file is made.
    Outcome run = RunCommand({"create", path}, "password1\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("Error, this password is weak: Poor ("), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--weak-password-ok"), std::string::npos);
    EXPECT_EQ(run.err.find("password1"), std::string::npos) << "the password itself is never shown";
    EXPECT_FALSE(FileExists(path));

    // With the flag, the vault is made without a warning and opens with ReadVaultFile.
    run = RunCommand({"create", "--weak-password-ok", path}, "password1\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("weak"), std::string::npos) << run.err;
    std::string text;
    std::unique_ptr<VaultKey> key;
    EXPECT_TRUE(ReadVaultFile(path, "password1", text, key).IsRead());

    // A strong password needs no flag and draws no warning.
    const std::string strong = Path("strong.kvf");
    // A long passphrase of six words passes without the flag.
    run = RunCommand({"create", strong}, "orbit-kettle-mango-velvet-quiet-lantern\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("weak"), std::string::npos) << run.err;
}

TEST_F(CliStrengthTest, PasswdRefusesAWeakNewPasswordUnlessTold)
{
    const std::string before = ReadFile(m_vault);
    // The current vault password, then the new password a, twice.
    const std::string input = kVaultPassword + "\na\na\n";
    Outcome run = RunCommand({"passwd", m_vault}, input);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("Error, this password is weak: Poor ("), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(m_vault), before);

    run = RunCommand({"passwd", "--weak-password-ok", m_vault}, input);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Decrypting with a shows the same vault text, now under the new password.
    EXPECT_NE(OpenSslCrypt(ReadFile(m_vault), "a", false).find("<Version>1.1"), std::string::npos);
}

// The strength check does not stop commands that only open a vault: a vault whose password is a
// still works for ls and report.
TEST_F(CliStrengthTest, AnExistingWeakVaultIsNeverRefused)
{
    const std::string weak = Path("weak.kvf");
    std::ofstream(weak, std::ios::binary) << OpenSslCrypt("<Version>1.1</Version>", "a", true);
    for (const char* command : {"ls", "report"}) {
        const Outcome run = RunCommand({command, weak}, "a\n");
        EXPECT_EQ(run.exitCode, 0) << command << ": " << run.err;
    }
}

TEST_F(CliStrengthTest, ReportListsEachFindingOnceWithoutASecret)
{
    const Outcome run = RunCommand({"report", m_vault}, kVaultPassword + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The weak one first, by its band and name.
    std::istringstream lines(run.out);
    std::string heading;
    std::string weakest;
    // The heading comes first, then the weakest entry, whose line starts with its band, Poor, and
    // ends with category / description.
    std::getline(lines, heading);
    std::getline(lines, weakest);
    EXPECT_EQ(heading, "Password strength, weakest first:");
    EXPECT_EQ(weakest.rfind("  Poor (", 0), 0u) << weakest;
    EXPECT_TRUE(weakest.ends_with("  Web sites / Mail")) << weakest;
    // Reused passwords are grouped, with Shops / Café listed before Web sites / Bank and the name
    // shown in UTF-8.
    EXPECT_NE(run.out.find("Passwords used by more than one entry:\n"
                           "  shared password 1: Shops / Caf\xC3\xA9, Web sites / Bank\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Expired or expiring within 30 days:\n  expired "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Web sites / Forum\n"), std::string::npos) << run.out;
    // The vault text holds no change dates, and the list of unchanged entries says not known.
    EXPECT_NE(run.out.find("Unchanged for over a year:\n  not known"), std::string::npos) << run.out;
    // Each entry once per list it belongs to: Mail in strength only, Forum in strength and expiry.
    const auto count = [&](const std::string& what) {
        // Counts every occurrence by searching on from one past each find.
        std::size_t n = 0;
        for (std::size_t at = run.out.find(what); at != std::string::npos; at = run.out.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("Web sites / Mail"), 1u);
    EXPECT_EQ(count("Web sites / Forum"), 2u);
    // Bank appears twice, in the strength list and in the reused group.
    EXPECT_EQ(count("Web sites / Bank"), 2u);
    // No entry password and not the vault password may appear in the report.
    for (const char* secret : kEntryPasswords)
        EXPECT_EQ(run.out.find(secret), std::string::npos) << secret;
    EXPECT_EQ(run.out.find(kVaultPassword), std::string::npos);
}

TEST_F(CliStrengthTest, ReportAsJson)
{
    // JSON report with a two-space indent: entries first with Mail the weakest, then reused
    // groups, then expiring entries flagged expired, and unchanged as null where the text report
    // says not known.
    const Outcome run = RunCommand({"report", "--json", m_vault}, kVaultPassword + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string& json = run.out;
    EXPECT_EQ(json.rfind("{\n  \"entries\": [\n    {\"category\": \"Web sites\", \"description\": \"Mail\", "
                         "\"band\": \"Poor\", \"bits\": ",
                         0),
              0u)
        << json;
    EXPECT_NE(json.find("\"reused\": [\n    [{\"category\": \"Shops\", \"description\": \"Caf\xC3\xA9\"}, "
                        "{\"category\": \"Web sites\", \"description\": \"Bank\"}]\n  ]"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"expiring\": [\n    {\"category\": \"Web sites\", \"description\": \"Forum\", "
                        "\"expired\": true, \"expires\": \""),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"unchanged\": null\n}\n"), std::string::npos) << json;
    for (const char* secret : kEntryPasswords)
        EXPECT_EQ(json.find(secret), std::string::npos) << secret;
    EXPECT_EQ(json.find(kVaultPassword), std::string::npos);
}

// report takes exactly one vault and knows no --csv option; each misuse gives exit code 2 with no
// password supplied.
TEST_F(CliStrengthTest, ReportNeedsExactlyOneVault)
{
    EXPECT_EQ(RunCommand({"report"}, "").exitCode, 2);
    EXPECT_EQ(RunCommand({"report", m_vault, m_vault}, "").exitCode, 2);
    EXPECT_EQ(RunCommand({"report", "--csv", m_vault}, "").exitCode, 2);
}

}  // namespace
