#pragma once

#include <string>
#include <string_view>

// Vault text as karvola-cli shows it on a terminal. The Windows-1252 bytes become UTF-8, except
// that every byte the code page maps to a control character (C0 with ESC and BEL, DEL, and the
// five bytes it leaves as C1 controls) is shown as "\xNN": text from a vault never moves the
// cursor, retitles or reprograms the terminal that shows it. With lineBreaks, line feeds,
// carriage returns and tabs stay, for the fields that span lines.
std::string TerminalText(std::string_view bytes, bool lineBreaks);
