#pragma once

#include <istream>
#include <optional>
#include <string>

// Where karvola-cli reads its passwords from. RunCli takes any reader, so the commands run
// in-process in tests with passwords from a string.
class PasswordReader {
public:
    virtual ~PasswordReader() = default;

    // Reads one password after showing `prompt` (on a terminal only). The result is the
    // password as typed, UTF-8 (the core picks its bytes, core/VaultPassword.h); nothing when
    // input ended (error says so). Every other copy of the line is wiped.
    std::optional<std::string> Read(const char* prompt, std::string& error);
    // True when passwords come from a terminal (and are asked for with prompts).
    virtual bool IsTerminal() const = 0;

protected:
    // One line of input without its line feed; false when input ended before any byte.
    virtual bool ReadLine(const char* prompt, std::string& line) = 0;
};

// Standard input: the terminal without echo, or, when standard input is not a terminal, one
// line per password. The descriptor is read a byte at a time, past every buffer of the C and
// C++ libraries, so no copy of a password stays behind in one and nothing after the line is
// consumed.
class StdinPasswordReader : public PasswordReader {
public:
    StdinPasswordReader();
    bool IsTerminal() const override { return m_bTerminal; }

protected:
    bool ReadLine(const char* prompt, std::string& line) override;

private:
    bool m_bTerminal;
};

// Passwords from a stream, one per line, as from a pipe; for tests and scripts that hold the
// input in memory.
class StreamPasswordReader : public PasswordReader {
public:
    explicit StreamPasswordReader(std::istream& input, bool terminal = false) : m_input(input), m_bTerminal(terminal) {}
    bool IsTerminal() const override { return m_bTerminal; }

protected:
    bool ReadLine(const char* prompt, std::string& line) override;

private:
    std::istream& m_input;
    bool m_bTerminal;
};
