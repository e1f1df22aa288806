/*
 * Derives and holds Argon2id vault keys through libsodium, and works out the cost figures they are
 * derived with. ConfiguredKdfFigures raises the defaults by two settings and caps them.
 * KdfFiguresAboveConfigured compares a file's figures against that result. Derive refuses figures
 * outside the fixed bounds before it asks for any memory. Derive and NewVaultSalt both go through
 * SodiumReady first, which starts the library once per process.
 */
#include "core/VaultKey.h"

#include "core/SettingsTable.h"

#include <sodium.h>

#include <algorithm>
#include <cstdlib>
#include <new>

bool SodiumReady()
{
    // As a function-local static, sodium_init runs once even when several threads call here, and
    // the outcome is kept. A return of 1, meaning the library had already started, counts as ready
    // too.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool KdfFiguresAcceptable(KdfFigures figures)
{
    return figures.iterations >= kMinKdfIterations && figures.iterations <= kMaxKdfIterations &&
           figures.memoryKiB >= kMinKdfMemoryKiB && figures.memoryKiB <= kMaxKdfMemoryKiB;
}

KdfFigures StrongerKdfFigures(KdfFigures a, KdfFigures b)
{
    return {std::max(a.iterations, b.iterations), std::max(a.memoryKiB, b.memoryKiB)};
}

KdfFigures ConfiguredKdfFigures()
{
    const KdfFigures wanted{ReadSettingDword(Setting::VaultKeyIterations),
                            ReadSettingDword(Setting::VaultKeyMemoryKiB)};
    const KdfFigures raised = StrongerKdfFigures(kDefaultKdfFigures, wanted);
    // Example: settings of 200 iterations and 0 KiB give {200, 65536} after raising, then {100,
    // 65536} after the cap; settings at or below the defaults leave {3, 65536}.
    return {std::min(raised.iterations, kMaxKdfIterations), std::min(raised.memoryKiB, kMaxKdfMemoryKiB)};
}

bool KdfFiguresAboveConfigured(KdfFigures figures)
{
    const KdfFigures own = ConfiguredKdfFigures();
    // Either item alone is enough: {4, 65536} against a configured {3, 65536} is above, though its
    // memory is equal.
    return figures.iterations > own.iterations || figures.memoryKiB > own.memoryKiB;
}

double EstimatedDerivationSeconds(KdfFigures figures)
{
    constexpr double kKiBPerGiB = 1024.0 * 1024.0;
    // Iterations times GiB of memory: the defaults {3, 65536} give 3 × 0.0625 = 0.1875 seconds.
    return static_cast<double>(figures.iterations) * static_cast<double>(figures.memoryKiB) / kKiBPerGiB;
}

VaultSalt NewVaultSalt()
{
    VaultSalt salt{};
    if (!SodiumReady())
        std::abort();  // no secure random source: a predictable salt must never be written
    randombytes_buf(salt.data(), salt.size());
    return salt;
}

VaultKey::VaultKey(const VaultSalt& salt, KdfFigures figures) : m_salt(salt), m_figures(figures)
{
    // Where the lock limit allows it, the key never reaches swap; where not, it is still wiped.
    sodium_mlock(m_byKey.data(), m_byKey.size());
}

VaultKey::~VaultKey()
{
    // Wipes the bytes, then unlocks them.
    sodium_munlock(m_byKey.data(), m_byKey.size());
}

std::unique_ptr<VaultKey> VaultKey::Derive(std::string_view password, const VaultSalt& salt, KdfFigures figures)
{
    if (!KdfFiguresAcceptable(figures) || !SodiumReady())
        return nullptr;
    // The private constructor locks the zeroed key bytes before any are written. A failed
    // allocation returns nothing, just as refused figures do.
    std::unique_ptr<VaultKey> key(new (std::nothrow) VaultKey(salt, figures));
    if (!key)
        return nullptr;
    const std::size_t memoryBytes = static_cast<std::size_t>(figures.memoryKiB) * 1024u;
    // On failure the half-made key is dropped here, and its destructor wipes and unlocks its
    // bytes.
    if (crypto_pwhash(key->m_byKey.data(), key->m_byKey.size(), password.data(), password.size(), salt.data(),
                      figures.iterations, memoryBytes, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return nullptr;
    return key;
}

std::unique_ptr<VaultKey> VaultKey::Clone() const
{
    std::unique_ptr<VaultKey> copy(new (std::nothrow) VaultKey(m_salt, m_figures));
    if (copy) {
        // Salt and figures pass through the constructor, so the copy's bytes are locked before the
        // key bytes and the Windows-1252 flag are copied into them.
        copy->m_byKey = m_byKey;
        copy->m_bFromCp1252Password = m_bFromCp1252Password;
    }
    return copy;
}
