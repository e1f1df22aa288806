#include "cli/CliTerminal.h"

#include "core/Cp1252.h"
#include "core/SecureWipe.h"

#include <termios.h>
#include <unistd.h>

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
}  // namespace

PasswordReader::PasswordReader() : m_bTerminal(isatty(STDIN_FILENO) != 0) {}

std::optional<std::string> PasswordReader::Read(const char* prompt, std::string& error)
{
    std::string line;
    bool gotLine = false;
    if (m_bTerminal) {
        std::cerr << prompt << std::flush;
        EchoOff quiet;
        gotLine = static_cast<bool>(std::getline(std::cin, line));
    } else {
        gotLine = static_cast<bool>(std::getline(std::cin, line));
    }
    if (!gotLine) {
        error = "no password given";
        SecureWipe(line);
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    auto bytes = Utf8ToCp1252(line);
    SecureWipe(line);
    if (!bytes) {
        error = "the password holds characters that Windows-1252 cannot hold";
        return std::nullopt;
    }
    return bytes;
}
