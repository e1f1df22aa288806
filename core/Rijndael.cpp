/*
 * Implements the Rijndael block cipher on 16-byte blocks with 16-, 24- or 32-byte keys, and padded
 * ECB and CBC encryption and decryption on top of it. Setup checks mode, direction and key length
 * and expands the key into m_uExpandedKey. For decryption it also rewrites that key into the round
 * keys of the equivalent inverse cipher. Setup must succeed before EncryptPadded or DecryptPadded
 * do anything but return NotReady. Each block run then goes either to RijndaelAesNi, when Setup
 * chose it and it is compiled in, or to the table-driven rounds here, whose lookup tables are all
 * computed at compile time. The padded calls add or check padding in which every pad byte holds
 * the pad count, and they keep the plaintext last block in a scratch buffer that is wiped on
 * return.
 */
#include "core/Rijndael.h"

#include "core/RijndaelAesNi.h"
#include "core/SecureWipe.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

using WordTable = std::array<std::uint32_t, 256>;
using ByteTable = std::array<std::uint8_t, 256>;

// Arithmetic in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr std::uint8_t XTime(std::uint8_t x)
{
    // Shifts left and, when the top bit falls off, reduces by the low byte of the modulus; e.g.
    // 0x57 becomes 0xae, 0x80 becomes 0x1b.
    return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) != 0 ? 0x1b : 0x00));
}

// Shift-and-add: for each set bit of b, xor in the current multiple of a, doubling a each pass; b
// loses one bit per pass, so there are at most eight passes.
constexpr std::uint8_t GfMultiply(std::uint8_t a, std::uint8_t b)
{
    std::uint8_t product = 0;
    while (b != 0) {
        if ((b & 1) != 0)
            product ^= a;
        a = XTime(a);
        b = static_cast<std::uint8_t>(b >> 1);
    }
    return product;
}

// Rotates left within one byte; callers pass shifts of 1 to 4 only.
constexpr std::uint8_t RotateByte(std::uint8_t x, int shift)
{
    return static_cast<std::uint8_t>((x << shift) | (x >> (8 - shift)));
}

// The S-box: multiplicative inverse followed by the affine map. p walks through all
// non-zero field elements as powers of 3 while q walks through their inverses.
constexpr ByteTable MakeSBox()
{
    ByteTable box{};
    std::uint8_t p = 1;
    std::uint8_t q = 1;
    do {
        // Multiplies p by 3 (p xor 2p); since 3 generates the non-zero elements, p returns to 1
        // only after all 255 of them, which ends the loop.
        p = static_cast<std::uint8_t>(p ^ XTime(p));
        q = static_cast<std::uint8_t>(q ^ (q << 1));
        q = static_cast<std::uint8_t>(q ^ (q << 2));
        q = static_cast<std::uint8_t>(q ^ (q << 4));
        if ((q & 0x80) != 0)
            q ^= 0x09;
        // The affine map: q xor its rotations by one to four bits, then the constant.
        box[p] = static_cast<std::uint8_t>(q ^ RotateByte(q, 1) ^ RotateByte(q, 2) ^ RotateByte(q, 3) ^
                                           RotateByte(q, 4) ^ 0x63);
    } while (p != 1);
    // Zero has no inverse and p never reaches it, so its entry is the affine map of 0, the
    // constant alone.
    box[0] = 0x63;
    return box;
}

constexpr ByteTable MakeInverseSBox(const ByteTable& box)
{
    ByteTable inverse{};
    // Each output byte is written exactly once because box is a permutation.
    for (int x = 0; x < 256; ++x)
        inverse[box[x]] = static_cast<std::uint8_t>(x);
    return inverse;
}

// A state column as one word: row 0 in the lowest byte.
constexpr std::uint32_t Column(std::uint8_t row0, std::uint8_t row1, std::uint8_t row2, std::uint8_t row3)
{
    // Matches LoadWord's byte order, so the first of each four block bytes is row 0 of its column.
    return std::uint32_t{row0} | std::uint32_t{row1} << 8 | std::uint32_t{row2} << 16 | std::uint32_t{row3} << 24;
}

alignas(64) constexpr ByteTable kSBox = MakeSBox();
alignas(64) constexpr ByteTable kInverseSBox = MakeInverseSBox(kSBox);

