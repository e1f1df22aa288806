/*
 * Turns a typed password into the bytes a vault key is derived from and, for a format-2 file,
 * finds the byte form whose key verifies the file's tag. Each candidate is derived with
 * VaultKey::Derive and checked with Format2TagVerifies in turn. Every intermediate copy of the
 * password is wiped.
 */
#include "core/VaultPassword.h"

#include "core/Cp1252.h"
#include "core/SecureWipe.h"
#include "core/UnicodeText.h"
#include "core/VaultFormat2.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

std::string PasswordAsUtf8(std::string_view password)
{
    // Valid UTF-8 is returned unchanged; only other bytes are read as Windows-1252.
    if (IsValidUtf8(password))
        return std::string(password);
    return Cp1252ToUtf8(password);
}

std::string PasswordBytesFor(std::string_view password, VaultTextEncoding encoding)
{
    std::string utf8 = PasswordAsUtf8(password);
    if (encoding == VaultTextEncoding::Utf8) {
        std::string nfc = ToNfc(utf8);
        SecureWipe(utf8);
        return nfc;
    }
    std::string nfc = ToNfc(utf8);
    SecureWipe(utf8);
    std::optional<std::string> cp1252 = Utf8ToCp1252(nfc);
    // A character the code page cannot hold leaves the NFC UTF-8 bytes as the result.
    if (!cp1252)
        return nfc;
    SecureWipe(nfc);
    return std::move(*cp1252);
}

std::vector<std::string> Format2PasswordCandidates(std::string_view password)
{
    std::vector<std::string> candidates;
    candidates.push_back(PasswordBytesFor(password, VaultTextEncoding::Utf8));
    std::string cp1252 = PasswordBytesFor(password, VaultTextEncoding::Cp1252);
    // An ASCII password gives equal forms and one candidate. A password with é, two bytes in UTF-8
    // but one in Windows-1252, gives two candidates, UTF-8 first.
    if (cp1252 != candidates.front())
        candidates.push_back(std::move(cp1252));
    else
        SecureWipe(cp1252);
    return candidates;
}

bool Format2TagVerifies(std::string_view fileBytes, const VaultKey& key)
{
    if (!SodiumReady() || fileBytes.size() < kFormat2HeaderBytes + kFormat2TagBytes)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(fileBytes.data());
    // The header is the additional data, the ciphertext follows it and the tag fills the last
    // kFormat2TagBytes. The nonce is read from the header at offset 32. The size test above keeps
    // length from wrapping.
    const std::size_t length = fileBytes.size() - kFormat2HeaderBytes - kFormat2TagBytes;
    // With no room for a message, libsodium checks the tag and decrypts nothing.
    return crypto_aead_xchacha20poly1305_ietf_decrypt_detached(nullptr, nullptr, bytes + kFormat2HeaderBytes, length,
                                                               bytes + kFormat2HeaderBytes + length, bytes,
                                                               kFormat2HeaderBytes, bytes + 32, key.Bytes()) == 0;
}

std::unique_ptr<VaultKey> DeriveKeyForFormat2File(std::string_view fileBytes, std::string_view password,
                                                  const VaultSalt& salt, KdfFigures figures, bool& noMemory)
{
    noMemory = false;
    std::vector<std::string> candidates = Format2PasswordCandidates(password);
    std::unique_ptr<VaultKey> found;
    for (std::size_t i = 0; i < candidates.size() && !found; ++i) {
        std::unique_ptr<VaultKey> key = VaultKey::Derive(candidates[i], salt, figures);
        // Any failed derivation ends the search and is reported through noMemory.
        if (!key) {
            noMemory = true;
            break;
        }
        // The only candidate needs no check here: the reader's decryption checks the tag.
        if (candidates.size() == 1 || Format2TagVerifies(fileBytes, *key)) {
            // A second candidate exists only when the Windows-1252 bytes differ, so the flag is
            // set only for a key made from them.
            key->SetFromCp1252Password(i > 0);
            found = std::move(key);
        }
    }
    // Wiped whether or not a key was found.
    for (std::string& candidate : candidates)
        SecureWipe(candidate);
    return found;
}
