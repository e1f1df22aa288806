/*
 * Tests karvola-cli's reading commands (ls, show and export) and its create and passwd commands
 * against a vault that the fixture writes for each test, encrypted with the password "pw". Most
 * commands run inside this process through RunCliWords; a few run the built program as a child
 * process, where the real standard input pipe matters. Every run gets its passwords as lines of an
 * input string. Checks compare standard output, standard error and the exit code. They also
 * compare the vault's bytes before and after, so a reading command or a refusal is seen to leave
 * the file as it was. Decrypting with OpenSslCrypt(..., false) shows what a writing command
 * actually stored.
 */
#include "cli/CliCommands.h"
#include "cli/CliSupport.h"
#include "cli/CliTerminal.h"
#include "tests/cli/CliRunner.h"
#include "tests/support/FileBytes.h"
#include "tests/support/OpenSslVault.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using testvault::Key32;
using testvault::OpenSslCrypt;

namespace {

// The commands in this process, the arguments as the program would get them.
CliRun RunCli(const QStringList& args, const std::string& input)
{
    // Each QString becomes UTF-8 bytes through toStdString, so the in-process runner gets the same
    // words the program would find in argv.
    std::vector<std::string> words;
    for (const QString& arg : args)
        words.push_back(arg.toStdString());
    return RunCliWords(words, input);
}

CliRun RunCliProgram(const QStringList& args, const std::string& input)
{
    // Starts the built binary as its own process. This is for checks that need the program's real
    // handling of a piped standard input and its real exit status.
    return RunCliProcess(QStringLiteral(KARVOLA_CLI_PATH), args, input);
}

// The UserID holds byte 0xE9 (é in Windows-1252), the password holds a double quote and the notes
// hold a CRLF. Together they exercise character conversion, CSV quoting and the splitting of notes
// into lines.
const std::string kLogon =
    "<Entry><Header>Web sites</Header><Description>Bank, online</Description>"
    "<CreditCard>FALSE</CreditCard><UserID>jo\xE9</UserID><Password>s3cr\"et</Password>"
    "<URL>https://bank.example</URL><Notes>line one\r\nline two</Notes><Expires></Expires>"
    "<LockDownBrowser>TRUE</LockDownBrowser><PasswordOld>older</PasswordOld></Entry>";
// The only entry with a non-empty Expires value. ls marks it "[password expired]", and the CSV
// export writes that value as 2003-06-13.
const std::string kExpired =
    "<Entry><Header>Email accounts</Header><Description>Mail</Description>"
    "<CreditCard>FALSE</CreditCard><UserID>me</UserID><Password>pw</Password><URL></URL>"
    "<Notes></Notes><Expires>127000000000000000</Expires><LockDownBrowser>FALSE</LockDownBrowser>"
    "<PasswordOld></PasswordOld></Entry>";
// A card entry with whitespace between some tags. The expected show output below lists only its
// non-empty fields, so empty billing fields such as BankName do not appear.
const std::string kCard =
    "<Entry><Header>Credit Cards</Header><Description>Visa</Description><CreditCard>TRUE</CreditCard>"
    "<CardType>Visa</CardType><CardNumber>4111</CardNumber><NameOnCard>J Doe</NameOnCard>"
    "<Expiredate>01/30</Expiredate><CCVNumber>123</CCVNumber><BankName></BankName>"
    "<BillingName></BillingName>\t\t\t\t\t\t <BillingCompany></BillingCompany><BillingAddress1></BillingAddress1>"
    "<BillingAddress2></BillingAddress2>\t\t\t\t\t\t <BillingCity></BillingCity><BillingState></BillingState>"
    "<BillingPostcode></BillingPostcode><BillingCountry></BillingCountry>\t\t\t\t\t\t "
    "<BillingEmail></BillingEmail><BillingPhone>555</BillingPhone></Entry>";
// A category record before an entry of its category: opening such a vault in the program
// re-saves it, but the command-line tool must never write.
const std::string kVaultText = "<Version>1.1</Version><Entry><Header>Web sites</Header></Entry>" + kLogon + kExpired +
                               kCard + "<Entry><Header>Empty one</Header></Entry>";

// Each test gets a fresh temporary folder holding vault.kvf, written by SetUp and encrypted with
// "pw".
class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_vault = m_dir.filePath("vault.kvf").toStdString();
        WriteFile(m_vault, OpenSslCrypt(kVaultText, "pw", true));
    }
    // The word VAULT is replaced by the fixture's vault path; every other word is taken as UTF-8.
    QStringList Args(std::initializer_list<const char*> words) const
    {
        QStringList list;
        for (const char* w : words)
            list << (std::string(w) == "VAULT" ? QString::fromStdString(m_vault) : QString::fromUtf8(w));
        return list;
    }
    QTemporaryDir m_dir;
    std::string m_vault;
};