// Table for the byte in state row `row`: SubBytes and that row's share of MixColumns;
// the rotation moves the MixColumns column down to the row.
constexpr WordTable MakeEncryptTable(int row)
{
    WordTable table{};
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t s = kSBox[x];
        // For row 0 the word is (2s, s, s, 3s) from row 0 up, the MixColumns factors that a row-0
        // byte contributes; rotating by 8*row bytes moves them to match a byte in that row. The
        // xor of the four tables' lookups is therefore a whole output column.
        table[x] = std::rotl(Column(GfMultiply(s, 2), s, s, GfMultiply(s, 3)), 8 * row);
    }
    return table;
}

// InvMixColumns share of a byte in row `row`; with `substitute` the inverse S-box is
// applied first (decryption rounds), without it the table works on plain bytes
// (turning round keys into those of the equivalent inverse cipher).
constexpr WordTable MakeInverseMixTable(int row, bool substitute)
{
    WordTable table{};
    for (int x = 0; x < 256; ++x) {
        const std::uint8_t s = substitute ? kInverseSBox[x] : static_cast<std::uint8_t>(x);
        table[x] =
            std::rotl(Column(GfMultiply(s, 14), GfMultiply(s, 9), GfMultiply(s, 13), GfMultiply(s, 11)), 8 * row);
    }
    return table;
}

// With these four tables, each column of a full round costs four lookups and four xors.
alignas(64) constexpr WordTable kTe0 = MakeEncryptTable(0);
alignas(64) constexpr WordTable kTe1 = MakeEncryptTable(1);
alignas(64) constexpr WordTable kTe2 = MakeEncryptTable(2);
alignas(64) constexpr WordTable kTe3 = MakeEncryptTable(3);
// The Td tables fold InvSubBytes into InvMixColumns for decryption rounds; the Tk tables apply
// InvMixColumns alone and serve only InvertKeySchedule.
alignas(64) constexpr WordTable kTd0 = MakeInverseMixTable(0, true);
alignas(64) constexpr WordTable kTd1 = MakeInverseMixTable(1, true);
alignas(64) constexpr WordTable kTd2 = MakeInverseMixTable(2, true);
alignas(64) constexpr WordTable kTd3 = MakeInverseMixTable(3, true);
alignas(64) constexpr WordTable kTk0 = MakeInverseMixTable(0, false);
alignas(64) constexpr WordTable kTk1 = MakeInverseMixTable(1, false);
alignas(64) constexpr WordTable kTk2 = MakeInverseMixTable(2, false);
alignas(64) constexpr WordTable kTk3 = MakeInverseMixTable(3, false);

// Checked at compile time, so a change to the generators that alters a tested entry fails the
// build.
static_assert(kSBox[0x00] == 0x63 && kSBox[0x01] == 0x7c && kSBox[0x53] == 0xed && kSBox[0xff] == 0x16);
static_assert(kInverseSBox[0x63] == 0x00 && kInverseSBox[0x16] == 0xff);
static_assert(kTe0[0x00] == 0xa56363c6 && kTd0[0x00] == 0x50a7f451);

// Indexed by i / keyWords - 1 in ExpandKey; the largest index used is 9, for 16-byte keys at word
// 40.
constexpr std::uint8_t kRoundConstants[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1b, 0x36};

// Byte0 to Byte3 pick rows 0 to 3 out of a column word.
constexpr std::uint32_t Byte0(std::uint32_t w)
{
    return w & 0xff;
}
constexpr std::uint32_t Byte1(std::uint32_t w)
{
    return (w >> 8) & 0xff;
}
constexpr std::uint32_t Byte2(std::uint32_t w)
{
    return (w >> 16) & 0xff;
}
constexpr std::uint32_t Byte3(std::uint32_t w)
{
    return w >> 24;
}

