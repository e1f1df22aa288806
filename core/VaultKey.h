#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

// The key of a format-2 vault: Argon2id (version 1.3, one lane, 32 bytes) over the password's
// bytes, a 16-byte salt and the iterations and memory the vault's header names. Deriving one
// takes a good part of a second and 64 MiB by design, so the open vault keeps its key (with the
// salt and figures it belongs to) and derives again only when the file names others.

// Argon2id's cost figures as a format-2 header stores them.
struct KdfFigures {
    std::uint32_t iterations = 0;
    std::uint32_t memoryKiB = 0;
    friend bool operator==(const KdfFigures&, const KdfFigures&) = default;
};

// What new vaults get unless the settings ask for more.
inline constexpr KdfFigures kDefaultKdfFigures{3, 65536};
// Figures outside these bounds are refused before any key is derived: they are no vault of
// ours, and a header naming terabytes must not make the program try.
inline constexpr std::uint32_t kMinKdfIterations = 1;
inline constexpr std::uint32_t kMaxKdfIterations = 100;
inline constexpr std::uint32_t kMinKdfMemoryKiB = 8192;
inline constexpr std::uint32_t kMaxKdfMemoryKiB = 4u * 1024 * 1024;  // 4 GiB

bool KdfFiguresAcceptable(KdfFigures figures);

// The figures new salts are derived with: the defaults, raised (never lowered) by the settings
// VaultKeyIterations and VaultKeyMemoryKiB, and at most the largest a header may name.
KdfFigures ConfiguredKdfFigures();
// The stronger of two sets of figures, item by item.
KdfFigures StrongerKdfFigures(KdfFigures a, KdfFigures b);
// Whether `figures` ask for more work or memory than this user's settings give a new key: such
// figures were chosen by whoever wrote the file, and deriving with them is asked or refused first.
bool KdfFiguresAboveConfigured(KdfFigures figures);
// About how many seconds a derivation with `figures` takes on a current desktop processor (about
// a second per GiB per iteration); meant for telling the user, never for deciding anything.
double EstimatedDerivationSeconds(KdfFigures figures);

inline constexpr std::size_t kVaultSaltBytes = 16;
inline constexpr std::size_t kVaultKeyBytes = 32;
using VaultSalt = std::array<unsigned char, kVaultSaltBytes>;

// A fresh random salt from the system's secure source.
VaultSalt NewVaultSalt();

// A derived key with the salt and figures it was made from. It serves only the password it
// was derived from; the owner forgets it together with that password. Its bytes are kept out
// of swap where the system allows and wiped when it goes.
class VaultKey {
public:
    // Nothing when the figures are not acceptable or the derivation cannot get its memory.
    static std::unique_ptr<VaultKey> Derive(std::string_view password, const VaultSalt& salt, KdfFigures figures);
    ~VaultKey();
    VaultKey(const VaultKey&) = delete;
    VaultKey& operator=(const VaultKey&) = delete;

    // A second key of the same bytes, for a dialog that works on the open vault's file.
    std::unique_ptr<VaultKey> Clone() const;

    const unsigned char* Bytes() const { return m_byKey.data(); }
    const VaultSalt& Salt() const { return m_salt; }
    KdfFigures Figures() const { return m_figures; }
    // True when this key is the one a header with `salt` and `figures` asks for (given the
    // same password).
    bool Fits(const VaultSalt& salt, KdfFigures figures) const { return salt == m_salt && figures == m_figures; }
    // Derived from the password's Windows-1252 bytes where they differ from its NFC UTF-8 bytes
    // (a vault of the first text revision, core/VaultPassword.h): a save in the UTF-8 revision
    // derives a new key.
    bool FromCp1252Password() const { return m_bFromCp1252Password; }
    void SetFromCp1252Password(bool fromCp1252) { m_bFromCp1252Password = fromCp1252; }

private:
    VaultKey(const VaultSalt& salt, KdfFigures figures);

    std::array<unsigned char, kVaultKeyBytes> m_byKey{};
    VaultSalt m_salt{};
    KdfFigures m_figures;
    bool m_bFromCp1252Password = false;
};

// How a reader of a format-2 file comes by the key its header asks for: the window derives it on
// a worker thread it can abandon, after asking about figures above the user's own; karvola-cli
// refuses those unless told otherwise. Nothing when no key was derived: `declined` is then true
// when the caller chose not to derive (a refusal or a cancel), false when memory ran out.
using VaultKeyDeriver = std::function<std::unique_ptr<VaultKey>(std::string_view password, const VaultSalt& salt,
                                                                KdfFigures figures, bool& declined)>;

// Makes libsodium ready; false when it cannot start (no random source).
bool SodiumReady();
