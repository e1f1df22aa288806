/*
 * Tests CRijndaelCipher's padded encryption and decryption against the standard's example blocks
 * and against OpenSSL's AES as a reference, across three key lengths, ECB and CBC, and both
 * engines. The helpers build keys and plaintext, run one Setup and one padded call on a fresh
 * cipher, and fill output buffers with a sentinel byte so that any write past the returned length
 * shows. The remaining tests pin down how much padding is added, how the padding is checked on
 * decryption, what is written when that check fails, the result codes of Setup and the padded
 * calls, and that each call starts from the vector given to Setup.
 */
#include "core/Rijndael.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Reads the text two characters at a time as one hexadecimal byte, so "0a1b" gives {0x0a, 0x1b}.
// The i + 1 bound drops a trailing odd character, and std::stoi throws on a pair it cannot parse.
Bytes FromHex(const std::string& hex)
{
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Counts up from first and wraps modulo 256 through the cast, so Sequence(3, 0xFE) is FE FF 00.
// This gives keys, vectors and plaintext that are fixed but not all one value.
Bytes Sequence(std::size_t length, unsigned char first = 0)
{
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<unsigned char>(first + i);
    return bytes;
}

// Keeps the low eight bits of each generator output. A fixed seed therefore gives the same bytes,
// and the tests' calls must stay in the same order for the cases to stay the same.
Bytes RandomBytes(std::mt19937& random, std::size_t length)
{
    Bytes bytes(length);
    for (auto& byte : bytes)
        byte = static_cast<unsigned char>(random());
    return bytes;
}

// The key length in bytes for key codes 0, 1 and 2, the codes the random tests pass to Setup.
constexpr int kKeyBytes[] = {16, 24, 32};
// Output buffers are filled with this byte before a call, so a byte still equal to it past the
// returned length shows that nothing was written there.
constexpr unsigned char kSentinel = 0xA5;

// The key code indexes the 128-, 192- and 256-bit entries, and any mode other than ECB gets CBC.
const EVP_CIPHER* EvpCipher(int keyCode, int mode)
{
    if (mode == CRijndaelCipher::ECB) {
        const EVP_CIPHER* ecb[] = {EVP_aes_128_ecb(), EVP_aes_192_ecb(), EVP_aes_256_ecb()};
        return ecb[keyCode];
    }
    const EVP_CIPHER* cbc[] = {EVP_aes_128_cbc(), EVP_aes_192_cbc(), EVP_aes_256_cbc()};
    return cbc[keyCode];
}

// OpenSSL's AES as the reference. `padding` false processes whole blocks as they are.
std::optional<Bytes> Evp(bool encrypt, int keyCode, int mode, const Bytes& key, const Bytes& iv, const Bytes& input,
                         bool padding = true)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // Padding adds at most one block, so the input size plus 32 leaves room to spare.
    Bytes output(input.size() + 32);
    int written = 0;
    int last = 0;
    // Any failing step gives nullopt. With padding off, OpenSSL's final step fails when the input
    // is not made of whole blocks, and on decryption with padding on it fails on bad padding.
    if (EVP_CipherInit_ex(context.get(), EvpCipher(keyCode, mode), nullptr, key.data(),
                          iv.empty() ? nullptr : iv.data(), encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), padding ? 1 : 0) != 1 ||
        EVP_CipherUpdate(context.get(), output.data(), &written, input.data(), static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), output.data() + written, &last) != 1)
        return std::nullopt;
    // The output length is what the update step and the final step wrote together.
    output.resize(static_cast<std::size_t>(written + last));
    return output;
}

using Engine = CRijndaelCipher::Engine;

// Sets up a fresh cipher to encrypt on the given engine and encrypts in one padded call. It
// returns Setup's code if Setup fails and otherwise EncryptPadded's result; a null iv goes to
// Setup unchanged.
int EncryptWith(int mode, int keyCode, const Bytes& key, const unsigned char* iv, const Bytes& in, Bytes& out,
                Engine engine = Engine::Automatic)
{
    CRijndaelCipher cipher;
    cipher.SetEngine(engine);
    const int setup = cipher.Setup(mode, CRijndaelCipher::Encrypt, key.data(), keyCode, iv);
    if (setup != CRijndaelCipher::Success)
        return setup;
    // Padding adds at most one block, so the 32 extra bytes leave at least 16 sentinel bytes after
    // the longest correct output.
    out.assign(in.size() + 16 + 16, kSentinel);
    return cipher.EncryptPadded(in.data(), static_cast<int>(in.size()), out.data());
}