// Byte order independent; compilers turn these into single moves.
inline std::uint32_t LoadWord(const unsigned char* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

inline void StoreWord(unsigned char* p, std::uint32_t w)
{
    p[0] = static_cast<unsigned char>(w);
    p[1] = static_cast<unsigned char>(w >> 8);
    p[2] = static_cast<unsigned char>(w >> 16);
    p[3] = static_cast<unsigned char>(w >> 24);
}

// The four column words of a block being worked on.
struct Block {
    // w0 to w3 are columns 0 to 3; the state byte at row r, column c is block byte 4c + r.
    std::uint32_t w0, w1, w2, w3;

    static Block Load(const unsigned char* p)
    {
        return {LoadWord(p), LoadWord(p + 4), LoadWord(p + 8), LoadWord(p + 12)};
    }
    void Store(unsigned char* p) const
    {
        StoreWord(p, w0);
        StoreWord(p + 4, w1);
        StoreWord(p + 8, w2);
        StoreWord(p + 12, w3);
    }
    // Used for the CBC xor of a block with the chaining value.
    Block operator^(const Block& other) const { return {w0 ^ other.w0, w1 ^ other.w1, w2 ^ other.w2, w3 ^ other.w3}; }
};

inline std::uint32_t SubstitutedColumn(const ByteTable& box, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                       std::uint32_t d)
{
    // Row r of the result comes from row r of the r-th argument, so shifted arguments give
    // SubBytes with ShiftRows; ExpandKey passes one word four times to get SubWord.
    return std::uint32_t{box[Byte0(a)]} | std::uint32_t{box[Byte1(b)]} << 8 | std::uint32_t{box[Byte2(c)]} << 16 |
           std::uint32_t{box[Byte3(d)]} << 24;
}

// The cipher on one block; ShiftRows is in the choice of source columns: row r of
// column j comes from column j + r.
template <int Rounds>
inline Block EncryptWords(const std::uint32_t* roundKeys, Block in)
{
    // Initial AddRoundKey; roundKeys must hold 4 * (Rounds + 1) words.
    std::uint32_t a0 = in.w0 ^ roundKeys[0];
    std::uint32_t a1 = in.w1 ^ roundKeys[1];
    std::uint32_t a2 = in.w2 ^ roundKeys[2];
    std::uint32_t a3 = in.w3 ^ roundKeys[3];
#pragma GCC unroll 14
    // Full rounds 1 to Rounds - 1; the last round has no MixColumns and follows the loop.
    for (int round = 1; round < Rounds; ++round) {
        const std::uint32_t* k = roundKeys + 4 * round;
        // Column 0 takes rows 0 to 3 from a0, a1, a2, a3; each further column shifts every source
        // by one, wrapping around.
        const std::uint32_t t0 = kTe0[Byte0(a0)] ^ kTe1[Byte1(a1)] ^ kTe2[Byte2(a2)] ^ kTe3[Byte3(a3)] ^ k[0];
        const std::uint32_t t1 = kTe0[Byte0(a1)] ^ kTe1[Byte1(a2)] ^ kTe2[Byte2(a3)] ^ kTe3[Byte3(a0)] ^ k[1];
        const std::uint32_t t2 = kTe0[Byte0(a2)] ^ kTe1[Byte1(a3)] ^ kTe2[Byte2(a0)] ^ kTe3[Byte3(a1)] ^ k[2];
        const std::uint32_t t3 = kTe0[Byte0(a3)] ^ kTe1[Byte1(a0)] ^ kTe2[Byte2(a1)] ^ kTe3[Byte3(a2)] ^ k[3];
        a0 = t0;
        a1 = t1;
        a2 = t2;
        a3 = t3;
    }
    // Final round: S-box substitution with ShiftRows, then the last round key.
    const std::uint32_t* k = roundKeys + 4 * Rounds;
    return {SubstitutedColumn(kSBox, a0, a1, a2, a3) ^ k[0], SubstitutedColumn(kSBox, a1, a2, a3, a0) ^ k[1],
            SubstitutedColumn(kSBox, a2, a3, a0, a1) ^ k[2], SubstitutedColumn(kSBox, a3, a0, a1, a2) ^ k[3]};
}

// The equivalent inverse cipher on one block, round keys taken from the last one
// down; row r of column j comes from column j - r.
template <int Rounds>
inline Block DecryptWords(const std::uint32_t* roundKeys, Block in)
{
    // Starts from the last round key, which InvertKeySchedule leaves unchanged; the schedule must
    // be the inverted one, which Setup builds only for Decrypt.
    const std::uint32_t* first = roundKeys + 4 * Rounds;
    std::uint32_t a0 = in.w0 ^ first[0];
    std::uint32_t a1 = in.w1 ^ first[1];
    std::uint32_t a2 = in.w2 ^ first[2];
    std::uint32_t a3 = in.w3 ^ first[3];
#pragma GCC unroll 14
    for (int round = Rounds - 1; round > 0; --round) {
        const std::uint32_t* k = roundKeys + 4 * round;
        // Row 1 of column 0 comes from a3 (column 0 - 1, wrapping), row 2 from a2, row 3 from a1.
        const std::uint32_t t0 = kTd0[Byte0(a0)] ^ kTd1[Byte1(a3)] ^ kTd2[Byte2(a2)] ^ kTd3[Byte3(a1)] ^ k[0];
        const std::uint32_t t1 = kTd0[Byte0(a1)] ^ kTd1[Byte1(a0)] ^ kTd2[Byte2(a3)] ^ kTd3[Byte3(a2)] ^ k[1];
        const std::uint32_t t2 = kTd0[Byte0(a2)] ^ kTd1[Byte1(a1)] ^ kTd2[Byte2(a0)] ^ kTd3[Byte3(a3)] ^ k[2];
        const std::uint32_t t3 = kTd0[Byte0(a3)] ^ kTd1[Byte1(a2)] ^ kTd2[Byte2(a1)] ^ kTd3[Byte3(a0)] ^ k[3];
        a0 = t0;
        a1 = t1;
        a2 = t2;
        a3 = t3;
    }
    // Ends with round key 0, also left unchanged by the inversion.
    return {SubstitutedColumn(kInverseSBox, a0, a3, a2, a1) ^ roundKeys[0],
            SubstitutedColumn(kInverseSBox, a1, a0, a3, a2) ^ roundKeys[1],
            SubstitutedColumn(kInverseSBox, a2, a1, a0, a3) ^ roundKeys[2],
            SubstitutedColumn(kInverseSBox, a3, a2, a1, a0) ^ roundKeys[3]};
}

// Block runs for the padded operations. The round count is a template argument so
// that the rounds unroll completely; `chain` carries the CBC chaining value in and out.
template <int Rounds>
void EncryptRunCbc(const std::uint32_t* roundKeys, const unsigned char* in, unsigned char* out, int blocks,
                   Block& chain)
{
    // Afterwards chain holds the last ciphertext block, so a following run continues the same CBC
    // stream; EncryptPadded relies on this to append the padded block.
    Block c = chain;
    for (int i = 0; i < blocks; ++i, in += 16, out += 16) {
        c = EncryptWords<Rounds>(roundKeys, Block::Load(in) ^ c);
        c.Store(out);
    }
    chain = c;
}

template <int Rounds>
void DecryptRunCbc(const std::uint32_t* roundKeys, const unsigned char* in, unsigned char* out, int blocks,
                   Block& chain)
{
    Block c = chain;
    for (int i = 0; i < blocks; ++i, in += 16, out += 16) {
        // The input block is read before the output is written, so in == out works.
        const Block cipherBlock = Block::Load(in);
        (DecryptWords<Rounds>(roundKeys, cipherBlock) ^ c).Store(out);
        // The next block chains on this ciphertext, not on the plaintext just written.
        c = cipherBlock;
    }
    chain = c;
}

template <int Rounds>
void EncryptRunEcb(const std::uint32_t* roundKeys, const unsigned char* in, unsigned char* out, int blocks)
{
    // Each block is processed on its own; a count of 0 writes nothing.
    for (int i = 0; i < blocks; ++i, in += 16, out += 16)
        EncryptWords<Rounds>(roundKeys, Block::Load(in)).Store(out);
}

template <int Rounds>
void DecryptRunEcb(const std::uint32_t* roundKeys, const unsigned char* in, unsigned char* out, int blocks)
{
    for (int i = 0; i < blocks; ++i, in += 16, out += 16)
        DecryptWords<Rounds>(roundKeys, Block::Load(in)).Store(out);
}

// Calls run.template operator()<Rounds>() for the round count of a set-up context.
template <typename Run>
void WithRounds(int rounds, Run&& run)
{
    // Any count other than 10 or 12 runs 14 rounds; Setup sets only 10, 12 or 14.
    switch (rounds) {
    case 10:
        run.template operator()<10>();
        break;
    case 12:
        run.template operator()<12>();
        break;
    default:
        run.template operator()<14>();
        break;
    }
}

// Scratch block that holds plaintext; wiped when it goes out of scope.
struct ScratchBlock {
    unsigned char bytes[16];
    // Runs on every return path, including the CorruptedData returns of DecryptPadded, so the
    // plaintext last block is not left on the stack.
    ~ScratchBlock() { SecureWipe(bytes, sizeof bytes); }
};

}  // namespace

