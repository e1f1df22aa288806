#include "core/VaultFormat2.h"

#include <sodium.h>

#include <cstring>
#include <exception>

static_assert(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES == kFormat2NonceBytes);
static_assert(crypto_aead_xchacha20poly1305_ietf_ABYTES == kFormat2TagBytes);
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == kVaultKeyBytes);
static_assert(kFormat2HeaderBytes == 8 + 4 + 4 + kVaultSaltBytes + kFormat2NonceBytes);

namespace {

constexpr std::size_t kIterationsAt = 8;
constexpr std::size_t kMemoryAt = 12;
constexpr std::size_t kSaltAt = 16;
constexpr std::size_t kNonceAt = 32;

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
    return fileBytes.substr(0, kFormat2Magic.size()) == kFormat2Magic;
}

std::optional<Format2Header> ReadFormat2Header(std::string_view fileBytes)
{
    if (!IsFormat2File(fileBytes) || fileBytes.size() < kFormat2HeaderBytes + kFormat2TagBytes)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(fileBytes.data());
    Format2Header header;
    header.figures = {ReadLe32(bytes + kIterationsAt), ReadLe32(bytes + kMemoryAt)};
    if (!KdfFiguresAcceptable(header.figures))
        return std::nullopt;
    std::memcpy(header.salt.data(), bytes + kSaltAt, header.salt.size());
    std::memcpy(header.nonce.data(), bytes + kNonceAt, header.nonce.size());
    return header;
}

std::optional<std::string> SealFormat2(std::string_view text, const VaultKey& key)
{
    if (!SodiumReady() || text.size() > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX)
        return std::nullopt;
    try {
        std::string file(kFormat2HeaderBytes + text.size() + kFormat2TagBytes, '\0');
        auto* bytes = reinterpret_cast<unsigned char*>(file.data());
        std::memcpy(bytes, kFormat2Magic.data(), kFormat2Magic.size());
        WriteLe32(bytes + kIterationsAt, key.Figures().iterations);
        WriteLe32(bytes + kMemoryAt, key.Figures().memoryKiB);
        std::memcpy(bytes + kSaltAt, key.Salt().data(), kVaultSaltBytes);
        randombytes_buf(bytes + kNonceAt, kFormat2NonceBytes);
        unsigned long long written = 0;
        crypto_aead_xchacha20poly1305_ietf_encrypt(bytes + kFormat2HeaderBytes, &written,
                                                   reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                                   bytes, kFormat2HeaderBytes, nullptr, bytes + kNonceAt, key.Bytes());
        return file;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool OpenFormat2(std::string& bytes, const VaultKey& key)
{
    if (!SodiumReady() || bytes.size() < kFormat2HeaderBytes + kFormat2TagBytes)
        return false;
    unsigned char header[kFormat2HeaderBytes];
    unsigned char tag[kFormat2TagBytes];
    std::memcpy(header, bytes.data(), sizeof header);
    const std::size_t length = bytes.size() - kFormat2HeaderBytes - kFormat2TagBytes;
    std::memcpy(tag, bytes.data() + kFormat2HeaderBytes + length, sizeof tag);
    // The text is decrypted where it lies once the ciphertext stands at the buffer's start, so
    // a large vault is never held twice.
    bytes.erase(0, kFormat2HeaderBytes);
    bytes.resize(length);
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    if (crypto_aead_xchacha20poly1305_ietf_decrypt_detached(data, nullptr, data, length, tag, header,
                                                            kFormat2HeaderBytes, header + kNonceAt, key.Bytes()) != 0) {
        bytes.clear();  // ciphertext only: the tag is checked before anything is decrypted
        return false;
    }
    return true;
}