// The decrypting counterpart of EncryptWith: it returns Setup's code or DecryptPadded's result.
int DecryptWith(int mode, int keyCode, const Bytes& key, const unsigned char* iv, const Bytes& in, Bytes& out,
                Engine engine = Engine::Automatic)
{
    CRijndaelCipher cipher;
    cipher.SetEngine(engine);
    const int setup = cipher.Setup(mode, CRijndaelCipher::Decrypt, key.data(), keyCode, iv);
    if (setup != CRijndaelCipher::Success)
        return setup;
    // Plaintext is never longer than its ciphertext, so at least 16 sentinel bytes follow any
    // correct output.
    out.assign(in.size() + 16, kSentinel);
    return cipher.DecryptPadded(in.data(), static_cast<int>(in.size()), out.data());
}

// True when every byte in [begin, end) equals value; an empty range also gives true.
bool AllEqual(const unsigned char* begin, const unsigned char* end, unsigned char value)
{
    return std::all_of(begin, end, [value](unsigned char byte) { return byte == value; });
}

// FIPS-197 appendix C: one block under a 128-, 192- and 256-bit key.
struct FipsVector {
    int keyCode;
    const char* key;
    const char* cipherText;
};

// Runs EncryptsAndDecryptsTheExampleBlock once for each vector in the instantiation below.
class RijndaelAppendixCTest : public testing::TestWithParam<FipsVector> {};

TEST_P(RijndaelAppendixCTest, EncryptsAndDecryptsTheExampleBlock)
{
    const FipsVector& vector = GetParam();
    const Bytes key = FromHex(vector.key);
    const Bytes plain = FromHex("00112233445566778899aabbccddeeff");
    const Bytes expected = FromHex(vector.cipherText);

    // Both engines must give the example ciphertext. Automatic uses the AES instructions where the
    // processor has them, as AesInstructionsGiveTheBytesOfTheTables checks.
    for (const Engine engine : {Engine::Automatic, Engine::Software}) {
        SCOPED_TRACE(engine == Engine::Software ? "tables" : "automatic");
        // In ECB the first output block is the block cipher on the plaintext alone.
        Bytes out;
        // A 16-byte plaintext still gets a whole padding block, so ECB writes 32 bytes.
        ASSERT_EQ(EncryptWith(CRijndaelCipher::ECB, vector.keyCode, key, nullptr, plain, out, engine), 32);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 16), expected);

        // The example block followed by the padding block decrypts to the plaintext.
        Bytes cipherText = expected;
        // The example gives only the first block, so the padding block comes from this cipher's
        // own output.
        cipherText.insert(cipherText.end(), out.begin() + 16, out.begin() + 32);
        Bytes decrypted;
        // Decryption removes the whole padding block and returns 16.
        ASSERT_EQ(DecryptWith(CRijndaelCipher::ECB, vector.keyCode, key, nullptr, cipherText, decrypted, engine), 16);
        EXPECT_EQ(Bytes(decrypted.begin(), decrypted.begin() + 16), plain);
    }
}

// The three example cases: the key code, the key, and the ciphertext each must give for the shared
// plaintext.
INSTANTIATE_TEST_SUITE_P(Rijndael, RijndaelAppendixCTest,
                         testing::Values(FipsVector{CRijndaelCipher::Key16Bytes, "000102030405060708090a0b0c0d0e0f",
                                                    "69c4e0d86a7b0430d8cdb78070b4c55a"},
                                         FipsVector{CRijndaelCipher::Key24Bytes,
                                                    "000102030405060708090a0b0c0d0e0f1011121314151617",
                                                    "dda97ca4864cdfe06eaf70a0ec0d7191"},
                                         FipsVector{CRijndaelCipher::Key32Bytes,
                                                    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
                                                    "8ea2b7ca516745bfeafc49904b496089"}));