// Starts NotSetUp, so the padded operations return NotReady until Setup succeeds.
CRijndaelCipher::CRijndaelCipher()
    : m_nState(NotSetUp), m_nMode(ECB), m_nDirection(Encrypt), m_byInitVector{}, m_nRounds(0), m_uExpandedKey{},
      m_eEngine(Engine::Automatic), m_bAesInstructions(false)
{
}

CRijndaelCipher::~CRijndaelCipher()
{
    // Key schedule and IV are wiped before the object's memory is released.
    SecureWipe(m_uExpandedKey, sizeof m_uExpandedKey);
    SecureWipe(m_byInitVector, sizeof m_byInitVector);
}

int CRijndaelCipher::Setup(int mode, int direction, const unsigned char* key, int keyLengthCode,
                           const unsigned char* initVector)
{
    // Reset first, so every failing return below leaves the object NotSetUp with no round keys
    // from an earlier Setup.
    m_nState = NotSetUp;
    m_bAesInstructions = false;
    SecureWipe(m_uExpandedKey, sizeof m_uExpandedKey);

    // Any mode from ECB to ModeReserved is accepted here; the padded operations carry out only ECB
    // and CBC and return UnsupportedMode for the rest.
    if (mode < ECB || mode > ModeReserved)
        return UnsupportedMode;
    m_nMode = mode;

    if (direction != Encrypt && direction != Decrypt)
        return UnsupportedDirection;
    m_nDirection = direction;

    // Without an IV the CBC chaining value is all zeros; ECB ignores it.
    if (initVector != nullptr)
        std::memcpy(m_byInitVector, initVector, kBlockSize);
    else
        std::memset(m_byInitVector, 0, kBlockSize);

    int keyBytes = 0;
    // ExpandKey reads m_nRounds, so the round count must be set before it is called.
    switch (keyLengthCode) {
    case Key16Bytes:
        keyBytes = 16;
        m_nRounds = 10;
        break;
    case Key24Bytes:
        keyBytes = 24;
        m_nRounds = 12;
        break;
    case Key32Bytes:
        keyBytes = 32;
        m_nRounds = 14;
        break;
    default:
        return UnsupportedKeyLength;
    }

    if (key == nullptr)
        return NoKey;

    ExpandKey(key, keyBytes);
    // DecryptWords and the instruction path expect the inverted schedule, so the direction fixed
    // here decides which operations the context can run.
    if (direction == Decrypt)
        InvertKeySchedule();

    // The instructions use the same round keys as the tables, in the same order.
    m_bAesInstructions = m_eEngine == Engine::Automatic && AesInstructionsAvailable();
    m_nState = Ready;
    return Success;
}

