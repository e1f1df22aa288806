#include "cli/CliTerminal.h"

#include "core/SecureWipe.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

namespace {

// Switches terminal echo off for as long as it lives.
class EchoOff {
public:
    EchoOff()
    {
        m_bChanged = tcgetattr(STDIN_FILENO, &m_saved) == 0;
        if (m_bChanged) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            quiet.c_lflag |= ECHONL;
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
    }
    ~EchoOff()
    {
        if (m_bChanged)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios m_saved{};
    bool m_bChanged = false;
};

// Appends a byte to a line that holds a secret. When the buffer must grow, the old one is
// wiped before it is freed.
void AppendSecretByte(std::string& line, char c)
{
    if (line.size() == line.capacity()) {
        std::string larger;
        larger.reserve(line.capacity() * 2 + 64);
        larger.append(line);
        SecureWipe(line);
        line.swap(larger);
    }
    line.push_back(c);
}

// Reads one line from standard input's descriptor, a byte at a time.
bool ReadLineFromStdin(std::string& line)
{
    line.reserve(256);
    bool gotByte = false;
    for (;;) {
        char c = 0;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return gotByte;
        gotByte = true;
        if (c == '\n')
            return true;
        AppendSecretByte(line, c);
        c = 0;
    }
}

}  // namespace

std::optional<std::string> PasswordReader::Read(const char* prompt, std::string& error)
{
    std::string line;
    if (!ReadLine(prompt, line)) {
        error = "no password given";
        SecureWipe(line);
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    std::optional<std::string> password(std::move(line));
    SecureWipe(line);
    return password;
}

StdinPasswordReader::StdinPasswordReader() : m_bTerminal(isatty(STDIN_FILENO) != 0)
{
}

bool StdinPasswordReader::ReadLine(const char* prompt, std::string& line)
{
    if (!m_bTerminal)
        return ReadLineFromStdin(line);
    std::cerr << prompt << std::flush;
    const EchoOff quiet;
    return ReadLineFromStdin(line);
}

bool StreamPasswordReader::ReadLine(const char* prompt, std::string& line)
{
    (void)prompt;
    return static_cast<bool>(std::getline(m_input, line));
}
