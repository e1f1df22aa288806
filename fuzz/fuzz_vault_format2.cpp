// Fuzzes reading format-2 vault files: the header checks and the tag.
// Input: the file's bytes. Every header that passes its checks is given the salt and figures of
// one key derived at start, so the tag path runs on every input without a derivation per run
// (a header may name up to 4 GiB of memory).

#include "core/VaultFile.h"
#include "core/VaultFormat2.h"
#include "core/VaultText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr const char* kPassword = "fuzz password";

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Salt 0, 1, 2, ... 15 and the smallest figures; the seed corpus is written with them.
const VaultKey& FuzzKey()
{
    static const std::unique_ptr<VaultKey> key = [] {
        VaultSalt salt{};
        for (std::size_t i = 0; i < salt.size(); ++i)
            salt[i] = static_cast<unsigned char>(i);
        return VaultKey::Derive(kPassword, salt, {1, kMinKdfMemoryKiB});
    }();
    Require(key != nullptr);
    return *key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    const VaultKey& fuzzKey = FuzzKey();
    std::unique_ptr<VaultKey> key = fuzzKey.Clone();
    std::string text;

    if (!IsFormat2File(bytes) || !ReadFormat2Header(bytes)) {
        // Legacy, or a format-2 header that is cut short or names zero or absurd figures:
        // refused before any key is derived (the kept key stays the one given).
        const VaultKey* given = key.get();
        const VaultRead read = ReadVaultBytes(bytes, kPassword, text, key);
        Require(key.get() == given);
        if (IsFormat2File(bytes))
            Require(read.result == VaultReadResult::BadHeader && text.empty());
        else
            Require(read.format == VaultFormat::Legacy);
        Require(read.IsRead() == !text.empty());
        return 0;
    }

    // An accepted header: make it name the kept key, so only the tag decides.
    std::memcpy(bytes.data() + 8, "\x01\x00\x00\x00\x00\x20\x00\x00", 8);
    std::memcpy(bytes.data() + 16, fuzzKey.Salt().data(), kVaultSaltBytes);
    const VaultKey* given = key.get();
    const VaultRead read = ReadVaultBytes(bytes, kPassword, text, key);
    Require(key.get() == given);
    Require(read.format == VaultFormat::Format2);
    Require(read.result == VaultReadResult::Read || read.result == VaultReadResult::WrongPassword ||
            read.result == VaultReadResult::Damaged);
    Require(read.IsRead() == IsVaultText(text));
    Require(text.size() + kFormat2HeaderBytes + kFormat2TagBytes <= bytes.size());

    // The rest of the input as a vault text: sealed, it reads back; with one byte changed
    // (chosen by the input), it does not.
    const std::string plain = "<Version>1.1</Version>" + bytes.substr(kFormat2HeaderBytes);
    const std::optional<std::string> sealed = SealFormat2(plain, fuzzKey);
    Require(sealed.has_value() && sealed->size() == kFormat2HeaderBytes + plain.size() + kFormat2TagBytes);
    Require(ReadVaultBytes(*sealed, kPassword, text, key).IsRead() && text == plain);
    std::string changed = *sealed;
    const std::size_t at = size == 0 ? 0 : data[size - 1] * changed.size() / 256;
    changed[at] = static_cast<char>(changed[at] ^ (data[0] | 1));
    Require(!ReadVaultBytes(changed, kPassword, text, key).IsRead() && text.empty());
    return 0;
}
