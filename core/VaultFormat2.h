#pragma once

#include "core/VaultKey.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Format 2 of the vault file (docs/vault-format.md), all numbers little-endian:
//   0  8   magic "KARVOLA" and the byte 0x02
//   8  4   Argon2id iterations
//   12 4   Argon2id memory in KiB
//   16 16  salt
//   32 24  nonce, new on every save
//   56 n+16 XChaCha20-Poly1305 (IETF) of the vault text with its tag; associated data: bytes 0-55
// The header is authenticated with the text, so no byte of the file can change unnoticed.

inline constexpr std::string_view kFormat2Magic{"KARVOLA\x02", 8};
inline constexpr std::size_t kFormat2NonceBytes = 24;
inline constexpr std::size_t kFormat2HeaderBytes = 56;
inline constexpr std::size_t kFormat2TagBytes = 16;

// True when `fileBytes` begin with the magic: such a file is read as format 2, any other as
// the legacy format.
bool IsFormat2File(std::string_view fileBytes);

struct Format2Header {
    KdfFigures figures;
    VaultSalt salt{};
    std::array<unsigned char, kFormat2NonceBytes> nonce{};
};

// The header of a format-2 file; nothing when the file is too short to hold a header and a tag,
// or its figures are zero or absurd (no key may be derived for it then).
std::optional<Format2Header> ReadFormat2Header(std::string_view fileBytes);

// The file bytes for `text` under `key` (its salt and figures go into the header) with a fresh
// nonce; nothing when memory runs out.
std::optional<std::string> SealFormat2(std::string_view text, const VaultKey& key);

// Decrypts a format-2 file whose header `ReadFormat2Header` accepted, in the buffer it came in:
// true and the text in `bytes` when the tag verifies under `key`; false otherwise, and then
// `bytes` holds no plaintext.
bool OpenFormat2(std::string& bytes, const VaultKey& key);
