#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/FilePaths.h"
#include "core/FileStatus.h"

// The vault file: the whole vault text encrypted with AES-256-CBC under a key made of
// the password's first 32 bytes (zero-padded), a zero initialisation vector and
// PKCS#7 padding; no header. These functions are the only code that reads or writes
// vault files, and none of them throws or shows anything.

// The extension vault files get: "kvf".
inline constexpr std::string_view kVaultFileExtension = "kvf";

// Encrypts `text` and writes it to `path`. The file is replaced atomically: the new
// ciphertext goes to a fresh file beside the vault, is flushed to disk and then
// renamed over it, so a failed save leaves the previous vault untouched. An existing
// vault keeps its permissions, a new one is readable by its owner only; when `path`
// is a symbolic link its target is replaced and the link stays. An empty text gives
// an empty file. Returns false when nothing was saved.
// Files that an interrupted save left beside the vault (".NAME.XXXXXX", ours, not locked by
// a save still running) are removed by the next save and the next open.
bool SaveDatabase(const std::string& path, const std::string& password, const std::string& text);

// The decrypted text of the vault at `path`, up to its first zero byte; empty when the
// file cannot be read, is empty or is no regular file. A wrong password is not
// detected here: it gives meaningless text (or none), which callers tell from a vault
// by its version field.
std::string LoadDatabase(const std::string& path, const std::string& password);

// Why an open or a save failed, for callers that say more than "failed". The text and the
// files are handled as LoadDatabase and SaveDatabase handle them.
// Whether `path` can be opened as a vault file: it exists, is a regular file the user may
// read and is not too large for the cipher. An empty file passes.
FileStatus CheckVaultFile(const std::string& path);
// Reads the vault at `path` into `text` (empty when it is not Ok, and for an empty file).
// A wrong password still gives meaningless text and Ok.
FileStatus LoadVaultFile(const std::string& path, const std::string& password, std::string& text);
FileStatus SaveVaultFile(const std::string& path, const std::string& password, const std::string& text);
// Opens the vault at `path` as LoadVaultFile does (the same checks, and what an interrupted
// save left beside it goes) and hands the open descriptor and the file's size to `read`,
// for readers that take the file a piece at a time; returns what `read` returns.
FileStatus ReadVaultFileWith(const std::string& path, const std::function<FileStatus(int fd, std::size_t size)>& read);

// The bytes of a vault file for `text`, or nothing when the text is too long for the
// cipher or memory runs out.
std::optional<std::string> EncryptVault(std::string_view text, std::string_view password);
// The text a vault file's bytes decrypt to, up to the first zero byte; what the blocks
// before the last decrypt to when the padding is wrong; empty when the length is not a
// multiple of 16.
std::string DecryptVault(std::string_view cipherText, std::string_view password);
