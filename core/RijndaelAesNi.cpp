/*
 * Runs AES on the processor's own instructions for ECB and CBC in both directions; where the build
 * cannot use them, it only reports that they are missing. ECB in both directions and CBC
 * decryption take the buffer eight independent blocks at a time through the lane helpers, then
 * finish the leftover blocks singly; CBC encryption goes block by block. Round key r is read from
 * words 4*r to 4*r+3 of the caller's array, so rounds + 1 round keys must be present. The CBC
 * routines write the chaining value back, so a later call continues the same chain.
 */
#include "core/RijndaelAesNi.h"

#if KARVOLA_HAVE_AES_INSTRUCTIONS
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace RijndaelAesNi {

#if KARVOLA_HAVE_AES_INSTRUCTIONS

namespace {

// Only the functions carrying this attribute use the instructions, so the rest of the
// program runs on processors without them.
#define KARVOLA_AES_TARGET __attribute__((target("aes,sse4.1")))

// Independent blocks worked on together: each instruction takes several cycles, but
// several can be under way at once.
constexpr std::size_t kLanes = 8;

// CPUID leaf 1 reports both features in ECX; a zero return means the leaf is unsupported, which
// counts as no instructions.
bool AskProcessor()
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return false;
    return (ecx & bit_AES) != 0 && (ecx & bit_SSE4_1) != 0;
}

KARVOLA_AES_TARGET inline __m128i Load(const unsigned char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

KARVOLA_AES_TARGET inline void Store(unsigned char* p, __m128i value)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), value);
}

// Round keys are read where the cipher keeps them (and wipes them) rather than copied.
KARVOLA_AES_TARGET inline __m128i RoundKey(const std::uint32_t* roundKeys, int round)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(roundKeys + 4 * round));
}

// Adds round key 0, runs rounds - 1 full rounds, then the last round (without MixColumns) with key
// `rounds`; with 10 rounds that uses keys 0 through 10.
KARVOLA_AES_TARGET inline __m128i EncryptOne(const std::uint32_t* roundKeys, int rounds, __m128i block)
{
    block = _mm_xor_si128(block, RoundKey(roundKeys, 0));
    for (int round = 1; round < rounds; ++round)
        block = _mm_aesenc_si128(block, RoundKey(roundKeys, round));
    return _mm_aesenclast_si128(block, RoundKey(roundKeys, rounds));
}

// Walks the keys backwards from `rounds` to 0; aesdec only gives the right result if the middle
// keys are inverse-mixed, as the decryption schedule is.
KARVOLA_AES_TARGET inline __m128i DecryptOne(const std::uint32_t* roundKeys, int rounds, __m128i block)
{
    block = _mm_xor_si128(block, RoundKey(roundKeys, rounds));
    for (int round = rounds - 1; round > 0; --round)
        block = _mm_aesdec_si128(block, RoundKey(roundKeys, round));
    return _mm_aesdeclast_si128(block, RoundKey(roundKeys, 0));
}

// Each round key is loaded once and applied to all eight lanes before the next round starts, so
// the eight aesenc instructions of a round can be in flight together.
KARVOLA_AES_TARGET inline void EncryptLanes(const std::uint32_t* roundKeys, int rounds, __m128i (&blocks)[kLanes])
{
    __m128i key = RoundKey(roundKeys, 0);
#pragma GCC unroll 8
    for (__m128i& block : blocks)
        block = _mm_xor_si128(block, key);
    for (int round = 1; round < rounds; ++round) {
        key = RoundKey(roundKeys, round);
#pragma GCC unroll 8
        for (__m128i& block : blocks)
            block = _mm_aesenc_si128(block, key);
    }
    key = RoundKey(roundKeys, rounds);
#pragma GCC unroll 8
    for (__m128i& block : blocks)
        block = _mm_aesenclast_si128(block, key);
}

KARVOLA_AES_TARGET inline void DecryptLanes(const std::uint32_t* roundKeys, int rounds, __m128i (&blocks)[kLanes])
{
    __m128i key = RoundKey(roundKeys, rounds);
#pragma GCC unroll 8
    for (__m128i& block : blocks)
        block = _mm_xor_si128(block, key);
    for (int round = rounds - 1; round > 0; --round) {
        key = RoundKey(roundKeys, round);
#pragma GCC unroll 8
        for (__m128i& block : blocks)
            block = _mm_aesdec_si128(block, key);
    }
    key = RoundKey(roundKeys, 0);
#pragma GCC unroll 8
    for (__m128i& block : blocks)
        block = _mm_aesdeclast_si128(block, key);
}

