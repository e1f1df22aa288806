// What karvola-cli writes to a terminal: control bytes of a vault's text are shown escaped by
// ls and show, so a vault cannot retitle or rewrite the terminal; export, and output to a
// pipe, stay byte-exact. The program runs with its standard output on a pseudo-terminal.

#include "cli/TerminalText.h"
#include "core/VaultFile.h"
#include "tests/support/OpenSslVault.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using testvault::OpenSslCrypt;

namespace {

using namespace std::string_literals;

// A category and an entry whose texts carry an OSC title sequence with BEL, an erase-screen
// sequence, DEL and the C1 byte 0x9D (OSC where a terminal takes C1 controls).
const std::string kVaultText =
    "<Version>1.1</Version>"
    "<Entry><Header>Mail\x1B]0;owned\x07</Header><Description>Bank\x9D\x7F</Description>"
    "<CreditCard>FALSE</CreditCard><UserID>jo\xE9</UserID><Password>p\x1B[2Jw</Password>"
    "<URL>https://bank.example</URL><Notes>one\r\n\ttwo\x1B[H</Notes><Expires></Expires>"
    "<LockDownBrowser>FALSE</LockDownBrowser><PasswordOld></PasswordOld></Entry>"s;

struct Output {
    int exitCode = -1;
    std::string out;
};

// Runs karvola-cli with the password on standard input (a pipe) and its standard output on
// a pseudo-terminal (raw, so the bytes arrive as written) or on a pipe.
Output RunCli(const QStringList& args, bool onTerminal)
{
    int master = -1;
    int slave = -1;
    if (onTerminal) {
        EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        termios raw{};
        ::tcgetattr(slave, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(slave, TCSANOW, &raw);
    }
    QProcess process;
    if (onTerminal)
        process.setChildProcessModifier([slave] { ::dup2(slave, STDOUT_FILENO); });
    process.start(QStringLiteral(KARVOLA_CLI_PATH), args);
    EXPECT_TRUE(process.waitForStarted());
    process.write("pw\n");
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(30000));
    Output output;
    output.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (!onTerminal) {
        output.out = process.readAllStandardOutput().toStdString();
        return output;
    }
    // The program has ended: what it wrote waits in the terminal, read without blocking.
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(master, buffer, sizeof buffer)) > 0)
        output.out.append(buffer, static_cast<std::size_t>(got));
    ::close(slave);
    ::close(master);
    return output;
}

class CliTerminalOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_vault = m_dir.filePath(QStringLiteral("vault.kvf"));
        std::ofstream(m_vault.toStdString(), std::ios::binary) << OpenSslCrypt(kVaultText, "pw", true);
    }

    QTemporaryDir m_dir;
    QString m_vault;
};