// Runs the random comparison once for each engine.
class RijndaelEngineTest : public testing::TestWithParam<Engine> {};

TEST_P(RijndaelEngineTest, MatchesOpenSSLForRandomKeysModesAndLengths)
{
    const Engine engine = GetParam();
    // The fixed seed draws the same cases on every run, so a failing case number can be
    // reproduced.
    std::mt19937 random(0x5EEDu);
    const auto randomBytes = [&random](std::size_t length) { return RandomBytes(random, length); };

    // Stops after the first failing case so that one fault is not reported hundreds of times.
    for (int i = 0; i < 1200 && !testing::Test::HasFailure(); ++i) {
        const int keyCode = static_cast<int>(random() % 3);
        // Even cases use ECB and odd cases use CBC.
        const int mode = (i % 2 == 0) ? CRijndaelCipher::ECB : CRijndaelCipher::CBC;
        // Mostly short buffers around the block size, some large ones.
        const std::size_t length = (i % 10 == 9) ? 100 + random() % 70000 : random() % 101;
        const Bytes key = randomBytes(static_cast<std::size_t>(kKeyBytes[keyCode]));
        // Without an initialisation vector the cipher uses sixteen zero bytes.
        const bool zeroIv = (i % 7 == 0);
        const Bytes iv = zeroIv ? Bytes(16, 0) : randomBytes(16);
        const Bytes plain = randomBytes(length);
        SCOPED_TRACE("case " + std::to_string(i) + ": key code " + std::to_string(keyCode) + ", mode " +
                     std::to_string(mode) + ", length " + std::to_string(length));

        // OpenSSL uses its default padding here, so even empty input gives one full block.
        const std::optional<Bytes> reference = Evp(true, keyCode, mode, key, iv, plain);
        ASSERT_TRUE(reference.has_value());
        Bytes ours;
        const int written = EncryptWith(mode, keyCode, key, zeroIv ? nullptr : iv.data(), plain, ours, engine);
        // This cipher writes nothing for empty input and returns 0, unlike the reference, so there
        // is nothing to compare or decrypt.
        if (length == 0) {
            EXPECT_EQ(written, 0);
            continue;
        }
        // The sizes must match. For example, 33 bytes give 48, the next whole block, and 32 bytes
        // also give 48 because they get a full block of padding.
        ASSERT_EQ(written, static_cast<int>(reference->size()));
        EXPECT_EQ(Bytes(ours.begin(), ours.begin() + written), *reference);
        EXPECT_TRUE(AllEqual(ours.data() + written, ours.data() + ours.size(), kSentinel));

        Bytes decrypted;
        // Decrypts OpenSSL's ciphertext rather than this cipher's own, so decryption is checked
        // against the reference and not only against this cipher's encryption.
        const int read = DecryptWith(mode, keyCode, key, zeroIv ? nullptr : iv.data(), *reference, decrypted, engine);
        ASSERT_EQ(read, static_cast<int>(length));
        EXPECT_EQ(Bytes(decrypted.begin(), decrypted.begin() + read), plain);
        EXPECT_TRUE(AllEqual(decrypted.data() + read, decrypted.data() + decrypted.size(), kSentinel));
    }
}

// Names each engine's instantiation in place of its index, so failures show which engine ran.
std::string EngineName(const testing::TestParamInfo<Engine>& engine)
{
    return engine.param == Engine::Software ? "Tables" : "Automatic";
}

INSTANTIATE_TEST_SUITE_P(Rijndael, RijndaelEngineTest, testing::Values(Engine::Automatic, Engine::Software),
                         EngineName);

