/*
 * Runs the import command in this process against a legacy vault made fresh in a temporary
 * directory for each test, then checks exit codes, printed reports and the vault's bytes.
 * Comparing Slurp snapshots taken before and after a command is how a test proves the vault was or
 * was not rewritten. Checks on standard error also make sure no password from an input file is
 * echoed. The last test needs keepassxc-cli on the path and is skipped without it.
 */
#include "cli/CliCommands.h"
#include "cli/CliTerminal.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Each line of input answers one password prompt, so "pw" followed by a newline opens the vault
// made in SetUp and "wrong" does not.
CliResult Cli(const std::vector<std::string>& words, const std::string& input)
{
    std::istringstream in(input);
    StreamPasswordReader passwords(in);
    std::ostringstream out;
    std::ostringstream err;
    CliResult run;
    run.exitCode = RunCli(words, passwords, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// Reads in binary mode so comparisons are byte for byte; a file that cannot be opened reads as an
// empty string.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Fixture(const std::string& name)
{
    return std::string(KARVOLA_IMPORT_DATA) + "/" + name;
}

class CliImportTest : public ::testing::Test {
protected:
    // --no-default-categories leaves the vault empty, which the exact ls output in the first test
    // relies on; --weak-password-ok lets the short password pw through.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_vault = m_dir.filePath(QStringLiteral("vault.kvf")).toStdString();
        // A legacy vault opens at once; the write road is the same for both formats.
        ASSERT_EQ(
            Cli({"create", "--legacy", "--no-default-categories", "--weak-password-ok", m_vault}, "pw\n").exitCode, 0);
    }

    // Writes the bytes unchanged in binary mode, embedded NUL included, into the test's directory
    // and returns the full path for the command line.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = m_dir.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    QTemporaryDir m_dir;
    std::string m_vault;
};

TEST_F(CliImportTest, ImportsOnceAndASecondImportChangesNothing)
{
    // The dry run reports the counts a real import would give; the snapshot taken after it is what
    // the real import must change.
    const CliResult dry = Cli({"import", m_vault, Fixture("chromium.csv"), "--dry-run"}, "pw\n");
    const std::string empty = Slurp(m_vault);
    EXPECT_EQ(dry.exitCode, 0) << dry.err;
    EXPECT_NE(dry.out.find("Would import (chromium): 2 added, 0 updated, 0 skipped"), std::string::npos) << dry.out;

    // --category puts every imported entry under Browser, which both the report and the ls listing
    // show.
    const CliResult first = Cli({"import", m_vault, Fixture("chromium.csv"), "--category", "Browser"}, "pw\n");
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.out.find("Imported (chromium): 2 added"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("added    Browser / mail.example.com  (line 4)"), std::string::npos) << first.out;
    EXPECT_NE(Slurp(m_vault), empty);
    const CliResult listed = Cli({"ls", m_vault}, "pw\n");
    EXPECT_EQ(listed.out, "Browser\n  GitHub\n  mail.example.com\n");

    const std::string imported = Slurp(m_vault);
    // Importing the same file again finds both entries already present, so all are skipped and the
    // vault's bytes stay exactly as they were.
    const CliResult second = Cli({"import", m_vault, Fixture("chromium.csv"), "--category", "Browser"}, "pw\n");
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(second.out.find("0 added, 0 updated, 2 skipped"), std::string::npos) << second.out;
    EXPECT_EQ(Slurp(m_vault), imported);
}

TEST_F(CliImportTest, BadFilesAreRefusedWithTheirLineAndTheVaultStaysAsItWas)
{
    // Each case holds the file name and bytes, a fragment the error must contain, options after
    // the path, and the exit code: 1 for content that cannot be imported and 2 for bad options.
    struct Bad {
        std::string name, bytes, expected;
        std::vector<std::string> extra;
        int exitCode;
    };
    // The binary case gives its length, 11, because "name,url" plus its newline is 9 bytes, and
    // the NUL and 0x01 after it would otherwise be cut off at the NUL.
    const std::vector<Bad> cases = {
        {"quote.csv", "name,url,username,password\nA,b,c,\"sec ret\n", "line 2: a quoted field is never closed", {}, 1},
        {"columns.csv", "name,url,username,password\nA,b,c,secret1,x\n", "line 2: the row has 5 fields", {}, 1},
        {"unknown.csv", "Title,Secret\nA,secret2\n", "line 1: the header names no kind", {}, 1},
        {"binary.csv", std::string("name,url\n\0\x01", 11), "line 2: the file holds binary data", {}, 1},
        {"latin1.csv",
         "name,url,username,password\nCaf\xE9,b,c,secret3\n",
         "line 2: the text is not valid UTF-8",
         {},
         1},
        {"cyrillic.csv", "name,url,username,password\n\xD0\x9F,b,c,secret4\n", "cannot go into this vault", {}, 1},
        {"format.csv", "name,url,username,password\nA,b,c,d\n", "unknown import format", {"--from", "word"}, 2},
        {"map.csv", "Title,Secret\nA,b\n", "--map takes", {"--map", "description"}, 2},
    };
    const std::string before = Slurp(m_vault);
    for (const Bad& c : cases) {
        std::vector<std::string> words = {"import", m_vault, Write(c.name, c.bytes)};
        words.insert(words.end(), c.extra.begin(), c.extra.end());
        const CliResult run = Cli(words, "pw\n");
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << c.name << ": " << run.err;
        // Several cases hold a password starting with "secret", so this catches an error message
        // that quotes the offending field.
        EXPECT_EQ(run.err.find("secret"), std::string::npos) << c.name << " shows a password: " << run.err;
        EXPECT_EQ(Slurp(m_vault), before) << c.name;
    }
    // A missing import file ends with exit code 5 and a wrong vault password with 3; neither may
    // change the vault.
    const CliResult missing =
        Cli({"import", m_vault, m_dir.filePath(QStringLiteral("none.csv")).toStdString()}, "pw\n");
    EXPECT_EQ(missing.exitCode, 5);
    const CliResult wrong = Cli({"import", m_vault, Fixture("chromium.csv")}, "wrong\n");
    EXPECT_EQ(wrong.exitCode, 3);
    EXPECT_EQ(Slurp(m_vault), before);
}

TEST_F(CliImportTest, DryRunListParsesAsJson)
{
    const CliResult run = Cli({"import", m_vault, Fixture("bitwarden.json"), "--dry-run", "--json"}, "pw\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // python3 -m json.tool exits with a non-zero code on input that is not JSON, so its exit code
    // is the parse check; the test needs python3 on the path.
    QProcess tool;
    tool.start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("json.tool")});
    ASSERT_TRUE(tool.waitForStarted());
    tool.write(run.out.data(), static_cast<qint64>(run.out.size()));
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << run.out;
    EXPECT_NE(run.out.find("\"category\":\"Work / Mail\""), std::string::npos) << run.out;
    // Without a request for secrets, the card number must not be in the output.
    EXPECT_EQ(run.out.find("4111111111111111"), std::string::npos);
}

