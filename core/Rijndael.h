#pragma once

#include <cstdint>

// AES (Rijndael with a 16-byte block) with 16-, 24- and 32-byte keys, in ECB or CBC
// mode, with PKCS#7 padding over whole byte buffers. A context is set up for one
// direction; after that any number of buffers can be processed, each starting from
// the same initialisation vector. The operations allocate nothing and throw nothing.
class CRijndaelCipher {
public:
    // Codes of the mode argument of Setup.
    enum Mode : int {
        ECB = 0,
        CBC = 1,
        ModeReserved = 2,  // accepted by Setup, refused by both padded operations
    };
    // Codes of the direction argument of Setup.
    enum Direction : int {
        Encrypt = 0,
        Decrypt = 1,
    };
    // Codes of the key length argument of Setup.
    enum KeyLength : int {
        Key16Bytes = 0,
        Key24Bytes = 1,
        Key32Bytes = 2,
    };
    // Results; operations return zero or a byte count on success.
    enum Result : int {
        Success = 0,
        UnsupportedMode = -1,
        UnsupportedDirection = -2,
        UnsupportedKeyLength = -3,
        NoKey = -4,
        NotReady = -5,
        WrongDirection = -6,
        CorruptedData = -7,
    };

    // The code that carries the blocks. Automatic takes the processor's AES instructions
    // where it has them and the table-driven code elsewhere; Software always takes the
    // tables. Both give the same bytes.
    enum class Engine {
        Automatic,
        Software,
    };

    static constexpr int kBlockSize = 16;
    static constexpr int kMaxRounds = 14;

    CRijndaelCipher();
    ~CRijndaelCipher();
    // A context holds a key schedule; it is never copied so that no copy escapes the wipe.
    CRijndaelCipher(const CRijndaelCipher&) = delete;
    CRijndaelCipher& operator=(const CRijndaelCipher&) = delete;

    // Prepares the context for `direction` with `key` (16, 24 or 32 bytes as
    // `keyLengthCode` says) and the 16-byte `initVector` (all zero when null).
    // Returns Success or a negative Result; after a failure the context is not set up.
    int Setup(int mode, int direction, const unsigned char* key, int keyLengthCode,
              const unsigned char* initVector = nullptr);

    // Pads `length` bytes with PKCS#7 and encrypts them into `output`, which needs
    // room for 16 * (length / 16 + 1) bytes. Returns the bytes written, 0 for no input,
    // or a negative Result.
    int EncryptPadded(const unsigned char* input, int length, unsigned char* output) const;

    // Decrypts `length` bytes into `output` (room for `length` bytes) and strips the
    // padding. Returns the plaintext length, 0 for no input, or a negative Result.
    // On CorruptedData from a bad padding the blocks before the last have already been
    // written to `output`.
    int DecryptPadded(const unsigned char* input, int length, unsigned char* output) const;

    // Chooses the code for the following Setup calls (Automatic until changed).
    void SetEngine(Engine engine);
    // Whether the context, as set up, runs on the processor's AES instructions.
    bool UsesAesInstructions() const;
    // Whether this processor has the AES instructions.
    static bool AesInstructionsAvailable();

private:
    enum State : std::int32_t {
        Ready = 0,
        NotSetUp = 1,
    };

    void ExpandKey(const unsigned char* key, int keyBytes);
    void InvertKeySchedule();
    void EncryptBlock(const unsigned char* input, unsigned char* output) const;
    void DecryptBlock(const unsigned char* input, unsigned char* output) const;

    std::int32_t m_nState;
    std::int32_t m_nMode;
    std::int32_t m_nDirection;
    unsigned char m_byInitVector[kBlockSize];
    std::int32_t m_nRounds;
    // Round keys, four column words each, in the order they are added while
    // encrypting; column words hold row 0 in their lowest byte.
    alignas(16) std::uint32_t m_uExpandedKey[(kMaxRounds + 1) * 4];
    Engine m_eEngine;
    bool m_bAesInstructions;  // chosen by Setup
};
