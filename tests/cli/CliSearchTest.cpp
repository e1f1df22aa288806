// karvola-cli search, run as the program itself: what it prints, its JSON and its exit codes.

#include "tests/cli/CliRunner.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OpenSslVault.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Windows-1252 text, as today's vaults hold it: "Zürich" and a card.
const std::string kVaultText =
    "<Version>1.1</Version>"
    "<Entry><Header>Travel</Header><Description>Hotel Z\xFCrich</Description><CreditCard>FALSE</CreditCard>"
    "<UserID>guest</UserID><Password>lake-view-9</Password><URL>https://hotel.example</URL>"
    "<Notes>Room 12</Notes></Entry>"
    "<Entry><Header>Travel</Header><Description>Norwegian Air Shuttle</Description><CreditCard>FALSE</CreditCard>"
    "<UserID>ola</UserID><Password>fjord</Password><Expires>127000000000000000</Expires></Entry>"
    "<Entry><Header>Cards</Header><Description>Visa</Description><CreditCard>TRUE</CreditCard>"
    "<CardNumber>4111 2222</CardNumber><NameOnCard>Ola Nordmann</NameOnCard><BankName>Nordbank</BankName></Entry>";

// Each test gets its own temporary vault holding kVaultText, encrypted with the password pw by
// testvault::OpenSslCrypt.
class CliSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_vault = m_dir.filePath("vault.kvf").toStdString();
        std::ofstream(m_vault, std::ios::binary) << testvault::OpenSslCrypt(kVaultText, "pw", true);
    }

    // Every argument equal to VAULT becomes the vault path, so a case can put options before it;
    // search is put first, and the built program runs as its own process with the password on
    // standard input.
    CliRun Search(QStringList args, const std::string& password = "pw\n") const
    {
        for (QString& arg : args) {
            if (arg == QStringLiteral("VAULT"))
                arg = QString::fromStdString(m_vault);
        }
        args.prepend(QStringLiteral("search"));
        return RunCliProcess(QStringLiteral(KARVOLA_CLI_PATH), args, password);
    }

    QTemporaryDir m_dir;
    std::string m_vault;
};

// Each match prints its category, a tab and its description, converted from Windows-1252 to UTF-8,
// so byte 0xFC comes out as C3 BC.
TEST_F(CliSearchTest, PrintsCategoryAndDescriptionOfEveryMatch)
{
    struct Case {
        QStringList args;
        std::string out;
    };
    // The query zurich also finds Zürich. After --, the term -hotel is read as an exclusion and
    // not as an option, and a quoted phrase matches as one. Cards is listed before Travel though
    // it is stored last. --secrets lets a query reach passwords and card numbers.
    const Case cases[] = {
        {{"VAULT", "zurich"}, "Travel\tHotel Z\xC3\xBCrich\n"},
        {{"VAULT", "travel"}, "Travel\tHotel Z\xC3\xBCrich\nTravel\tNorwegian Air Shuttle\n"},
        {{"VAULT", "--", "travel", "-hotel"}, "Travel\tNorwegian Air Shuttle\n"},
        {{"VAULT", "\"air shuttle\""}, "Travel\tNorwegian Air Shuttle\n"},
        {{"VAULT", "is:expired"}, "Travel\tNorwegian Air Shuttle\n"},
        {{"VAULT", "user:ola"}, "Travel\tNorwegian Air Shuttle\n"},
        {{"VAULT", "ola"}, "Cards\tVisa\nTravel\tNorwegian Air Shuttle\n"},  // name on the card, user name
        {{"VAULT", "nordbank"}, "Cards\tVisa\n"},
        {{"--secrets", "VAULT", "fjord"}, "Travel\tNorwegian Air Shuttle\n"},
        {{"--secrets", "VAULT", "4111"}, "Cards\tVisa\n"},
    };
    // Searching must leave the vault file's bytes unchanged.
    const std::string before = ReadFile(m_vault);
    for (const Case& c : cases) {
        const CliRun run = Search(c.args);
        EXPECT_EQ(run.exitCode, 0) << c.args.join(' ').toStdString() << run.err;
        EXPECT_EQ(run.out, c.out) << c.args.join(' ').toStdString();
    }
    EXPECT_EQ(ReadFile(m_vault), before);
}

TEST_F(CliSearchTest, NoMatchAndFailuresHaveTheirExitCodes)
{
    struct Case {
        QStringList args;
        std::string password;
        int exitCode;
    };
    // Exit code 1 means no match, 3 a wrong password, 5 a missing vault, and 2 a missing or bad
    // query or option, with --show-secrets without --json among them.
    const Case cases[] = {
        {{"VAULT", "fjord"}, "pw\n", 1},  // passwords are not searched without --secrets
        {{"VAULT", "nothing-like-it"}, "pw\n", 1},
        {{"VAULT", "zurich"}, "wrong\n", 3},
        {{"missing.kvf", "zurich"}, "pw\n", 5},
        {{"VAULT"}, "pw\n", 2},
        {{"VAULT", "-"}, "pw\n", 2},
        {{"--show-secrets", "VAULT", "visa"}, "pw\n", 2},
        {{"--frobnicate", "VAULT", "visa"}, "pw\n", 2},
    };
    for (const Case& c : cases) {
        const CliRun run = Search(c.args, c.password);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString() << run.err;
        // No failure prints to standard output, each explains itself on standard error, and none
        // repeats the password fjord.
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_FALSE(run.err.empty());
        EXPECT_EQ(run.err.find("fjord"), std::string::npos);
    }
}

TEST_F(CliSearchTest, JsonParsesAndHoldsSecretsOnlyWhenAsked)
{
    // Plain JSON holds the UTF-8 description, and expires never for the Hotel entry, which has no
    // Expires field, but not its password.
    const CliRun plain = Search({"--json", "VAULT", "travel"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_NE(plain.out.find("\"description\":\"Hotel Z\xC3\xBCrich\""), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("\"expires\":\"never\""), std::string::npos);
    EXPECT_EQ(plain.out.find("lake-view-9"), std::string::npos);

    const CliRun secrets = Search({"--json", "--show-secrets", "VAULT", "visa"});
    ASSERT_EQ(secrets.exitCode, 0) << secrets.err;
    EXPECT_NE(secrets.out.find("\"cardNumber\":\"4111 2222\""), std::string::npos) << secrets.out;

    // No match still prints an empty entries list, with exit code 1.
    const CliRun none = Search({"--json", "VAULT", "nothing-like-it"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "{\"entries\":[]}\n");

    // Every output is JSON as Python reads it.
    for (const CliRun* run : {&plain, &secrets, &none}) {
        // python3 -m json.tool fails with a non-zero exit code on text that is not JSON.
        const CliRun parsed = RunCliProcess(QStringLiteral("python3"), {"-m", "json.tool"}, run->out);
        EXPECT_EQ(parsed.exitCode, 0) << run->out << parsed.err;
    }
}

}  // namespace