// Takes effect only at the next Setup, where the engine choice is made; any value other than
// Automatic keeps the tables.
void CRijndaelCipher::SetEngine(Engine engine)
{
    m_eEngine = engine;
}

bool CRijndaelCipher::UsesAesInstructions() const
{
    // False before Setup and after a failed one, whatever the engine setting.
    return m_nState == Ready && m_bAesInstructions;
}

bool CRijndaelCipher::AesInstructionsAvailable()
{
    return RijndaelAesNi::AesInstructionsAvailable();
}

// FIPS-197 KeyExpansion on column words (row 0 in the low byte, so RotWord is a
// right rotation by one byte).
void CRijndaelCipher::ExpandKey(const unsigned char* key, int keyBytes)
{
    // Example: a 16-byte key gives keyWords 4 and totalWords 44, and words 4, 8, ..., 40 take
    // RotWord, SubWord and a round constant; a 32-byte key gives 8 and 60, and words with i % 8 ==
    // 4 take SubWord alone.
    const int keyWords = keyBytes / 4;
    const int totalWords = 4 * (m_nRounds + 1);
    std::uint32_t* w = m_uExpandedKey;
    for (int i = 0; i < keyWords; ++i)
        w[i] = LoadWord(key + 4 * i);
    for (int i = keyWords; i < totalWords; ++i) {
        std::uint32_t t = w[i - 1];
        if (i % keyWords == 0) {
            t = std::rotr(t, 8);
            t = SubstitutedColumn(kSBox, t, t, t, t) ^ kRoundConstants[i / keyWords - 1];
        } else if (keyWords > 6 && i % keyWords == 4) {
            t = SubstitutedColumn(kSBox, t, t, t, t);
        }
        // Each new word is the word keyWords back, xored with the transformed previous word.
        w[i] = w[i - keyWords] ^ t;
    }
}