TEST_F(CliTest, ListsCategoriesAndEntriesInTreeOrderWithoutWriting)
{
    const std::string before = ReadFile(m_vault);
    const CliRun run = RunCli(Args({"ls", "VAULT"}), "pw\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Categories come out sorted by name and entries are indented by two spaces. "Empty one"
    // prints no entry lines. The leading "Web sites" category record does not produce a second
    // "Web sites" line.
    EXPECT_EQ(run.out,
              "Credit Cards\n  Visa\n"
              "Email accounts\n  Mail  [password expired]\n"
              "Empty one\n"
              "Web sites\n  Bank, online\n");
    // The vault has a category record ahead of its entry, which the program would re-save on
    // opening. Equal bytes show that ls did not write.
    EXPECT_EQ(ReadFile(m_vault), before);
}

TEST_F(CliTest, ShowHidesPasswordsUnlessAsked)
{
    CliRun run = RunCli(Args({"show", "VAULT", "Bank, online"}), "pw\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The stored 0xE9 byte is printed as UTF-8 C3 A9. Labels are padded so that every value starts
    // in column 21.
    EXPECT_NE(run.out.find("Username or ID:     jo\xC3\xA9\n"), std::string::npos) << run.out;
    // Without --show-password, neither the current password ("s3cr...") nor the previous one
    // ("older") appears anywhere in the output.
    EXPECT_EQ(run.out.find("s3cr"), std::string::npos);
    EXPECT_EQ(run.out.find("older"), std::string::npos);
    EXPECT_NE(run.out.find("Password expires:   Never\n"), std::string::npos);
    // The CRLF in the notes splits them into two lines, and the second line is indented by 20
    // spaces to sit under the first value.
    EXPECT_NE(run.out.find("Notes:              line one\n                    line two\n"), std::string::npos)
        << run.out;

    run = RunCli(Args({"show", "--show-password", "VAULT", "Bank, online"}), "pw\n");
    EXPECT_NE(run.out.find("Password:           s3cr\"et\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Previous Password:  older\n"), std::string::npos);

    run = RunCli(Args({"show", "VAULT", "Visa"}), "pw\n");
    // An exact match: empty card fields are left out, while the card number and verification
    // number are replaced by a hint naming --show-secrets.
    EXPECT_EQ(run.out,
              "Description:        Visa\nCategory:           Credit Cards\n"
              "Card Type:          Visa\nCard number:        (hidden, --show-secrets shows it)\n"
              "Name on Card:       J Doe\nExpire Date:        01/30\n"
              "Verification Num:   (hidden, --show-secrets shows it)\nPhone:              555\n");
    // --show-password also reveals the card's number and verification number.
    run = RunCli(Args({"show", "--show-password", "VAULT", "Visa"}), "pw\n");
    EXPECT_NE(run.out.find("Card number:        4111\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Verification Num:   123\n"), std::string::npos) << run.out;

    run = RunCli(Args({"show", "VAULT", "Mail"}), "pw\n");
    EXPECT_NE(run.out.find(" Password Expired...\n"), std::string::npos) << run.out;

    run = RunCli(Args({"show", "VAULT", "Nothing"}), "pw\n");
    // A description that matches no entry gives exit code 1 and nothing at all on standard output.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.empty());
}

TEST_F(CliTest, ExportsEveryEntryAsCsv)
{
    const std::string before = ReadFile(m_vault);
    const CliRun run = RunCli(Args({"export", "VAULT", "--format", "csv"}), "pw\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string header =
        "Header,Description,CreditCard,UserID,Password,URL,Notes,Expires,LockDownBrowser,"
        "PasswordOld,CardType,CardNumber,NameOnCard,Expiredate,CCVNumber,BankName,BillingName,"
        "BillingCompany,BillingAddress1,BillingAddress2,BillingCity,BillingState,BillingPostcode,"
        "BillingCountry,BillingEmail,BillingPhone\r\n";
    // Rows come sorted by category, not in vault order, and the empty category gets no row. Fields
    // holding a comma, quote or CRLF are quoted, with quotes doubled ("s3cr""et"). Every record
    // ends in CRLF, and UserID is converted to UTF-8 by default.
    const std::string expected = header +
                                 "Credit Cards,Visa,TRUE,,,,,,,,Visa,4111,J Doe,01/30,123,,,,,,,,,,,555\r\n"
                                 "Email accounts,Mail,FALSE,me,pw,,,2003-06-13,FALSE,,,,,,,,,,,,,,,,,\r\n"
                                 "Web sites,\"Bank, online\",FALSE,jo\xC3\xA9,\"s3cr\"\"et\",https://bank.example,"
                                 "\"line one\r\nline two\",,TRUE,older,,,,,,,,,,,,,,,,\r\n";
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(ReadFile(m_vault), before);

    const CliRun unknown = RunCli(Args({"export", "VAULT", "--format", "xml"}), "pw\n");
    // An unknown export format counts as bad usage, exit code 2.
    EXPECT_EQ(unknown.exitCode, 2);

    // Windows-1252 on request: the code page's bytes as the vault holds them.
    const CliRun legacy = RunCli(Args({"export", "VAULT", "--format", "csv", "--encoding", "windows-1252"}), "pw\n");
    EXPECT_EQ(legacy.exitCode, 0) << legacy.err;
    // With windows-1252 requested, the UserID keeps its raw 0xE9 byte instead of the UTF-8 pair.
    EXPECT_NE(legacy.out.find("Web sites,\"Bank, online\",FALSE,jo\xE9,"), std::string::npos) << legacy.out;
    const CliRun utf8 = RunCli(Args({"export", "VAULT", "--format", "csv", "--encoding", "utf-8"}), "pw\n");
    // Asking for utf-8 explicitly gives output identical to the default.
    EXPECT_EQ(utf8.out, expected);
    const CliRun unknownEncoding = RunCli(Args({"export", "VAULT", "--format", "csv", "--encoding", "latin9"}), "pw\n");
    // An unknown encoding name is bad usage, and the error message quotes the name.
    EXPECT_EQ(unknownEncoding.exitCode, 2);
    EXPECT_NE(unknownEncoding.err.find("unknown encoding 'latin9'"), std::string::npos);
}

TEST_F(CliTest, RefusesWhatIsNoVaultWithoutPrintingContent)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string password;
    };
    // 4096 bytes derived only from their index, so every run sees the same bytes and a failure can
    // be reproduced.
    std::string random(4096, '\0');
    for (std::size_t i = 0; i < random.size(); ++i)
        random[i] = static_cast<char>((i * 2654435761u) >> 13);
    // A wrong password, random bytes, an empty file and a vault cut to 100 bytes must all give the
    // same result. Each gives kExitWrongPassword with one message starting "wrong password, or",
    // and nothing on standard output for ls or export.
    const Case cases[] = {
        {"wrong password", OpenSslCrypt(kVaultText, "pw", true), "PW"},
        {"random bytes", random, "pw"},
        {"empty file", "", "pw"},
        {"truncated vault", OpenSslCrypt(kVaultText, "pw", true).substr(0, 100), "pw"},
    };
    for (const auto& c : cases) {
        WriteFile(m_vault, c.bytes);
        for (const char* command : {"ls", "export"}) {
            const CliRun run = RunCli(Args({command, "VAULT"}), c.password + "\n");
            EXPECT_EQ(run.exitCode, kExitWrongPassword) << c.name << " " << command;
            EXPECT_TRUE(run.out.empty()) << c.name << " " << command;
            EXPECT_NE(run.err.find("wrong password, or"), std::string::npos) << c.name;
        }
        // Each refused case leaves the file byte for byte as it was written.
        EXPECT_EQ(ReadFile(m_vault), c.bytes) << c.name;
    }
    // A missing path and a folder are I/O errors (kExitIo), kept apart from the wrong-password
    // exit code.
    const CliRun missing = RunCli({"ls", m_dir.filePath("none.kvf")}, "pw\n");
    EXPECT_EQ(missing.exitCode, kExitIo);
    EXPECT_NE(missing.err.find("no such file"), std::string::npos);
    const CliRun folder = RunCli({"ls", m_dir.path()}, "pw\n");
    EXPECT_EQ(folder.exitCode, kExitIo);
    EXPECT_NE(folder.err.find("is a folder"), std::string::npos);
}

TEST_F(CliTest, CreatesNewVaultsThatOpenSslDecrypts)
{
    // Neither "sub" nor "sub/dir" exists yet, so create has to make the missing folders.
    const std::string path = m_dir.filePath("sub/dir/new.kvf").toStdString();
    // The password is typed as UTF-8 "néw", and the check below decrypts with its Windows-1252
    // form, byte 0xE9.
    CliRun run = RunCli({"create", "--legacy", "--weak-password-ok", QString::fromStdString(path)}, "n\xC3\xA9w\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The password is kept as Windows-1252 bytes, as the program types it.
    EXPECT_EQ(OpenSslCrypt(ReadFile(path), "n\xE9w", false),
              "<Version>1.1<Entry><Header>Email accounts</Header></Entry><Entry><Header>Web sites"
              "</Header></Entry><Entry><Header>Credit Cards</Header></Entry></Version>");
    // The new vault is readable and writable by its owner only, mode 0600.
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // create refuses a path that already exists with exit code 1. The first 12 bytes decrypted
    // with the first password show the file was kept.
    run = RunCli({"create", QString::fromStdString(path)}, "other\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("already exists"), std::string::npos);
    EXPECT_EQ(OpenSslCrypt(ReadFile(path), "n\xE9w", false).substr(0, 12), "<Version>1.1");

    const std::string bare = m_dir.filePath("bare.kvf").toStdString();
    // --no-default-categories leaves only the version element in the new vault.
    run = RunCli({"create", "--legacy", "--no-default-categories", "--weak-password-ok", QString::fromStdString(bare)},
                 "pw\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(OpenSslCrypt(ReadFile(bare), "pw", false), "<Version>1.1</Version>");

    const std::string empty = m_dir.filePath("empty.kvf").toStdString();
    // An empty password line is refused as bad usage before anything is written.
    run = RunCli({"create", QString::fromStdString(empty)}, "\n");
    EXPECT_EQ(run.exitCode, kExitUsage);
    EXPECT_NE(run.err.find("Error, passwords cannot be empty"), std::string::npos);
}

TEST_F(CliTest, ReKeysTheVaultAndLeavesItAloneOnAWrongPassword)
{
    const std::string before = ReadFile(m_vault);
    struct Case {
        std::string input;
        std::string message;
        int exitCode;
    };
    // Each input gives, one per line, the current password, the new one and its repeat. The last
    // case stops after two lines, so the repeat question finds end of input.
    const Case refused[] = {
        {"wrong\nnew\nnew\n", "Error, database password incorrect, please try again.", kExitWrongPassword},
        {"pw\nnew\nnewer\n", "Error, new passwords do not match. Please try again.", kExitUsage},
        {"pw\n\n\n", "Error, passwords cannot be empty", kExitUsage},
        {"pw\nnew\n", "no password given", kExitUsage},
    };
    for (const auto& c : refused) {
        const CliRun run = RunCli(Args({"passwd", "--weak-password-ok", "VAULT"}), c.input);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Whatever the reason for a refusal, the vault file keeps its exact bytes.
        EXPECT_EQ(ReadFile(m_vault), before) << c.message;
    }

    const CliRun run = RunCli(Args({"passwd", "--weak-password-ok", "VAULT"}), "pw\nnew password\nnew password\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("New password saved OK"), std::string::npos);
    // Re-keying changes only the encryption: the decrypted text equals kVaultText byte for byte.
    EXPECT_EQ(OpenSslCrypt(ReadFile(m_vault), "new password", false), kVaultText);
    // After the re-key the old password fails with kExitWrongPassword, and the new one opens the
    // vault.
    EXPECT_EQ(RunCli(Args({"ls", "VAULT"}), "pw\n").exitCode, kExitWrongPassword);
    EXPECT_EQ(RunCli(Args({"ls", "VAULT"}), "new password\n").exitCode, 0);
}

TEST_F(CliTest, OpensAVaultMadeByTheOpenSslCommand)
{
    // The test is skipped, not failed, when no openssl command is on the PATH.
    if (std::system("command -v openssl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no openssl command";
    const std::string plain = m_dir.filePath("plain.txt").toStdString();
    const std::string made = m_dir.filePath("made.kvf").toStdString();
    WriteFile(plain, kVaultText);
    std::string keyHex;
    // Key32("pw") is written as lowercase hex for -K. With -nosalt and the key and IV given
    // directly, openssl writes bare CBC ciphertext with no header, and ls must open that file.
    for (const unsigned char c : Key32("pw")) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", c);
        keyHex += hex;
    }
    const std::string command = "openssl enc -aes-256-cbc -nosalt -K " + keyHex + " -iv " + std::string(32, '0') +
                                " -in '" + plain + "' -out '" + made + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const CliRun run = RunCli({"ls", QString::fromStdString(made)}, "pw\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Web sites\n  Bank, online\n"), std::string::npos);
}

TEST_F(CliTest, TheProgramReadsOnePasswordPerLineFromAPipe)
{
    // Each password is read up to its line feed and no further, so the three lines of a
    // re-key reach the three questions.
    CliRun run = RunCliProgram(Args({"passwd", "--weak-password-ok", "VAULT"}), "pw\nnew password\nnew password\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(OpenSslCrypt(ReadFile(m_vault), "new password", false), kVaultText);
    // A password line ending in CRLF is accepted, so the carriage return does not become part of
    // the password.
    run = RunCliProgram(Args({"ls", "VAULT"}), "new password\r\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Web sites\n  Bank, online\n"), std::string::npos);
    // An unknown command also exits with 2 in the real program, not only in the in-process runner.
    EXPECT_EQ(RunCliProgram({"frobnicate"}, "").exitCode, 2);

    // Nothing past the password's line is taken from the pipe: no buffer of the C library
    // holds a copy of what came with it.
    QProcess shell;
    // The shell runs karvola-cli (as $0) on the vault ($1) and then cat on the same standard
    // input. cat can only echo what the program left unread. If the program had buffered past the
    // password's line, cat would print less than the expected rest.
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("\"$0\" ls \"$1\" >/dev/null; cat"),
                                            QStringLiteral(KARVOLA_CLI_PATH), QString::fromStdString(m_vault)});
    ASSERT_TRUE(shell.waitForStarted());
    shell.write("new password\nthe rest of the input\n");
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(30000));
    // The whole second line reaching cat proves the program consumed exactly one line.
    EXPECT_EQ(shell.readAllStandardOutput().toStdString(), "the rest of the input\n");
}

TEST(CliUsage, EveryCommandHasHelpAndBadUsageExitsTwo)
{
    // For every command, --help succeeds and its output starts with that command's usage line.
    for (const char* command : {"ls", "show", "export", "create", "passwd", "upgrade"}) {
        const CliRun help = RunCli({command, "--help"}, "");
        EXPECT_EQ(help.exitCode, 0) << command;
        EXPECT_EQ(help.out.rfind(std::string("usage: karvola-cli ") + command, 0), 0u) << help.out;
    }
    // No arguments, an unknown command, a missing vault argument and an unknown option each exit
    // with 2.
    EXPECT_EQ(RunCli({}, "").exitCode, 2);
    EXPECT_EQ(RunCli({"frobnicate"}, "").exitCode, 2);
    EXPECT_EQ(RunCli({"ls"}, "").exitCode, 2);
    EXPECT_EQ(RunCli({"ls", "--bogus", "x"}, "").exitCode, 2);
}

TEST(CliUsage, TheProgramPrintsTheProjectVersion)
{
    const CliRun version = RunCliProgram({QStringLiteral("--version")}, "");
    EXPECT_EQ(version.exitCode, 0);
    // The expected text comes from a macro fixed when the tests are built. Standard error must
    // stay empty.
    EXPECT_EQ(version.out, "karvola-cli " KARVOLA_EXPECTED_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

}  // namespace
