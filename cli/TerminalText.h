#pragma once

#include <string>
#include <string_view>

#include "core/VaultTextEncoding.h"

// Vault text as karvola-cli shows it on a terminal. The Windows-1252 bytes become UTF-8, except
// that every byte the code page maps to a control character (C0 with ESC and BEL, DEL, and the
// five bytes it leaves as C1 controls) is shown as "\xNN": text from a vault never moves the
// cursor, retitles or reprograms the terminal that shows it. With lineBreaks, line feeds,
// carriage returns and tabs stay, for the fields that span lines.
// UTF-8 text (the UTF-8 revision) shows its controls (C0, DEL, C1) the same way and its invisible
// format characters (bidirectional controls U+202A-U+202E and U+2066-U+2069 among them; the
// joiners of emoji sequences excepted) as "\u{XXXX}"; bytes that are not UTF-8 as "\xNN".
std::string TerminalText(std::string_view bytes, bool lineBreaks,
                         VaultTextEncoding encoding = VaultTextEncoding::Cp1252);
