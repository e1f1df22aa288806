#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// Other programs may write the vault file while it is open here: the command-line tool, a
// sync tool bringing a change from another computer. These are the two things that keep us
// from writing over such a change: what the file looked like when we last read or wrote it,
// and the lock every writer that knows about it holds from its look at the file to its rename.

// What identifies one version of a file: where it lives, its size and time, and a digest of
// its bytes (so an in-place rewrite within the same second and size is still seen).
struct VaultFileState {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::array<unsigned char, 16> digest{};  // XXH3-128 of the bytes

    bool operator==(const VaultFileState&) const = default;
};

// The state of the file at `path` as it is now; nothing when it cannot be read (missing,
// no regular file, no permission).
std::optional<VaultFileState> ReadVaultFileState(const std::string& path);

// The file state the open vault was last read or written as, and the comparison with disk
// before a write.
class VaultFileGuard {
public:
    // Notes the file at `path` as it is now: call it right after reading or writing the vault.
    void Remember(const std::string& path);
    void Forget() { m_state.reset(); }
    bool Knows() const { return m_state.has_value(); }
    // What was remembered last, if anything.
    const std::optional<VaultFileState>& State() const { return m_state; }
    // Whether the file at `path` differs from what was remembered. A file never remembered
    // counts as unchanged: there is nothing to compare with.
    bool ChangedOnDisk(const std::string& path) const;
    // ChangedOnDisk, then Remember, with one read of the file.
    bool RememberAndTellChange(const std::string& path);

private:
    std::optional<VaultFileState> m_state;
};

// The lock file of the vault at `vaultPath`: named after the vault's resolved path (links
// followed), in "$XDG_RUNTIME_DIR/karvola" so that nothing extra lands in a synced folder;
// beside the vault (".NAME.lock") only where there is no runtime folder.
std::string VaultLockPath(const std::string& vaultPath);

// An advisory, exclusive lock (flock) on a vault's lock file, held for the lifetime of the
// object. Every writer of a vault file takes it from comparing the file with what it read to
// renaming the new file over it, so that two writers never interleave. The lock file is
// removed again when the lock is let go.
class VaultFileLock {
public:
    // Tries for up to `patience` to take the lock of the vault at `vaultPath`.
    VaultFileLock(const std::string& vaultPath, std::chrono::milliseconds patience);
    ~VaultFileLock();
    VaultFileLock(const VaultFileLock&) = delete;
    VaultFileLock& operator=(const VaultFileLock&) = delete;

    // The lock is ours.
    bool Held() const { return m_nFd >= 0; }
    // Another writer kept the lock for all of the patience. (Where no lock file can be made at
    // all, as in a folder nobody may write, the lock is neither held nor busy: the write itself
    // then fails and says why.)
    bool Busy() const { return m_bBusy; }

    // How long writers wait for one another before giving up.
    static constexpr std::chrono::milliseconds kPatience{5000};

private:
    std::string m_strLockPath;
    int m_nFd = -1;
    bool m_bBusy = false;
};