// The other manager itself makes the files: its import of an XML file, then its CSV and XML
// exports of that database. Every entry arrives from both.
TEST_F(CliImportTest, KeePassXcExportsOfARealDatabaseImportWhole)
{
    // An empty result means the tool is not on the path, and the test is skipped instead of
    // failed.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("keepassxc-cli"));
    if (tool.isEmpty())
        GTEST_SKIP() << "keepassxc-cli is not installed";
    const QString database = m_dir.filePath(QStringLiteral("peer.kdbx"));
    QProcess import;
    import.start(tool, {QStringLiteral("import"), QStringLiteral("-p"), QString::fromStdString(Fixture("keepass.xml")),
                        database});
    // The new database's password is written twice to the tool's standard input before it is
    // closed, so the tool needs no terminal.
    ASSERT_TRUE(import.waitForStarted());
    import.write("peer-pw\npeer-pw\n");
    import.closeWriteChannel();
    ASSERT_TRUE(import.waitForFinished(60000));
    ASSERT_EQ(import.exitCode(), 0) << import.readAllStandardError().toStdString();

    for (const char* format : {"csv", "xml"}) {
        QProcess exporter;
        exporter.start(tool, {QStringLiteral("export"), QStringLiteral("-f"), QString::fromLatin1(format), database});
        ASSERT_TRUE(exporter.waitForStarted());
        exporter.write("peer-pw\n");
        exporter.closeWriteChannel();
        ASSERT_TRUE(exporter.waitForFinished(60000));
        ASSERT_EQ(exporter.exitCode(), 0);
        const std::string file = Write(std::string("peer.") + format, exporter.readAllStandardOutput().toStdString());

        const CliResult run = Cli({"import", m_vault, file}, "pw\n");
        ASSERT_EQ(run.exitCode, 0) << format << ": " << run.err;
        // The password holding a double quote must survive the CSV export's quoting, and the
        // category path is shown as Email / Work.
        const CliResult shown = Cli({"show", "--show-password", m_vault, "Mail"}, "pw\n");
        EXPECT_NE(shown.out.find("Email / Work"), std::string::npos) << format << shown.out;
        EXPECT_NE(shown.out.find("secret\"2"), std::string::npos) << format << shown.out;
        const CliResult top = Cli({"show", "--show-password", m_vault, "Top"}, "pw\n");
        // The ampersand must survive XML escaping, and the URL and the TOTP link must arrive as
        // well.
        EXPECT_NE(top.out.find("pw&1"), std::string::npos) << format << top.out;
        EXPECT_NE(top.out.find("https://top.example.com/login"), std::string::npos) << format << top.out;
        EXPECT_NE(top.out.find("TOTP: otpauth://"), std::string::npos) << format << top.out;
    }
    // The second export brings the same entries: nothing new.
    EXPECT_EQ(Cli({"ls", m_vault}, "pw\n").out, "Email / Work\n  Mail\nImported\n  Top\n");
}

}  // namespace