TEST_F(CliTerminalOutputTest, ListAndShowEscapeControlBytesOnATerminalOnly)
{
    const std::string category = "Mail\\x1B]0;owned\\x07";
    const std::string description = "Bank\\x9D\\x7F";
    const struct {
        QStringList args;
        bool onTerminal;
        std::vector<std::string> shown;
    } cases[] = {
        {{"ls", m_vault}, true, {category + "\n", "  " + description + "\n"}},
        {{"show", "--show-password", m_vault, "Bank\u009D\u007F"},
         true,
         {"p\\x1B[2Jw\n", "jo\u00E9\n", "one\n", "\ttwo\\x1B[H\n"}},
        // To a pipe, and in an export, every byte stays as the vault holds it.
        {{"ls", m_vault}, false, {"Mail\x1B]0;owned\x07\n", "  Bank\u009D\x7F\n"}},
        {{"show", "--show-password", m_vault, "Bank\u009D\u007F"}, false, {"p\x1B[2Jw\n", "\ttwo\x1B[H\n"}},
        {{"export", m_vault, "--format", "csv"}, true, {"Mail\x1B]0;owned\x07", "p\x1B[2Jw", "one\r\n\ttwo\x1B[H"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString() + (c.onTerminal ? " on a terminal" : " to a pipe"));
        const Output output = RunCli(c.args, c.onTerminal);
        EXPECT_EQ(output.exitCode, 0);
        for (const std::string& text : c.shown)
            EXPECT_NE(output.out.find(text), std::string::npos) << text << " not in:\n" << output.out;
        if (c.onTerminal && c.args.front() != QLatin1String("export")) {
            for (const char* control : {"\x1B", "\x07", "\x7F", "\u009D"})
                EXPECT_EQ(output.out.find(control), std::string::npos) << output.out;
        }
    }
}

// A vault of the UTF-8 revision: every script shows on the terminal as it is, a right-to-left
// override and an isolate are escaped there, and a pipe gets the exact bytes.
TEST_F(CliTerminalOutputTest, Utf8VaultsShowEveryScriptAndEscapeBidirectionalControlsOnATerminalOnly)
{
    const std::string description = "\u05E9\u05DC\u05D5\u05DD \u5BC6\u7801 txt\u202Eexe.doc\u2066x\u2069";
    const std::string text =
        "<Version>1.2</Version><Entry><Header>\u041F\u043E\u0447\u0442\u0430</Header><Description>" + description +
        "</Description><CreditCard>FALSE</CreditCard><Password>\U0001F511</Password></Entry>";
    const std::string vault = m_dir.filePath(QStringLiteral("utf8.kvf")).toStdString();
    std::unique_ptr<VaultKey> key;
    ASSERT_TRUE(WriteVaultFile(vault, "pw", text, VaultFormat::Format2, key).IsOk());
    const QString path = QString::fromStdString(vault);

    const Output terminal = RunCli({"ls", path}, true);
    EXPECT_EQ(terminal.exitCode, 0);
    EXPECT_NE(terminal.out.find("\u041F\u043E\u0447\u0442\u0430\n"), std::string::npos) << terminal.out;
    EXPECT_NE(terminal.out.find("\u05E9\u05DC\u05D5\u05DD \u5BC6\u7801 txt\\u{202E}exe.doc\\u{2066}x\\u{2069}"),
              std::string::npos)
        << terminal.out;
    EXPECT_EQ(terminal.out.find("\u202E"), std::string::npos);

    const Output pipe = RunCli({"ls", path}, false);
    EXPECT_EQ(pipe.exitCode, 0);
    EXPECT_NE(pipe.out.find("  " + description + "\n"), std::string::npos) << pipe.out;
    const Output shown = RunCli({"show", "--show-password", path, QString::fromStdString(description)}, false);
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_NE(shown.out.find("\U0001F511"), std::string::npos) << shown.out;
}

TEST(TerminalText, EveryControlCharacterOfTheCodePageIsEscaped)
{
    std::string controls;
    for (int byte = 0; byte < 0x20; ++byte)
        controls += static_cast<char>(byte);
    controls += "\x7F\x81\x8D\x8F\x90\x9D\xAD";  // DEL, the C1 bytes and the soft hyphen
    std::string expected;
    for (const char byte : controls) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        const auto value = static_cast<unsigned char>(byte);
        expected += "\\x"s + kHex[value >> 4] + kHex[value & 0x0F];
    }
    EXPECT_EQ(TerminalText(controls, false, VaultTextEncoding::Cp1252), expected);
    // Printable bytes of the code page, 0x80-0x9F among them, are text.
    EXPECT_EQ(TerminalText("\x80 \x9B \xE9 \\x41", false, VaultTextEncoding::Cp1252), "\u20AC \u203A \u00E9 \\x41");
    EXPECT_EQ(TerminalText("a\r\n\tb\x1B", true, VaultTextEncoding::Cp1252), "a\r\n\tb\\x1B");
}

TEST(TerminalText, Utf8TextShowsEveryScriptAndEscapesWhatIsInvisibleOrSteers)
{
    const struct {
        std::string text;
        bool lineBreaks;
        std::string shown;
    } cases[] = {
        // Every script and emoji sequences with joiners stay as they are.
        {"\u041F\u043E\u0447\u0442\u0430 \u03B1\u03B2 \u5BC6\u7801 \u0645\u0631\u062D\u0628\u0627 "
         "\u05E9\u05DC\u05D5\u05DD",
         false,
         "\u041F\u043E\u0447\u0442\u0430 \u03B1\u03B2 \u5BC6\u7801 \u0645\u0631\u062D\u0628\u0627 "
         "\u05E9\u05DC\u05D5\u05DD"},
        {"\U0001F469\u200D\U0001F4BB e\u0301 \u0646\u200C\u0645 \U0001F511", false,
         "\U0001F469\u200D\U0001F4BB e\u0301 \u0646\u200C\u0645 \U0001F511"},
        // Bidirectional embeddings, overrides and isolates.
        {"a\u202Ab\u202Bc\u202Cd\u202De\u202Ef", false, "a\\u{202A}b\\u{202B}c\\u{202C}d\\u{202D}e\\u{202E}f"},
        {"\u2066x\u2067y\u2068z\u2069", false, "\\u{2066}x\\u{2067}y\\u{2068}z\\u{2069}"},
        // Other invisible format characters: marks, zero-width space, BOM, tags.
        {"\u200E\u200F\u061C\u200B\u2060\uFEFF\u00AD", false,
         "\\u{200E}\\u{200F}\\u{061C}\\u{200B}\\u{2060}\\u{FEFF}\\u{00AD}"},
        {"flag\U000E0067\U000E007F", false, "flag\\u{0E0067}\\u{0E007F}"},
        // Controls of every range, the line and paragraph separators.
        {"\x1B]0;t\x07 \x7F \u009B \u2028 \u2029", false, "\\x1B]0;t\\x07 \\x7F \\x9B \\u{2028} \\u{2029}"},
        {"one\r\n\ttwo", true, "one\r\n\ttwo"},
        {"one\r\n\ttwo", false, "one\\x0D\\x0A\\x09two"},
        // Bytes that are no UTF-8, a truncated 4-byte character at the end among them.
        {"a\xFF"
         "b\xC3",
         false, "a\\xFFb\\xC3"},
        {"end\xF0\x9F\x94", false, "end\\xF0\\x9F\\x94"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(TerminalText(c.text, c.lineBreaks, VaultTextEncoding::Utf8), c.shown);
    }
}

}  // namespace