// Round keys of the equivalent inverse cipher: InvMixColumns on every round key but
// the first and the last.
void CRijndaelCipher::InvertKeySchedule()
{
    // Words 4 to 4*m_nRounds - 1 are round keys 1 to m_nRounds - 1; with 10 rounds, words 0-3 and
    // 40-43 stay as they are. Each word is passed through the four Tk tables, one per row byte.
    for (int i = 4; i < 4 * m_nRounds; ++i) {
        const std::uint32_t w = m_uExpandedKey[i];
        m_uExpandedKey[i] = kTk0[Byte0(w)] ^ kTk1[Byte1(w)] ^ kTk2[Byte2(w)] ^ kTk3[Byte3(w)];
    }
}

// One block with no state or direction check; the caller must hold an encrypting context from a
// successful Setup.
void CRijndaelCipher::EncryptBlock(const unsigned char* input, unsigned char* output) const
{
#if KARVOLA_HAVE_AES_INSTRUCTIONS
    if (m_bAesInstructions) {
        RijndaelAesNi::EncryptEcb(m_uExpandedKey, m_nRounds, input, output, 1);
        return;
    }
#endif
    WithRounds(m_nRounds, [&]<int Rounds>() { EncryptRunEcb<Rounds>(m_uExpandedKey, input, output, 1); });
}

// One block with no checks; the context must have been set up for Decrypt so that the schedule is
// inverted.
void CRijndaelCipher::DecryptBlock(const unsigned char* input, unsigned char* output) const
{
#if KARVOLA_HAVE_AES_INSTRUCTIONS
    if (m_bAesInstructions) {
        RijndaelAesNi::DecryptEcb(m_uExpandedKey, m_nRounds, input, output, 1);
        return;
    }
#endif
    WithRounds(m_nRounds, [&]<int Rounds>() { DecryptRunEcb<Rounds>(m_uExpandedKey, input, output, 1); });
}

int CRijndaelCipher::EncryptPadded(const unsigned char* input, int length, unsigned char* output) const
{
    if (m_nState != Ready || m_nDirection != Encrypt)
        return NotReady;
    // Null or empty input returns 0 and writes nothing, not even a padding block.
    if (input == nullptr || length <= 0)
        return 0;
    if (m_nMode != ECB && m_nMode != CBC)
        return UnsupportedMode;

    // Example: length 20 gives one whole block, tail 4 and padding 12; length 32 gives two whole
    // blocks, tail 0 and a full block of padding 16. The output is always 16 * (wholeBlocks + 1)
    // bytes, and the buffer must hold that much.
    const int wholeBlocks = length / 16;
    const int tail = length - 16 * wholeBlocks;
    const int padding = 16 - tail;

    // The last block is built before anything is written, so that output may
    // overlap the input.
    ScratchBlock last;
    std::memcpy(last.bytes, input + 16 * wholeBlocks, static_cast<std::size_t>(tail));
    std::memset(last.bytes + tail, padding, static_cast<std::size_t>(padding));

#if KARVOLA_HAVE_AES_INSTRUCTIONS
    if (m_bAesInstructions) {
        const auto blocks = static_cast<std::size_t>(wholeBlocks);
        if (m_nMode == ECB) {
            RijndaelAesNi::EncryptEcb(m_uExpandedKey, m_nRounds, input, output, blocks);
            RijndaelAesNi::EncryptEcb(m_uExpandedKey, m_nRounds, last.bytes, output + 16 * wholeBlocks, 1);
        } else {
            // A local copy, so m_byInitVector is unchanged and each call starts from the same IV.
            unsigned char chain[16];
            std::memcpy(chain, m_byInitVector, sizeof chain);
            RijndaelAesNi::EncryptCbc(m_uExpandedKey, m_nRounds, input, output, blocks, chain);
            RijndaelAesNi::EncryptCbc(m_uExpandedKey, m_nRounds, last.bytes, output + 16 * wholeBlocks, 1, chain);
        }
        return 16 * (wholeBlocks + 1);
    }
#endif
    if (m_nMode == ECB) {
        WithRounds(m_nRounds, [&]<int Rounds>() { EncryptRunEcb<Rounds>(m_uExpandedKey, input, output, wholeBlocks); });
        EncryptBlock(last.bytes, output + 16 * wholeBlocks);
    } else {
        // The table path also chains through a local Block, leaving the IV member as it was.
        Block chain = Block::Load(m_byInitVector);
        WithRounds(m_nRounds, [&]<int Rounds>() {
            // The second run starts from the chain the first left, so the padded block follows the
            // last whole block.
            EncryptRunCbc<Rounds>(m_uExpandedKey, input, output, wholeBlocks, chain);
            EncryptRunCbc<Rounds>(m_uExpandedKey, last.bytes, output + 16 * wholeBlocks, 1, chain);
        });
    }
    return 16 * (wholeBlocks + 1);
}

