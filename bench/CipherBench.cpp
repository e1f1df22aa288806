// Benchmarks of the vault cipher: our AES-256-CBC against OpenSSL's EVP implementation on
// the same 1 MiB buffer. BM_Rijndael* run on the processor's AES instructions where it has
// them, BM_Rijndael*Tables on the table-driven code alone. OpenSSL's own table code runs when
// its AES instructions are masked: OPENSSL_ia32cap="~0x200000200000000".

#include "core/Rijndael.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

// One MiB, a whole number of 16-byte AES blocks, so padded encryption always adds exactly one full
// padding block.
constexpr int kBufferBytes = 1 << 20;

struct BenchInput {
    std::vector<unsigned char> key = std::vector<unsigned char>(32);
    std::vector<unsigned char> plain = std::vector<unsigned char>(kBufferBytes);
    // Room for the plaintext plus that padding block: 1048576 + 16 = 1048592 bytes.
    std::vector<unsigned char> cipherText = std::vector<unsigned char>(kBufferBytes + 16);

    BenchInput()
    {
        // A fixed seed gives every run the same key and plaintext, so results compare across runs
        // and machines.
        std::mt19937 random(20240611);
        for (auto& byte : key)
            byte = static_cast<unsigned char>(random());
        for (auto& byte : plain)
            byte = static_cast<unsigned char>(random());
        // The cipher text all four decrypt benchmarks read comes from our own encryption, so
        // BM_OpenSSLDecrypt getting exactly kBufferBytes back also shows the two implementations
        // agree on key, IV and padding.
        CRijndaelCipher cipher;
        cipher.Setup(CRijndaelCipher::CBC, CRijndaelCipher::Encrypt, key.data(), CRijndaelCipher::Key32Bytes);
        cipher.EncryptPadded(plain.data(), kBufferBytes, cipherText.data());
    }
};

const BenchInput& Input()
{
    // A function-local static is built once, on the first call; the random fill and encryption
    // then happen before any timed loop.
    static const BenchInput input;
    return input;
}

// The engine argument is the only difference between the Automatic and Tables variants. Setup runs
// once before the loop, so key expansion is not timed here.
void RijndaelEncrypt(benchmark::State& state, CRijndaelCipher::Engine engine)
{
    const BenchInput& input = Input();
    CRijndaelCipher cipher;
    cipher.SetEngine(engine);
    if (cipher.Setup(CRijndaelCipher::CBC, CRijndaelCipher::Encrypt, input.key.data(), CRijndaelCipher::Key32Bytes) !=
        CRijndaelCipher::Success) {
        state.SkipWithError("Setup failed");
        return;
    }
    std::vector<unsigned char> output(kBufferBytes + 16);
    // Each iteration encrypts the same plaintext into the same output buffer.
    for (auto _ : state) {
        const int written = cipher.EncryptPadded(input.plain.data(), kBufferBytes, output.data());
        benchmark::DoNotOptimize(written);
        // Without this, the compiler may drop the output writes, since nothing reads them.
        benchmark::ClobberMemory();
    }
    // Throughput counts plaintext bytes, not the 16 padding bytes, so encrypt and decrypt figures
    // compare directly.
    state.SetBytesProcessed(state.iterations() * kBufferBytes);
}
void BM_RijndaelEncrypt(benchmark::State& state)
{
    RijndaelEncrypt(state, CRijndaelCipher::Engine::Automatic);
}
void BM_RijndaelEncryptTables(benchmark::State& state)
{
    RijndaelEncrypt(state, CRijndaelCipher::Engine::Software);
}
BENCHMARK(BM_RijndaelEncrypt);
BENCHMARK(BM_RijndaelEncryptTables);

