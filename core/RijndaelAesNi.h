#pragma once

#include <cstddef>
#include <cstdint>

// AES on the processor's own instructions (x86-64 AES-NI), for CRijndaelCipher. The round
// keys are the cipher's expanded key as it keeps it: four column words per round key, row 0
// in the lowest byte, which on this little-endian processor is the standard byte order; for
// decryption they are the keys of the equivalent inverse cipher, which is what the
// instructions expect. `chain` carries the 16-byte CBC chaining value in and out.
// Every function here may only be called when AesInstructionsAvailable() is true.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KARVOLA_HAVE_AES_INSTRUCTIONS 1
#else
#define KARVOLA_HAVE_AES_INSTRUCTIONS 0
#endif

namespace RijndaelAesNi {

// Whether this processor has the AES instructions (asked once, by CPUID).
bool AesInstructionsAvailable();

#if KARVOLA_HAVE_AES_INSTRUCTIONS
void EncryptEcb(const std::uint32_t* roundKeys, int rounds, const unsigned char* in, unsigned char* out,
                std::size_t blocks);
void DecryptEcb(const std::uint32_t* roundKeys, int rounds, const unsigned char* in, unsigned char* out,
                std::size_t blocks);
void EncryptCbc(const std::uint32_t* roundKeys, int rounds, const unsigned char* in, unsigned char* out,
                std::size_t blocks, unsigned char chain[16]);
// The input is read before the output is written, so `in` may equal `out`.
void DecryptCbc(const std::uint32_t* roundKeys, int rounds, const unsigned char* in, unsigned char* out,
                std::size_t blocks, unsigned char chain[16]);
#endif

}  // namespace RijndaelAesNi
