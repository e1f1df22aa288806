#pragma once

// The vault file format made independently of the program's own cipher, for tests that check
// files the programs write: AES-256-CBC, the password's bytes zero-padded (or cut) to 32 as the
// key, a zero IV, PKCS#7 padding.

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace testvault {

inline std::string Key32(const std::string& password)
{
    std::string key(32, '\0');
    std::copy_n(password.begin(), std::min<std::size_t>(32, password.size()), key.begin());
    return key;
}

// Encrypts or decrypts input; nothing when OpenSSL refuses it (a padding that does not check).
// `padding` false leaves whole blocks as they are.
inline std::optional<std::string> OpenSslCipher(bool encrypt, const std::string& password, const std::string& input,
                                                bool padding = true)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const std::string key = Key32(password);
    const unsigned char iv[16] = {};
    std::string output(input.size() + 32, '\0');
    int written = 0;
    int last = 0;
    auto* out = reinterpret_cast<unsigned char*>(output.data());
    if (!context ||
        EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                          iv, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), padding ? 1 : 0) != 1 ||
        EVP_CipherUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), out + written, &last) != 1)
        return std::nullopt;
    output.resize(static_cast<std::size_t>(written + last));
    return output;
}

// Encrypts or decrypts input; "<decryption failed>" when the padding does not check.
inline std::string OpenSslCrypt(const std::string& input, const std::string& password, bool encrypt)
{
    return OpenSslCipher(encrypt, password, input).value_or("<decryption failed>");
}

}  // namespace testvault