TEST(RijndaelTest, AesInstructionsGiveTheBytesOfTheTables)
{
    if (!CRijndaelCipher::AesInstructionsAvailable())
        GTEST_SKIP() << "this processor has no AES instructions";
    const Bytes sampleKey = Sequence(32);
    CRijndaelCipher probe;
    // After Setup, a fresh cipher left on its default engine uses the instructions on a processor
    // that has them.
    ASSERT_EQ(
        probe.Setup(CRijndaelCipher::CBC, CRijndaelCipher::Decrypt, sampleKey.data(), CRijndaelCipher::Key32Bytes), 0);
    ASSERT_TRUE(probe.UsesAesInstructions());
    // SetEngine is followed by a new Setup before the engine in use is checked again.
    probe.SetEngine(Engine::Software);
    ASSERT_EQ(
        probe.Setup(CRijndaelCipher::CBC, CRijndaelCipher::Decrypt, sampleKey.data(), CRijndaelCipher::Key32Bytes), 0);
    ASSERT_FALSE(probe.UsesAesInstructions());

    std::mt19937 random(0xAE5u);
    const auto randomBytes = [&random](std::size_t length) { return RandomBytes(random, length); };
    // Lengths around the groups of blocks the instructions work on together.
    for (int i = 0; i < 600 && !testing::Test::HasFailure(); ++i) {
        // The key code changes every case and the mode every three cases, so each key length meets
        // both modes. Cases 0 to 2 are CBC with codes 0, 1 and 2, and cases 3 to 5 are ECB.
        const int keyCode = i % 3;
        const int mode = (i / 3) % 2 == 0 ? CRijndaelCipher::CBC : CRijndaelCipher::ECB;
        // Most cases are 0 to 319 bytes, under twenty blocks; every fiftieth case (i % 50 == 49)
        // is 1000 to 9999 bytes.
        const std::size_t length = i % 50 == 49 ? 1000 + random() % 9000 : random() % (16 * 20);
        const Bytes key = randomBytes(static_cast<std::size_t>(kKeyBytes[keyCode]));
        const Bytes iv = randomBytes(16);
        const Bytes plain = randomBytes(length);
        SCOPED_TRACE("case " + std::to_string(i) + ": key code " + std::to_string(keyCode) + ", mode " +
                     std::to_string(mode) + ", length " + std::to_string(length));

        Bytes hardware;
        Bytes tables;
        const int hardwareWritten = EncryptWith(mode, keyCode, key, iv.data(), plain, hardware, Engine::Automatic);
        ASSERT_EQ(EncryptWith(mode, keyCode, key, iv.data(), plain, tables, Engine::Software), hardwareWritten);
        // Compares whole buffers, sentinel tails included, so both engines must also write the
        // same number of bytes.
        ASSERT_EQ(hardware, tables);
        // Empty input writes nothing, which leaves no ciphertext to decrypt.
        if (hardwareWritten <= 0)
            continue;
        const Bytes cipherText(hardware.begin(), hardware.begin() + hardwareWritten);

        // Decrypting where the ciphertext lies, as vault files are read.
        CRijndaelCipher inPlace;
        ASSERT_EQ(inPlace.Setup(mode, CRijndaelCipher::Decrypt, key.data(), keyCode, iv.data()), 0);
        Bytes buffer = cipherText;
        // Input and output point into the same buffer.
        ASSERT_EQ(inPlace.DecryptPadded(buffer.data(), hardwareWritten, buffer.data()), static_cast<int>(length));
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length)), plain);

        // A damaged last block fails the padding check the same way, after the same blocks.
        Bytes damaged = cipherText;
        // Changes one of the last sixteen bytes. XOR with a value from 1 to 255 always changes the
        // byte.
        damaged[damaged.size() - 1 - random() % 16] ^= static_cast<unsigned char>(1 + random() % 255);
        Bytes hardwareOut;
        Bytes tablesOut;
        const int hardwareRead = DecryptWith(mode, keyCode, key, iv.data(), damaged, hardwareOut, Engine::Automatic);
        // The result may be CorruptedData, or by chance a length from padding that still looks
        // valid. Either way both engines must agree on the result and on every byte written.
        EXPECT_EQ(DecryptWith(mode, keyCode, key, iv.data(), damaged, tablesOut, Engine::Software), hardwareRead);
        EXPECT_EQ(hardwareOut, tablesOut);
    }
}