KARVOLA_AES_TARGET inline void LoadLanes(const unsigned char* in, __m128i (&blocks)[kLanes])
{
#pragma GCC unroll 8
    for (std::size_t lane = 0; lane < kLanes; ++lane)
        blocks[lane] = Load(in + 16 * lane);
}

KARVOLA_AES_TARGET inline void StoreLanes(unsigned char* out, const __m128i (&blocks)[kLanes])
{
#pragma GCC unroll 8
    for (std::size_t lane = 0; lane < kLanes; ++lane)
        Store(out + 16 * lane, blocks[lane]);
}

}  // namespace

// The static local is initialised only once and thread-safely, so CPUID runs on the first call
// alone.
bool AesInstructionsAvailable()
{
    static const bool available = AskProcessor();
    return available;
}

KARVOLA_AES_TARGET void EncryptEcb(const std::uint32_t* roundKeys, int rounds, const unsigned char* in,
                                   unsigned char* out, std::size_t blocks)
{
    std::size_t done = 0;
    // With 19 blocks this loop runs twice (16 blocks) and the tail loop does the last 3; with 0
    // blocks neither loop runs.
    for (; done + kLanes <= blocks; done += kLanes, in += 16 * kLanes, out += 16 * kLanes) {
        __m128i lanes[kLanes];
        LoadLanes(in, lanes);
        EncryptLanes(roundKeys, rounds, lanes);
        StoreLanes(out, lanes);
    }
    for (; done < blocks; ++done, in += 16, out += 16)
        Store(out, EncryptOne(roundKeys, rounds, Load(in)));
}

KARVOLA_AES_TARGET void DecryptEcb(const std::uint32_t* roundKeys, int rounds, const unsigned char* in,
                                   unsigned char* out, std::size_t blocks)
{
    std::size_t done = 0;
    for (; done + kLanes <= blocks; done += kLanes, in += 16 * kLanes, out += 16 * kLanes) {
        __m128i lanes[kLanes];
        LoadLanes(in, lanes);
        DecryptLanes(roundKeys, rounds, lanes);
        StoreLanes(out, lanes);
    }
    for (; done < blocks; ++done, in += 16, out += 16)
        Store(out, DecryptOne(roundKeys, rounds, Load(in)));
}

// Each block needs the one before it: CBC encryption cannot work on several at once.
KARVOLA_AES_TARGET void EncryptCbc(const std::uint32_t* roundKeys, int rounds, const unsigned char* in,
                                   unsigned char* out, std::size_t blocks, unsigned char chain[16])
{
    // Each ciphertext block becomes the value XORed into the next plaintext block; the first one
    // uses the chain passed in.
    __m128i previous = Load(chain);
    for (std::size_t done = 0; done < blocks; ++done, in += 16, out += 16) {
        previous = EncryptOne(roundKeys, rounds, _mm_xor_si128(Load(in), previous));
        Store(out, previous);
    }
    // With zero blocks the chain is written back unchanged.
    Store(chain, previous);
}

KARVOLA_AES_TARGET void DecryptCbc(const std::uint32_t* roundKeys, int rounds, const unsigned char* in,
                                   unsigned char* out, std::size_t blocks, unsigned char chain[16])
{
    __m128i previous = Load(chain);
    std::size_t done = 0;
    for (; done + kLanes <= blocks; done += kLanes, in += 16 * kLanes, out += 16 * kLanes) {
        __m128i lanes[kLanes];
        LoadLanes(in, lanes);
        DecryptLanes(roundKeys, rounds, lanes);
        // Every input block of the group is read before the first output is written.
        lanes[0] = _mm_xor_si128(lanes[0], previous);
#pragma GCC unroll 8
        // Lane k is XORed with ciphertext block k - 1 of the same group, read again from `in`
        // before StoreLanes can overwrite it.
        for (std::size_t lane = 1; lane < kLanes; ++lane)
            lanes[lane] = _mm_xor_si128(lanes[lane], Load(in + 16 * (lane - 1)));
        // The group's last ciphertext block chains into the next group; it is taken before the
        // store, which matters when `in` equals `out`.
        previous = Load(in + 16 * (kLanes - 1));
        StoreLanes(out, lanes);
    }
    for (; done < blocks; ++done, in += 16, out += 16) {
        const __m128i cipherBlock = Load(in);
        Store(out, _mm_xor_si128(DecryptOne(roundKeys, rounds, cipherBlock), previous));
        // cipherBlock was loaded before the Store, so in-place decryption still has it for the
        // next block's XOR.
        previous = cipherBlock;
    }
    Store(chain, previous);
}

#else

bool AesInstructionsAvailable()
{
    // In builds without the instructions this is the only function here, and it always reports
    // false.
    return false;
}

#endif

}  // namespace RijndaelAesNi
