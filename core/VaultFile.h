#pragma once

#include <optional>
#include <string>
#include <string_view>

// The vault file: the whole vault text encrypted with AES-256-CBC under a key made of
// the password's first 32 bytes (zero-padded), a zero initialisation vector and
// PKCS#7 padding; no header. These functions are the only code that reads or writes
// vault files, and none of them throws or shows anything.

// Encrypts `text` and writes it to `path`. The file is replaced atomically: the new
// ciphertext goes to a fresh file beside the vault, is flushed to disk and then
// renamed over it, so a failed save leaves the previous vault untouched. An existing
// vault keeps its permissions, a new one is readable by its owner only; when `path`
// is a symbolic link its target is replaced and the link stays. An empty text gives
// an empty file. Returns false when nothing was saved.
bool SaveDatabase(const std::string& path, const std::string& password, const std::string& text);

// The decrypted text of the vault at `path`, up to its first zero byte; empty when the
// file cannot be read, is empty or is no regular file. A wrong password is not
// detected here: it gives meaningless text (or none), which callers tell from a vault
// by its version field.
std::string LoadDatabase(const std::string& path, const std::string& password);

// True when the file system knows `path` (file or folder).
bool FileExists(const std::string& path);
// True when `path` is a folder.
bool FolderExists(const std::string& path);
// Creates every missing folder of `path` ("/" separates folders; the root is never
// created). True when `path` is a folder afterwards; folders made before a failure stay.
bool CreateFolderPath(const std::string& path);
// Makes sure the folder a file path lies in (everything before its last "/") exists,
// creating what is missing; false when it cannot, and when the path names no folder.
bool MakeFolderOfPath(const std::string& path);

// The bytes of a vault file for `text`, or nothing when the text is too long for the
// cipher or memory runs out.
std::optional<std::string> EncryptVault(std::string_view text, std::string_view password);
// The text a vault file's bytes decrypt to, up to the first zero byte; what the blocks
// before the last decrypt to when the padding is wrong; empty when the length is not a
// multiple of 16.
std::string DecryptVault(std::string_view cipherText, std::string_view password);
