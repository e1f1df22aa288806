#pragma once

#include "core/VaultTextEncoding.h"

#include <string>
#include <string_view>

// Vault text as karvola-cli shows it on a terminal: UTF-8, except that every character that
// is invisible or steers the terminal is shown escaped. Text from a vault never moves the
// cursor, retitles or reprograms the terminal, and never reorders or hides what is printed
// around it. Escaped are the control characters (C0 with ESC and BEL, DEL, C1), the line and
// paragraph separators and the invisible format characters: the bidirectional embeddings,
// overrides and isolates (U+202A-U+202E, U+2066-U+2069), the direction marks, zero-width
// spaces, the byte order mark, soft hyphens and tag characters. The zero-width joiner and
// non-joiner stay: they shape visible text (emoji sequences, Persian and Indic scripts).
//
// A control character is shown as "\xNN" (of a Windows-1252 text: its byte; of a UTF-8 text:
// its code point), and so is each byte that is no UTF-8; any other escaped character as
// "\u{XXXX}" (its code point). With lineBreaks, line feeds, carriage returns and tabs stay, for
// the fields that span lines.
std::string TerminalText(std::string_view bytes, bool lineBreaks,
                         VaultTextEncoding encoding = VaultTextEncoding::Cp1252);