TEST(RijndaelTest, PadsToTheNextWholeBlock)
{
    const Bytes key = Sequence(32);
    const Bytes iv = Sequence(16, 0x40);
    struct Case {
        std::size_t length;
        int expected;
    };
    for (const int mode : {CRijndaelCipher::ECB, CRijndaelCipher::CBC}) {
        // The expected size is (length / 16 + 1) * 16. So 17 gives two blocks, 32 bytes, and 16
        // also gives 32 because aligned input still gets a padding block.
        for (const Case& c : {Case{1, 16}, Case{15, 16}, Case{16, 32}, Case{17, 32}, Case{32, 48}}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", length " + std::to_string(c.length));
            Bytes out;
            EXPECT_EQ(EncryptWith(mode, CRijndaelCipher::Key32Bytes, key, iv.data(), Sequence(c.length), out),
                      c.expected);
            EXPECT_TRUE(AllEqual(out.data() + c.expected, out.data() + out.size(), kSentinel));
        }
    }
}

TEST(RijndaelTest, BlockAlignedInputGetsAWholeBlockOfSixteens)
{
    const Bytes key = Sequence(32, 7);
    const Bytes iv = Sequence(16, 0x90);
    Bytes out;
    // Sixteen bytes of input give two blocks: the data and the padding.
    ASSERT_EQ(EncryptWith(CRijndaelCipher::CBC, CRijndaelCipher::Key32Bytes, key, iv.data(), Sequence(16), out), 32);

    // The second block is the raw cipher on sixteen bytes of 16 XOR the first ciphertext block.
    Bytes chained(16);
    for (int i = 0; i < 16; ++i)
        chained[i] = static_cast<unsigned char>(16 ^ out[i]);
    Bytes raw;
    // ECB with no vector encrypts chained alone as its first block, and returns 32 because chained
    // gets its own padding block.
    ASSERT_EQ(EncryptWith(CRijndaelCipher::ECB, CRijndaelCipher::Key32Bytes, key, nullptr, chained, raw), 32);
    // Equal blocks show that the padding was sixteen bytes of 16, chained on the first ciphertext
    // block.
    EXPECT_EQ(Bytes(out.begin() + 16, out.begin() + 32), Bytes(raw.begin(), raw.begin() + 16));
}

TEST(RijndaelTest, NoInputWritesNothing)
{
    const Bytes key = Sequence(16);
    CRijndaelCipher encryptor;
    CRijndaelCipher decryptor;
    ASSERT_EQ(encryptor.Setup(CRijndaelCipher::CBC, CRijndaelCipher::Encrypt, key.data(), CRijndaelCipher::Key16Bytes),
              0);
    ASSERT_EQ(decryptor.Setup(CRijndaelCipher::CBC, CRijndaelCipher::Decrypt, key.data(), CRijndaelCipher::Key16Bytes),
              0);
    const Bytes input = Sequence(32);
    Bytes out(48, kSentinel);

    // A null input returns 0 even with a positive length.
    EXPECT_EQ(encryptor.EncryptPadded(nullptr, 10, out.data()), 0);
    EXPECT_EQ(encryptor.EncryptPadded(input.data(), 0, out.data()), 0);
    // Negative lengths also return 0 rather than an error code.
    EXPECT_EQ(encryptor.EncryptPadded(input.data(), -16, out.data()), 0);
    EXPECT_EQ(decryptor.DecryptPadded(nullptr, 16, out.data()), 0);
    EXPECT_EQ(decryptor.DecryptPadded(input.data(), 0, out.data()), 0);
    EXPECT_EQ(decryptor.DecryptPadded(input.data(), -16, out.data()), 0);
    // None of the six calls wrote a byte.
    EXPECT_TRUE(AllEqual(out.data(), out.data() + out.size(), kSentinel));
}

TEST(RijndaelTest, LengthNotAMultipleOfSixteenIsCorrupted)
{
    const Bytes key = Sequence(32);
    const Bytes input = Sequence(64);
    // Lengths just under, between and just over whole blocks.
    for (const int length : {1, 15, 17, 33, 63}) {
        SCOPED_TRACE(length);
        Bytes out;
        EXPECT_EQ(DecryptWith(CRijndaelCipher::CBC, CRijndaelCipher::Key32Bytes, key, nullptr,
                              Bytes(input.begin(), input.begin() + length), out),
                  CRijndaelCipher::CorruptedData);
        // The buffer is untouched, so no block was decrypted before the length was refused.
        EXPECT_TRUE(AllEqual(out.data(), out.data() + out.size(), kSentinel));
    }
}

