#pragma once

#include "core/VaultKey.h"

#include <array>
#include <cstddef>
#include <memory>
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
// The same from the header's bytes alone, for a file of `fileSize` bytes.
std::optional<Format2Header> ReadFormat2Header(std::string_view headerBytes, std::size_t fileSize);

// Writes a header for `key` (its salt and figures) with a fresh nonce into the 56 bytes at `header`.
void WriteFormat2Header(unsigned char* header, const VaultKey& key);

// The file bytes for `text` under `key` (its salt and figures go into the header) with a fresh
// nonce; nothing when memory runs out.
std::optional<std::string> SealFormat2(std::string_view text, const VaultKey& key);

// XChaCha20-Poly1305 (IETF) of one format-2 file a piece at a time: the same ciphertext and tag
// that libsodium's one-shot AEAD gives for the whole text, with the file's header as associated
// data. A reader decrypts the text as it reads the file, so the text is never held whole beside
// its ciphertext; it verifies the tag before it hands out anything read. The work is OpenSSL's
// ChaCha20 and Poly1305 (several times faster than libsodium's on processors with wide vector
// instructions); the subkey comes from libsodium's HChaCha20.
class Format2Stream {
public:
    enum class Direction { Encrypt, Decrypt };
    // `header`: the file's 56 header bytes, whose nonce is used.
    Format2Stream(const VaultKey& key, const unsigned char* header, Direction direction);
    ~Format2Stream();
    Format2Stream(const Format2Stream&) = delete;
    Format2Stream& operator=(const Format2Stream&) = delete;

    // False when the cipher could not be set up; nothing may be read or written then.
    bool Ready() const { return m_bReady; }
    // Encrypts or decrypts the next `size` bytes of the text into `out`, which is `in` or does
    // not overlap it, and takes the ciphertext into the tag. False when the cipher fails.
    bool Update(const unsigned char* in, unsigned char* out, std::size_t size);
    // The two halves of Update, for a reader that verifies the whole ciphertext before it
    // decrypts any of it: the next ciphertext into the tag, and the next bytes en- or decrypted.
    bool Authenticate(const unsigned char* cipherText, std::size_t size);
    bool Crypt(const unsigned char* in, unsigned char* out, std::size_t size);
    // Encrypting: the tag of everything encrypted.
    bool Finish(unsigned char* tag);
    // Decrypting: whether `tag` is the tag of everything decrypted (compared in constant time).
    bool Verify(const unsigned char* tag);

private:
    struct Contexts;
    std::unique_ptr<Contexts> m_pContexts;
    Direction m_direction;
    unsigned long long m_nLength = 0;
    bool m_bReady = false;
};

// Decrypts a format-2 file whose header `ReadFormat2Header` accepted, in the buffer it came in:
// true and the text in `bytes` when the tag verifies under `key`; false otherwise, and then
// `bytes` holds no plaintext.
bool OpenFormat2(std::string& bytes, const VaultKey& key);
