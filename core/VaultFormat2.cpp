/*
 * Reads and writes format-2 vault files. Each file is a 56-byte header (magic, Argon2id figures,
 * salt and a fresh nonce) followed by the XChaCha20-Poly1305 ciphertext of the text and its tag,
 * with the header as associated data. Format2Stream builds that AEAD from libsodium's HChaCha20
 * subkey and OpenSSL's ChaCha20 and Poly1305. Its constructor keys the MAC and takes in the
 * header, so Update, or Authenticate and Crypt, must come after it and Finish or Verify last.
 * SealFormat2 writes the header and then encrypts into the same buffer. OpenFormat2 runs one
 * stream only to verify the tag, then a second to decrypt in place.
 */
#include "core/VaultFormat2.h"

#include "core/SecureWipe.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <new>

static_assert(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES == kFormat2NonceBytes);
static_assert(crypto_aead_xchacha20poly1305_ietf_ABYTES == kFormat2TagBytes);
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == kVaultKeyBytes);
static_assert(kFormat2HeaderBytes == 8 + 4 + 4 + kVaultSaltBytes + kFormat2NonceBytes);

namespace {

// Offsets into the header: the two figures follow the 8-byte magic, the 16-byte salt sits at 16,
// and the 24-byte nonce at 32 ends the header at 56.
constexpr std::size_t kIterationsAt = 8;
constexpr std::size_t kMemoryAt = 12;
constexpr std::size_t kSaltAt = 16;
constexpr std::size_t kNonceAt = 32;

// Little-endian: the bytes 01 02 00 00 give 0x0201, which is 513.
std::uint32_t ReadLe32(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void WriteLe32(unsigned char* bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

bool IsFormat2File(std::string_view fileBytes)
{
    // substr of a view shorter than the magic gives a shorter view, so such a file compares
    // unequal and counts as legacy.
    return fileBytes.substr(0, kFormat2Magic.size()) == kFormat2Magic;
}

std::optional<Format2Header> ReadFormat2Header(std::string_view fileBytes)
{
    return ReadFormat2Header(fileBytes, fileBytes.size());
}

std::optional<Format2Header> ReadFormat2Header(std::string_view headerBytes, std::size_t fileSize)
{
    // The smallest accepted file is 72 bytes: a header and a tag around an empty text.
    if (!IsFormat2File(headerBytes) || headerBytes.size() < kFormat2HeaderBytes ||
        fileSize < kFormat2HeaderBytes + kFormat2TagBytes)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(headerBytes.data());
    Format2Header header;
    header.figures = {ReadLe32(bytes + kIterationsAt), ReadLe32(bytes + kMemoryAt)};
    // The figures are judged before the salt and nonce are copied, so a rejected header yields
    // nothing at all.
    if (!KdfFiguresAcceptable(header.figures))
        return std::nullopt;
    std::memcpy(header.salt.data(), bytes + kSaltAt, header.salt.size());
    std::memcpy(header.nonce.data(), bytes + kNonceAt, header.nonce.size());
    return header;
}

namespace {

constexpr std::size_t kChaChaBlockBytes = 64;
constexpr std::size_t kPolyKeyBytes = 32;
static_assert(crypto_core_hchacha20_OUTPUTBYTES == kVaultKeyBytes);
static_assert(crypto_core_hchacha20_INPUTBYTES == 16);

// Poly1305 as OpenSSL offers it, fetched once.
EVP_MAC* Poly1305Mac()
{
    // A function-local static is fetched only on the first call; if that fetch fails it stays
    // null, and every stream after it fails to set up.
    static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, "POLY1305", nullptr);
    return mac;
}

void WriteLe64(unsigned char* bytes, unsigned long long value)
{
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

// Both contexts are freed together, also when only one of them was created; OpenSSL's free
// functions accept null.
struct Format2Stream::Contexts {
    EVP_CIPHER_CTX* cipher = nullptr;
    EVP_MAC_CTX* mac = nullptr;
    ~Contexts()
    {
        EVP_CIPHER_CTX_free(cipher);
        EVP_MAC_CTX_free(mac);
    }
};

Format2Stream::Format2Stream(const VaultKey& key, const unsigned char* header, Direction direction)
    : m_direction(direction)
{
    // Each early return leaves m_bReady false, so every later call on the stream fails.
    if (!SodiumReady() || !Poly1305Mac())
        return;
    m_pContexts.reset(new (std::nothrow) Contexts);
    if (!m_pContexts)
        return;
    m_pContexts->cipher = EVP_CIPHER_CTX_new();
    m_pContexts->mac = EVP_MAC_CTX_new(Poly1305Mac());
    if (!m_pContexts->cipher || !m_pContexts->mac)
        return;
    // XChaCha20: the subkey from the key and the nonce's first 16 bytes, then ChaCha20 (IETF)
    // under it with the nonce's last 8 bytes behind four zero bytes. OpenSSL's initialisation
    // vector is the 32-bit block counter, then that 12-byte nonce.
    const unsigned char* nonce = header + kNonceAt;
    unsigned char subkey[kVaultKeyBytes];
    // OpenSSL's initialisation vector: a block counter of zero in bytes 0-3, four zero bytes, then
    // nonce bytes 16-23 in bytes 8-15.
    unsigned char iv[16] = {};
    std::memcpy(iv + 8, nonce + 16, 8);
    crypto_core_hchacha20(subkey, nonce, key.Bytes(), nullptr);
    const bool cipherReady = EVP_CipherInit_ex(m_pContexts->cipher, EVP_chacha20(), nullptr, subkey, iv, 1) == 1;
    SecureWipe(subkey, sizeof subkey);
    // Block 0 of the key stream keys Poly1305; the text is en- or decrypted from block 1 on.
    unsigned char block[kChaChaBlockBytes] = {};
    int written = 0;
    // Encrypting 64 zero bytes yields key-stream block 0 as it is. Its first 32 bytes key
    // Poly1305, and the counter then stands at block 1 for the text.
    const bool polyKeyed =
        cipherReady && EVP_CipherUpdate(m_pContexts->cipher, block, &written, block, sizeof block) == 1 &&
        written == static_cast<int>(sizeof block) && EVP_MAC_init(m_pContexts->mac, block, kPolyKeyBytes, nullptr) == 1;
    SecureWipe(block, sizeof block);
    if (!polyKeyed)
        return;
    // The associated data, padded to 16 bytes.
    const unsigned char padding[16] = {};
    // 56 % 16 is 8, so 8 zero bytes follow the header and the MAC has taken 64 bytes before the
    // text.
    m_bReady = EVP_MAC_update(m_pContexts->mac, header, kFormat2HeaderBytes) == 1 &&
               EVP_MAC_update(m_pContexts->mac, padding, (16 - kFormat2HeaderBytes % 16) % 16) == 1;
}

Format2Stream::~Format2Stream() = default;

bool Format2Stream::Authenticate(const unsigned char* cipherText, std::size_t size)
{
    // Zero bytes change nothing and return the current readiness without calling the MAC.
    if (!m_bReady || size == 0)
        return m_bReady;
    m_bReady = EVP_MAC_update(m_pContexts->mac, cipherText, size) == 1;
    // The ciphertext length counted here is what Finish pads and writes into the trailer.
    m_nLength += size;
    return m_bReady;
}

bool Format2Stream::Crypt(const unsigned char* in, unsigned char* out, std::size_t size)
{
    // OpenSSL counts in int: large pieces go in parts.
    constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
    // With parts of at most 2^30 bytes, 3 GiB goes as three calls, each of whose sizes fits in an
    // int.
    while (m_bReady && size > 0) {
        const std::size_t part = std::min(size, kMostAtOnce);
        int written = 0;
        m_bReady = EVP_CipherUpdate(m_pContexts->cipher, out, &written, in, static_cast<int>(part)) == 1 &&
                   written == static_cast<int>(part);
        in += part;
        out += part;
        size -= part;
    }
    return m_bReady;
}

bool Format2Stream::Update(const unsigned char* in, unsigned char* out, std::size_t size)
{
    // Decrypting reads the ciphertext into the MAC before Crypt, because `out` may be `in` and
    // would then be overwritten; encrypting authenticates the output.
    if (m_direction == Direction::Decrypt)
        return Authenticate(in, size) && Crypt(in, out, size);
    return Crypt(in, out, size) && Authenticate(out, size);
}

bool Format2Stream::Finish(unsigned char* tag)
{
    if (!m_bReady)
        return false;
    // The ciphertext padded to 16 bytes, then the lengths of the associated data and the text.
    unsigned char trailer[16 + 16] = {};
    // For a text of 100 bytes: 100 % 16 is 4, so 12 zero bytes, then both lengths at offsets 12
    // and 20, and 28 bytes reach the MAC.
    const std::size_t padding = (16 - m_nLength % 16) % 16;
    WriteLe64(trailer + padding, kFormat2HeaderBytes);
    WriteLe64(trailer + padding + 8, m_nLength);
    std::size_t length = 0;
    m_bReady = EVP_MAC_update(m_pContexts->mac, trailer, padding + 16) == 1 &&
               EVP_MAC_final(m_pContexts->mac, tag, &length, kFormat2TagBytes) == 1 && length == kFormat2TagBytes;
    return m_bReady;
}

bool Format2Stream::Verify(const unsigned char* tag)
{
    unsigned char computed[kFormat2TagBytes];
    // Finish fails on a stream that is not ready, so a stream that failed never verifies; the
    // computed tag is wiped either way.
    const bool verified = Finish(computed) && sodium_memcmp(computed, tag, kFormat2TagBytes) == 0;
    SecureWipe(computed, sizeof computed);
    return verified;
}

std::optional<std::string> SealFormat2(std::string_view text, const VaultKey& key)
{
    if (!SodiumReady() || text.size() > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX)
        return std::nullopt;
    try {
        // A failed allocation throws and lands in the catch below as nothing.
        std::string file(kFormat2HeaderBytes + text.size() + kFormat2TagBytes, '\0');
        auto* bytes = reinterpret_cast<unsigned char*>(file.data());
        // The header must be complete before the stream is made: the stream takes its nonce from
        // it and authenticates all 56 bytes.
        WriteFormat2Header(bytes, key);
        // Encrypted straight from the text into the file's buffer.
        Format2Stream stream(key, bytes, Format2Stream::Direction::Encrypt);
        if (!stream.Update(reinterpret_cast<const unsigned char*>(text.data()), bytes + kFormat2HeaderBytes,
                           text.size()) ||
            !stream.Finish(bytes + kFormat2HeaderBytes + text.size()))
            return std::nullopt;
        return file;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void WriteFormat2Header(unsigned char* header, const VaultKey& key)
{
    std::memcpy(header, kFormat2Magic.data(), kFormat2Magic.size());
    WriteLe32(header + kIterationsAt, key.Figures().iterations);
    WriteLe32(header + kMemoryAt, key.Figures().memoryKiB);
    std::memcpy(header + kSaltAt, key.Salt().data(), kVaultSaltBytes);
    randombytes_buf(header + kNonceAt, kFormat2NonceBytes);
}

bool OpenFormat2(std::string& bytes, const VaultKey& key)
{
    if (!SodiumReady() || bytes.size() < kFormat2HeaderBytes + kFormat2TagBytes)
        return false;
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    // The text may be empty; its length is whatever lies between the header and the tag.
    const std::size_t length = bytes.size() - kFormat2HeaderBytes - kFormat2TagBytes;
    unsigned char header[kFormat2HeaderBytes];
    unsigned char tag[kFormat2TagBytes];
    // Local copies of the header and tag, so that both streams read them from bytes that the
    // decrypted text, moved to the front, does not overwrite.
    std::memcpy(header, data, sizeof header);
    std::memcpy(tag, data + kFormat2HeaderBytes + length, sizeof tag);
    // The tag is checked before anything is decrypted.
    Format2Stream stream(key, header, Format2Stream::Direction::Decrypt);
    // When the tag does not match, nothing has been decrypted, so the buffer is cleared without
    // wiping.
    if (!stream.Authenticate(data + kFormat2HeaderBytes, length) || !stream.Verify(tag)) {
        bytes.clear();  // ciphertext only
        return false;
    }
    // Decrypted where it lies a piece at a time, each piece moved to the buffer's front while
    // it is in the cache, so a large vault is never held twice.
    Format2Stream decrypt(key, header, Format2Stream::Direction::Decrypt);
    constexpr std::size_t kPiece = 64 * 1024;
    for (std::size_t done = 0; done < length;) {
        const std::size_t piece = std::min(kPiece, length - done);
        unsigned char* at = data + kFormat2HeaderBytes + done;
        // Crypt alone, without Authenticate: the tag has already been verified over these same
        // bytes.
        if (!decrypt.Crypt(at, at, piece)) {
            // Everything that may hold plaintext so far: the moved pieces at the front and this
            // piece where it lies.
            SecureWipe(data, kFormat2HeaderBytes + done + piece);
            bytes.clear();
            return false;
        }
        // memmove, since the source lies 56 bytes behind the destination and the two overlap for
        // any piece longer than 56 bytes.
        std::memmove(data + done, at, piece);
        done += piece;
    }
    // For a 100-byte text, the text ends at byte 99 and bytes 100-155 still hold plaintext from
    // the last piece; the tag behind them goes with the resize.
    SecureWipe(data + length, kFormat2HeaderBytes);  // the moved text's last bytes stood here too
    bytes.resize(length);
    return true;
}