// Ciphertext whose last block decrypts to `lastBlock`, after two blocks of 0x11.
Bytes CipherTextEndingIn(int mode, const Bytes& key, const Bytes& lastBlock)
{
    // Two blocks of 0x11 followed by the chosen block, which lastBlock is expected to fill.
    Bytes plain(48, 0x11);
    std::copy(lastBlock.begin(), lastBlock.end(), plain.begin() + 32);
    // OpenSSL runs with padding off, a zero vector and a 32-byte key, so the chosen block is
    // encrypted as it stands with no padding block after it. The null vector the test uses when
    // decrypting matches this zero vector.
    return *Evp(true, CRijndaelCipher::Key32Bytes, mode, key, Bytes(16, 0), plain, false);
}

TEST(RijndaelTest, ChecksThePaddingOfTheLastBlock)
{
    const Bytes key = Sequence(32, 3);
    // Builds sixteen bytes of fill with last as the final byte.
    auto block = [](unsigned char fill, unsigned char last) {
        Bytes bytes(16, fill);
        bytes[15] = last;
        return bytes;
    };
    // The padding value 16 in every byte except the first.
    Bytes almostSixteen(16, 16);
    almostSixteen[0] = 15;
    // The last byte claims two bytes of padding, but the byte before it is 3.
    Bytes twoBroken(16, 0x55);
    twoBroken[15] = 2;
    twoBroken[14] = 3;
    struct Case {
        const char* name;
        Bytes lastBlock;
        int expected;  // plaintext length or CorruptedData
    };
    // The padding byte must be 1 to 16, and that many final bytes must all equal it. Padding 1
    // leaves 47 bytes, and padding 16 leaves the two full blocks, 32 bytes.
    const Case cases[] = {
        {"padding byte 0", block(0x22, 0), CRijndaelCipher::CorruptedData},
        {"padding byte 17", block(17, 17), CRijndaelCipher::CorruptedData},
        {"padding byte 255", block(0xff, 0xff), CRijndaelCipher::CorruptedData},
        {"padding 2 after a 3", twoBroken, CRijndaelCipher::CorruptedData},
        {"padding 16 with one byte off", almostSixteen, CRijndaelCipher::CorruptedData},
        {"padding 1", block(0x33, 1), 32 + 15},
        {"padding 16", Bytes(16, 16), 32},
    };
    for (const int mode : {CRijndaelCipher::ECB, CRijndaelCipher::CBC}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
            Bytes out;
            EXPECT_EQ(DecryptWith(mode, CRijndaelCipher::Key32Bytes, key, nullptr,
                                  CipherTextEndingIn(mode, key, c.lastBlock), out),
                      c.expected);
            // The blocks before the last are written whatever the padding says.
            EXPECT_TRUE(AllEqual(out.data(), out.data() + 32, 0x11));
            // CorruptedData is treated as negative here. On failure nothing of the last block is
            // written, so the check stops at 32; padding 1 gives an end of 47.
            const std::size_t end = c.expected < 0 ? 32 : static_cast<std::size_t>(c.expected);
            // The kept part of the last block is written, which for padding 1 is its fifteen 0x33
            // bytes.
            EXPECT_EQ(Bytes(out.begin() + 32, out.begin() + static_cast<long>(end)),
                      Bytes(c.lastBlock.begin(), c.lastBlock.begin() + static_cast<long>(end - 32)));
            // Neither the padding bytes nor a rejected last block are ever written.
            EXPECT_TRUE(AllEqual(out.data() + end, out.data() + out.size(), kSentinel));
        }
    }
}