void RijndaelDecrypt(benchmark::State& state, CRijndaelCipher::Engine engine)
{
    const BenchInput& input = Input();
    CRijndaelCipher cipher;
    cipher.SetEngine(engine);
    if (cipher.Setup(CRijndaelCipher::CBC, CRijndaelCipher::Decrypt, input.key.data(), CRijndaelCipher::Key32Bytes) !=
        CRijndaelCipher::Success) {
        state.SkipWithError("Setup failed");
        return;
    }
    std::vector<unsigned char> output(kBufferBytes + 16);
    for (auto _ : state) {
        const int written = cipher.DecryptPadded(input.cipherText.data(), kBufferBytes + 16, output.data());
        // Removing the padding must leave exactly 1048576 bytes; any other count, including a
        // failure result, stops the benchmark.
        if (written != kBufferBytes) {
            state.SkipWithError("decryption failed");
            return;
        }
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBufferBytes);
}
void BM_RijndaelDecrypt(benchmark::State& state)
{
    RijndaelDecrypt(state, CRijndaelCipher::Engine::Automatic);
}
void BM_RijndaelDecryptTables(benchmark::State& state)
{
    RijndaelDecrypt(state, CRijndaelCipher::Engine::Software);
}
BENCHMARK(BM_RijndaelDecrypt);
BENCHMARK(BM_RijndaelDecryptTables);

// The deleter frees the context on every return, including the early SkipWithError ones.
struct EvpContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using EvpContext = std::unique_ptr<EVP_CIPHER_CTX, EvpContextFree>;

// One padded EVP AES-256-CBC pass over `length` bytes, zero IV, as the vault uses it.
int EvpPass(EVP_CIPHER_CTX* context, int encrypt, const unsigned char* key, const unsigned char* in, int length,
            unsigned char* out)
{
    // Unlike the Rijndael benchmarks, every pass reinitialises the context with key and IV, so
    // OpenSSL's key setup is inside the timed loop.
    static const unsigned char zeroIv[16] = {};
    int written = 0;
    int last = 0;
    if (EVP_CipherInit_ex(context, EVP_aes_256_cbc(), nullptr, key, zeroIv, encrypt) != 1 ||
        EVP_CipherUpdate(context, out, &written, in, length) != 1 ||
        EVP_CipherFinal_ex(context, out + written, &last) != 1)
        return -1;
    // Update writes whole blocks and Final the rest. Encrypting: 1048576 + 16 = 1048592.
    // Decrypting: Update holds back the last block, and Final strips it as padding: 1048576 + 0.
    return written + last;
}

void BM_OpenSSLEncrypt(benchmark::State& state)
{
    const BenchInput& input = Input();
    EvpContext context(EVP_CIPHER_CTX_new());
    // EVP may write up to one block beyond its input in an update, so 32 spare bytes are left, not
    // just the 16 that padding needs.
    std::vector<unsigned char> output(kBufferBytes + 32);
    for (auto _ : state) {
        const int written =
            EvpPass(context.get(), 1, input.key.data(), input.plain.data(), kBufferBytes, output.data());
        // A failed pass returns -1, so this check catches it as well as a wrong length.
        if (written != kBufferBytes + 16) {
            state.SkipWithError("EVP encryption failed");
            return;
        }
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBufferBytes);
}
// Registered in no particular order; the benchmark library runs them in order of registration.
BENCHMARK(BM_OpenSSLEncrypt);

void BM_OpenSSLDecrypt(benchmark::State& state)
{
    const BenchInput& input = Input();
    EvpContext context(EVP_CIPHER_CTX_new());
    std::vector<unsigned char> output(kBufferBytes + 32);
    for (auto _ : state) {
        const int written =
            EvpPass(context.get(), 0, input.key.data(), input.cipherText.data(), kBufferBytes + 16, output.data());
        if (written != kBufferBytes) {
            state.SkipWithError("EVP decryption failed");
            return;
        }
        benchmark::DoNotOptimize(written);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBufferBytes);
}
BENCHMARK(BM_OpenSSLDecrypt);

}  // namespace
