#pragma once

// The vault file format made independently of the program's own cipher, for tests that check
// files the programs write: AES-256-CBC, the password's bytes zero-padded to 32 as the key,
// a zero IV, PKCS#7 padding.

#include <openssl/evp.h>

#include <algorithm>
#include <string>

namespace testvault {

inline std::string Key32(const std::string& password)
{
    std::string key(32, '\0');
    key.replace(0, std::min<std::size_t>(32, password.size()), password.substr(0, 32));
    return key;
}

// Encrypts or decrypts input; "<decryption failed>" when the padding does not check.
inline std::string OpenSslCrypt(const std::string& input, const std::string& password, bool encrypt)
{
    const std::string key = Key32(password);
    const unsigned char iv[16] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), iv,
                      encrypt ? 1 : 0);
    std::string output(input.size() + 32, '\0');
    int written = 0;
    int tail = 0;
    const bool ok =
        EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(output.data()), &written,
                         reinterpret_cast<const unsigned char*>(input.data()), static_cast<int>(input.size())) == 1 &&
        EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(output.data()) + written, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return "<decryption failed>";
    output.resize(static_cast<std::size_t>(written + tail));
    return output;
}

}  // namespace testvault