TEST(RijndaelTest, WrongKeyFailsThePaddingWithTheFirstBlocksWritten)
{
    const Bytes rightKey = Sequence(32, 1);
    const Bytes wrongKey = Sequence(32, 2);
    const Bytes plain = Sequence(80, 0x20);
    Bytes cipherText;
    // 80 bytes pad to six blocks, 96 bytes.
    ASSERT_EQ(EncryptWith(CRijndaelCipher::CBC, CRijndaelCipher::Key32Bytes, rightKey, nullptr, plain, cipherText), 96);
    // Drops the sentinel tail so that only the six ciphertext blocks are decrypted.
    cipherText.resize(96);

    Bytes out;
    // With these fixed keys, the last block decrypted under the wrong key does not hold valid
    // padding.
    ASSERT_EQ(DecryptWith(CRijndaelCipher::CBC, CRijndaelCipher::Key32Bytes, wrongKey, nullptr, cipherText, out),
              CRijndaelCipher::CorruptedData);
    // Five blocks decrypted under the wrong key, the last one withheld.
    const std::optional<Bytes> garbage =
        Evp(false, CRijndaelCipher::Key32Bytes, CRijndaelCipher::CBC, wrongKey, Bytes(16, 0), cipherText, false);
    ASSERT_TRUE(garbage.has_value());
    // The first five blocks match OpenSSL's raw CBC decryption under the wrong key, so the wrong
    // plaintext is still written.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 80), Bytes(garbage->begin(), garbage->begin() + 80));
    EXPECT_NE(Bytes(out.begin(), out.begin() + 80), plain);
    // The sixth block is not written.
    EXPECT_TRUE(AllEqual(out.data() + 80, out.data() + out.size(), kSentinel));
}

