#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

class QWidget;

// The boundary between vault bytes and what the user sees and types. Vault texts, settings
// and messages are Windows-1252 bytes; every byte has a character, so FromVault never fails
// and FromVault followed by ToVault gives back the same bytes.

// Vault bytes as text for a control.
QString FromVault(std::string_view bytes);

// Text from a control as vault bytes, or nothing when it holds a character that
// Windows-1252 cannot hold. Text is refused, never silently changed.
std::optional<std::string> ToVault(const QString& text);

// The distinct characters of text that Windows-1252 cannot hold, in order of appearance.
// Invisible ones (controls, format characters, unpaired surrogates) are written as U+XXXX.
QStringList UnstorableCharacters(const QString& text);

// ToVault for a dialog field: on success stores the bytes in out and returns true; otherwise
// shows "The text in <fieldName> holds characters that Karvola cannot store: <characters>"
// (OK button), leaves out unchanged and returns false.
bool ToVaultOrComplain(QWidget* parent, const QString& text, const QString& fieldName, std::string& out);

// Paths are the file system's own bytes, not vault text: a path shown in a box or a message
// and a path typed in a box.
QString FromFileSystem(std::string_view path);
std::string ToFileSystem(const QString& path);
