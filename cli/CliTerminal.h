#pragma once

#include <cstdio>
#include <optional>
#include <string>

// Where karvola-cli reads its passwords from: the terminal without echo, or, when standard
// input is not a terminal, one line per password.
class PasswordReader {
public:
    PasswordReader();

    // Reads one password after showing `prompt` (on the terminal only). The result is the
    // password as Windows-1252 bytes; nothing when input ended or the text cannot be held
    // by the code page (error says which).
    std::optional<std::string> Read(const char* prompt, std::string& error);
    // True when passwords come from a terminal (and are asked for with prompts).
    bool IsTerminal() const { return m_bTerminal; }

private:
    bool m_bTerminal;
};
