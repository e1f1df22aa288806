#pragma once

#include "core/VaultTextEncoding.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>

class QWidget;

// The boundary between vault bytes and what the user sees and types, converted by the open
// vault's text encoding: Windows-1252 (legacy vaults, format-2 vaults of the first revision,
// settings and messages) or UTF-8 in NFC (format-2 vaults of the UTF-8 revision). Every
// Windows-1252 byte has a character, so FromVault never fails there and FromVault followed by
// ToVault gives back the same bytes.

// The text encoding of the vault the program has open; Windows-1252 until one is set. The
// functions below without an encoding convert by it.
void SetOpenVaultTextEncoding(VaultTextEncoding encoding);
VaultTextEncoding OpenVaultTextEncoding();

// Vault bytes as text for a control. UTF-8 that is not well formed shows each bad byte as
// U+FFFD (nothing of a vault is ever written from what is shown).
QString FromVault(std::string_view bytes);
QString FromVault(std::string_view bytes, VaultTextEncoding encoding);

// Text from a control as vault bytes, or nothing when it holds a character the encoding
// cannot store: for Windows-1252 any character beyond the code page; for UTF-8 a control
// character other than tab, line feed and carriage return, or an unpaired surrogate. UTF-8
// text is stored in NFC. Text is refused, never silently changed otherwise.
std::optional<std::string> ToVault(const QString& text);
std::optional<std::string> ToVault(const QString& text, VaultTextEncoding encoding);

// The distinct characters of text that the encoding cannot store, in order of appearance.
// Invisible ones (controls, format characters, unpaired surrogates) are written as U+XXXX.
QStringList UnstorableCharacters(const QString& text);
QStringList UnstorableCharacters(const QString& text, VaultTextEncoding encoding);

// ToVault for a dialog field: on success stores the bytes in out and returns true; otherwise
// shows "The text in <fieldName> holds characters that Karvola cannot store: <characters>"
// (OK button), leaves out unchanged and returns false.
bool ToVaultOrComplain(QWidget* parent, const QString& text, const QString& fieldName, std::string& out);

// A vault password as text: the window holds every vault password as the UTF-8 it was typed
// in (the core gives each vault format the bytes it needs).
QString VaultPasswordText(std::string_view password);

// Paths are the file system's own bytes, not vault text: a path shown in a box or a message
// and a path typed in a box.
QString FromFileSystem(std::string_view path);
std::string ToFileSystem(const QString& path);
