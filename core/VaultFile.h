#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/FilePaths.h"
#include "core/FileStatus.h"
#include "core/VaultFormat2.h"
#include "core/VaultKey.h"

// The vault file comes in two formats, told apart by its first bytes. Format 2 (the default
// for new vaults, docs/vault-format.md) begins with the magic "KARVOLA\x02": an Argon2id key,
// XChaCha20-Poly1305 over the vault text and the header. Any other file is the legacy format:
// the whole vault text encrypted with AES-256-CBC under a key made of the password's first 32
// bytes (zero-padded), a zero initialisation vector and PKCS#7 padding; no header. These
// functions are the only code that reads or writes vault files, and none of them throws or
// shows anything. SaveDatabase, SaveVaultFile and EncryptVault write the legacy format;
// LoadDatabase and LoadVaultFile read both.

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

enum class VaultFormat { Legacy, Format2 };

// What reading a vault came to.
enum class VaultReadResult {
    Read,           // the text is a vault (it passes the version test)
    FileError,      // the file could not be read: see `file`
    WrongPassword,  // legacy: the text fails the version test; format 2: the tag does not verify
                    // (a wrong password, or some byte of the file was changed)
    Damaged,        // the password is right but the text was cut or altered: a legacy text
                    // with a zero byte before its end, or a format-2 text that is no vault
    BadHeader,      // format 2: the header is cut short or names zero or absurd key figures;
                    // no key was derived
    NoMemory,       // the key derivation could not get its memory
    KeyDeclined,    // format 2: the reader's deriver chose not to derive the key the header asks
                    // for (figures above the user's own refused, or the derivation cancelled)
};

struct VaultRead {
    VaultReadResult result = VaultReadResult::Read;
    FileStatus file;  // why, for FileError
    VaultFormat format = VaultFormat::Legacy;
    bool IsRead() const { return result == VaultReadResult::Read; }
};

// Reads the vault at `path`, in whichever format it is, into `text` (left empty unless Read).
// `key` is a key derived earlier from the same `password`, or empty: for a format-2 file it
// serves when the header names its salt and figures; otherwise a key is derived (by `derive`
// when given) and kept in `key`, so the next read or write of the same vault needs no derivation.
VaultRead ReadVaultFile(const std::string& path, const std::string& password, std::string& text,
                        std::unique_ptr<VaultKey>& key, const VaultKeyDeriver& derive = {});
// The same for a file's bytes already in memory.
VaultRead ReadVaultBytes(std::string bytes, std::string_view password, std::string& text,
                         std::unique_ptr<VaultKey>& key, const VaultKeyDeriver& derive = {});
// The key figures the header of the format-2 file at `path` names; nothing for a legacy file, a
// file that cannot be read and a header that would be refused. Read before any password is asked.
std::optional<KdfFigures> VaultFileKdfFigures(const std::string& path);
// Gets the key a format-2 header asks for into `key` (kept when it fits): NoMemory or KeyDeclined
// when none was derived, WrongPassword when `fileBytes` (the whole file) verify under none of the
// password's byte forms, else Read. Without `fileBytes` a password of two byte forms gets the key
// of its first (NFC UTF-8); readers that cannot give the file whole use NeedsWholeFileForKey.
VaultReadResult KeyForHeader(const Format2Header& header, std::string_view password, std::unique_ptr<VaultKey>& key,
                             const VaultKeyDeriver& derive, std::string_view fileBytes = {});
// Whether finding the key of a format-2 file for `password` needs the whole file: the key does not
// fit the header and the password's UTF-8 and Windows-1252 bytes differ (a non-ASCII password).
bool NeedsWholeFileForKey(const Format2Header& header, std::string_view password, const std::unique_ptr<VaultKey>& key);

// Writes `text` to `path` in `format`, atomically as SaveVaultFile does. For format 2 the key
// in `key` (derived from `password`) serves with a fresh nonce; when `key` is empty, a key is
// derived from a fresh salt and ConfiguredKdfFigures() and kept there.
FileStatus WriteVaultFile(const std::string& path, const std::string& password, const std::string& text,
                          VaultFormat format, std::unique_ptr<VaultKey>& key);

// Whether the file at `path` begins with the format-2 magic; false when it does not or cannot
// be read (a reader then reports why).
bool IsFormat2Path(const std::string& path);
// Whether the regular file at `path` is plainly no vault of either format: it does not begin
// with the format-2 magic and is empty or not a whole number of cipher blocks long, as every
// legacy vault is. False for a file that cannot be looked at (a reader then reports why).
bool IsPlainlyNoVaultFile(const std::string& path);

// A key for a new salt: the salt is drawn fresh, `figures` are used. Nothing when memory runs out.
std::unique_ptr<VaultKey> NewVaultKey(std::string_view password, KdfFigures figures = ConfiguredKdfFigures());

// Rewriting a legacy vault as format 2.
enum class UpgradeOutcome {
    Upgraded,       // the legacy file was kept at `backupPath` and the vault is format 2 now
    AlreadyStrong,  // the file is format 2 already; nothing was written
    ReadFailed,     // the vault did not read: see `read`; nothing was written
    BackupFailed,   // the copy of the legacy file could not be written: see `file`; the vault is unchanged
    WriteFailed,    // the format-2 vault could not be written: see `file`; the vault is unchanged
};
struct VaultUpgrade {
    UpgradeOutcome outcome = UpgradeOutcome::ReadFailed;
    VaultRead read;
    FileStatus file;
    std::string backupPath;
};
// Upgrades the legacy vault at `path`: first a byte-for-byte copy of it goes beside it
// ("NAME.legacy", or "NAME.legacy-2" and so on when that name is taken; readable by its owner
// only), then the vault is rewritten as format 2 under the same password. `key` receives the
// new key.
VaultUpgrade UpgradeVaultFile(const std::string& path, const std::string& password, std::unique_ptr<VaultKey>& key);

// The bytes of a vault file for `text`, or nothing when the text is too long for the
// cipher or memory runs out.
std::optional<std::string> EncryptVault(std::string_view text, std::string_view password);
// The text a vault file's bytes decrypt to, up to the first zero byte; what the blocks
// before the last decrypt to when the padding is wrong; empty when the length is not a
// multiple of 16.
std::string DecryptVault(std::string_view cipherText, std::string_view password);