TEST(RijndaelTest, SetupResultCodes)
{
    const Bytes key = Sequence(32);
    const Bytes input = Sequence(32);
    struct Case {
        const char* name;
        int mode;
        int direction;
        bool withKey;
        int keyCode;
        int expected;
    };
    // Each case runs on a cipher that was already set up. Mode is checked first, then direction,
    // then key code, then the key pointer, as the "checked before" cases pin down; Setup accepts
    // mode 2.
    const Case cases[] = {
        {"ECB encrypt", 0, 0, true, 0, CRijndaelCipher::Success},
        {"CBC decrypt", 1, 1, true, 2, CRijndaelCipher::Success},
        {"reserved mode", 2, 0, true, 1, CRijndaelCipher::Success},
        {"mode 3", 3, 0, true, 2, CRijndaelCipher::UnsupportedMode},
        {"mode -1", -1, 0, true, 2, CRijndaelCipher::UnsupportedMode},
        {"mode checked before direction", 3, 2, true, 2, CRijndaelCipher::UnsupportedMode},
        {"direction 2", 1, 2, true, 2, CRijndaelCipher::UnsupportedDirection},
        {"direction -1", 1, -1, true, 2, CRijndaelCipher::UnsupportedDirection},
        {"direction checked before key length", 1, 2, true, 3, CRijndaelCipher::UnsupportedDirection},
        {"key length code 3", 1, 0, true, 3, CRijndaelCipher::UnsupportedKeyLength},
        {"key length code -1", 1, 0, true, -1, CRijndaelCipher::UnsupportedKeyLength},
        {"key length checked before key", 1, 0, false, 3, CRijndaelCipher::UnsupportedKeyLength},
        {"no key", 1, 0, false, 2, CRijndaelCipher::NoKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A context that was ready before: a failed Setup must leave it not set up.
        CRijndaelCipher cipher;
        ASSERT_EQ(cipher.Setup(CRijndaelCipher::CBC, CRijndaelCipher::Encrypt, key.data(), CRijndaelCipher::Key32Bytes),
                  0);
        EXPECT_EQ(cipher.Setup(c.mode, c.direction, c.withKey ? key.data() : nullptr, c.keyCode), c.expected);
        if (c.expected == CRijndaelCipher::Success)
            continue;
        Bytes out(64, kSentinel);
        // After a failed Setup both calls report NotReady rather than Setup's code, and neither
        // writes anything.
        EXPECT_EQ(cipher.EncryptPadded(input.data(), 32, out.data()), CRijndaelCipher::NotReady);
        EXPECT_EQ(cipher.DecryptPadded(input.data(), 32, out.data()), CRijndaelCipher::NotReady);
        EXPECT_TRUE(AllEqual(out.data(), out.data() + out.size(), kSentinel));
    }
}

TEST(RijndaelTest, PaddedOperationsRefuseTheOtherDirection)
{
    const Bytes key = Sequence(16);
    const Bytes input = Sequence(32);
    Bytes out(64, kSentinel);

    CRijndaelCipher fresh;
    // A cipher that was never set up is not ready in either direction.
    EXPECT_EQ(fresh.EncryptPadded(input.data(), 32, out.data()), CRijndaelCipher::NotReady);
    EXPECT_EQ(fresh.DecryptPadded(input.data(), 32, out.data()), CRijndaelCipher::NotReady);

    CRijndaelCipher decryptor;
    ASSERT_EQ(decryptor.Setup(CRijndaelCipher::CBC, CRijndaelCipher::Decrypt, key.data(), CRijndaelCipher::Key16Bytes),
              0);
    // Encrypting on a decrypting cipher reports NotReady, while decrypting on an encrypting
    // cipher, below, reports WrongDirection.
    EXPECT_EQ(decryptor.EncryptPadded(input.data(), 32, out.data()), CRijndaelCipher::NotReady);

    CRijndaelCipher encryptor;
    ASSERT_EQ(encryptor.Setup(CRijndaelCipher::CBC, CRijndaelCipher::Encrypt, key.data(), CRijndaelCipher::Key16Bytes),
              0);
    EXPECT_EQ(encryptor.DecryptPadded(input.data(), 32, out.data()), CRijndaelCipher::WrongDirection);
    // All four refused calls left the buffer untouched.
    EXPECT_TRUE(AllEqual(out.data(), out.data() + out.size(), kSentinel));
}

TEST(RijndaelTest, ReservedModeIsRefusedByThePaddedOperations)
{
    const Bytes key = Sequence(24);
    const Bytes input = Sequence(32);
    Bytes out(64, kSentinel);
    for (const int direction : {CRijndaelCipher::Encrypt, CRijndaelCipher::Decrypt}) {
        CRijndaelCipher cipher;
        ASSERT_EQ(cipher.Setup(CRijndaelCipher::ModeReserved, direction, key.data(), CRijndaelCipher::Key24Bytes), 0);
        // Decryption gets 32 bytes, which is whole blocks, so a refusal for length cannot be the
        // result.
        const int result = direction == CRijndaelCipher::Encrypt ? cipher.EncryptPadded(input.data(), 20, out.data())
                                                                 : cipher.DecryptPadded(input.data(), 32, out.data());
        // Setup accepts the reserved mode, but both padded calls then refuse it.
        EXPECT_EQ(result, CRijndaelCipher::UnsupportedMode);
    }
    EXPECT_TRUE(AllEqual(out.data(), out.data() + out.size(), kSentinel));
}

TEST(RijndaelTest, EveryCallStartsFromTheSetUpVectorAndSetupStartsOver)
{
    const Bytes firstKey = Sequence(32, 1);
    const Bytes secondKey = Sequence(32, 9);
    const Bytes iv = Sequence(16, 0x70);
    const Bytes plain = Sequence(40);

    CRijndaelCipher cipher;
    ASSERT_EQ(cipher.Setup(CRijndaelCipher::CBC, CRijndaelCipher::Encrypt, firstKey.data(), CRijndaelCipher::Key32Bytes,
                           iv.data()),
              0);
    Bytes once(48);
    Bytes twice(48);
    ASSERT_EQ(cipher.EncryptPadded(plain.data(), 40, once.data()), 48);
    ASSERT_EQ(cipher.EncryptPadded(plain.data(), 40, twice.data()), 48);
    // Two calls on one cipher give the same bytes, so CBC chaining does not carry over from one
    // call to the next.
    EXPECT_EQ(once, twice);

    // A second Setup replaces key, direction and vector.
    ASSERT_EQ(
        cipher.Setup(CRijndaelCipher::CBC, CRijndaelCipher::Decrypt, secondKey.data(), CRijndaelCipher::Key32Bytes), 0);
    // The reference uses a zero vector. The second Setup gave no vector, so it must have dropped
    // the first vector, 0x70 to 0x7F, rather than kept it.
    const std::optional<Bytes> reference =
        Evp(true, CRijndaelCipher::Key32Bytes, CRijndaelCipher::CBC, secondKey, Bytes(16, 0), plain);
    ASSERT_TRUE(reference.has_value());
    Bytes decrypted(48);
    ASSERT_EQ(cipher.DecryptPadded(reference->data(), 48, decrypted.data()), 40);
    EXPECT_EQ(Bytes(decrypted.begin(), decrypted.begin() + 40), plain);
}

}  // namespace