int CRijndaelCipher::DecryptPadded(const unsigned char* input, int length, unsigned char* output) const
{
    // A Ready context of the other direction gets WrongDirection here, where EncryptPadded would
    // return NotReady.
    if (m_nState != Ready)
        return NotReady;
    if (m_nDirection != Decrypt)
        return WrongDirection;
    if (input == nullptr || length <= 0)
        return 0;
    // Padded ciphertext is always whole blocks, so any other length is rejected before decrypting.
    if (length % 16 != 0)
        return CorruptedData;
    if (m_nMode != ECB && m_nMode != CBC)
        return UnsupportedMode;

    const int blocks = length / 16;
    // The last block is decrypted into scratch rather than output, so its padding is checked
    // before any of it is copied out.
    const unsigned char* lastInput = input + 16 * (blocks - 1);
    ScratchBlock last;

#if KARVOLA_HAVE_AES_INSTRUCTIONS
    if (m_bAesInstructions) {
        // All blocks but the last go straight to output, and the chain carries on into the last
        // block.
        const auto leading = static_cast<std::size_t>(blocks - 1);
        if (m_nMode == ECB) {
            RijndaelAesNi::DecryptEcb(m_uExpandedKey, m_nRounds, input, output, leading);
            RijndaelAesNi::DecryptEcb(m_uExpandedKey, m_nRounds, lastInput, last.bytes, 1);
        } else {
            unsigned char chain[16];
            std::memcpy(chain, m_byInitVector, sizeof chain);
            RijndaelAesNi::DecryptCbc(m_uExpandedKey, m_nRounds, input, output, leading, chain);
            RijndaelAesNi::DecryptCbc(m_uExpandedKey, m_nRounds, lastInput, last.bytes, 1, chain);
        }
    } else
#endif
        if (m_nMode == ECB) {
        WithRounds(m_nRounds, [&]<int Rounds>() { DecryptRunEcb<Rounds>(m_uExpandedKey, input, output, blocks - 1); });
        DecryptBlock(lastInput, last.bytes);
    } else {
        Block chain = Block::Load(m_byInitVector);
        WithRounds(m_nRounds, [&]<int Rounds>() {
            DecryptRunCbc<Rounds>(m_uExpandedKey, input, output, blocks - 1, chain);
            DecryptRunCbc<Rounds>(m_uExpandedKey, lastInput, last.bytes, 1, chain);
        });
    }

    // Example: a last block ending in four bytes of 4 gives padding 4, copies 12 bytes and returns
    // length - 4; a last byte of 0 or above 16 is rejected.
    const int padding = last.bytes[15];
    if (padding < 1 || padding > 16)
        return CorruptedData;
    // Every padding byte must equal the count, not only the last one.
    for (int i = 16 - padding; i < 16; ++i) {
        if (last.bytes[i] != padding)
            return CorruptedData;
    }
    // Only the data part of the last block reaches output; e.g. 48 input bytes ending in a full
    // padding block return 32.
    std::memcpy(output + 16 * (blocks - 1), last.bytes, static_cast<std::size_t>(16 - padding));
    return length - padding;
}
