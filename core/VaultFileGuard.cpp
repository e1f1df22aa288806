#include "core/VaultFileGuard.h"

#include "core/FilePaths.h"

#include <sodium.h>
#include <xxhash.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::chrono::milliseconds kLockRetry{20};

struct ClosedOnExit {
    int fd;
    ~ClosedOnExit()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

std::string HexOf(const unsigned char* bytes, std::size_t count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        hex.push_back(kDigits[bytes[i] >> 4]);
        hex.push_back(kDigits[bytes[i] & 0xf]);
    }
    return hex;
}

// The absolute path with every link and "." or ".." resolved, for a file that need not exist
// yet (then its folder is resolved); the path as given when even the folder is missing.
std::string ResolvedPath(const std::string& path)
{
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        std::string result(resolved);
        std::free(resolved);
        return result;
    }
    const std::string folder = FolderOfPath(path);
    if (char* resolved = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr)) {
        std::string result(resolved);
        std::free(resolved);
        return result + "/" + FileNameOf(path);
    }
    return path;
}

std::optional<std::array<unsigned char, 32>> Sha256Of(std::string_view bytes)
{
    static_assert(crypto_hash_sha256_BYTES == 32);
    std::array<unsigned char, 32> digest{};
    if (crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 0)
        return std::nullopt;
    return digest;
}

}  // namespace

std::optional<VaultFileState> ReadVaultFileState(const std::string& path)
{
    const ClosedOnExit file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    const int fd = file.fd;
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;

    // XXH3: telling one version of the file from another needs no secret and no resistance to a
    // forger (whoever may write the file may change it anyway), and every command digests the
    // whole file twice; a cryptographic digest cost as much as the rest of the command's save.
    const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> context(XXH3_createState(), XXH3_freeState);
    if (!context || XXH3_128bits_reset(context.get()) != XXH_OK)
        return std::nullopt;
    std::unique_ptr<char[]> buffer(new char[kReadChunk]);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.get(), kReadChunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        if (XXH3_128bits_update(context.get(), buffer.get(), static_cast<std::size_t>(got)) != XXH_OK)
            return std::nullopt;
    }
    VaultFileState state;
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(context.get()));
    static_assert(sizeof canonical.digest == std::tuple_size_v<decltype(state.digest)>);
    std::memcpy(state.digest.data(), canonical.digest, sizeof canonical.digest);
    state.device = static_cast<std::uint64_t>(status.st_dev);
    state.inode = static_cast<std::uint64_t>(status.st_ino);
    state.size = static_cast<std::uint64_t>(status.st_size);
    state.modifiedNs = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return state;
}

void VaultFileGuard::Remember(const std::string& path)
{
    m_state = ReadVaultFileState(path);
}

bool VaultFileGuard::RememberAndTellChange(const std::string& path)
{
    std::optional<VaultFileState> now = ReadVaultFileState(path);
    const bool changed = m_state && (!now || *now != *m_state);
    m_state = std::move(now);
    return changed;
}

bool VaultFileGuard::ChangedOnDisk(const std::string& path) const
{
    if (!m_state)
        return false;
    const std::optional<VaultFileState> now = ReadVaultFileState(path);
    return !now || *now != *m_state;
}

std::string VaultLockPath(const std::string& vaultPath)
{
    const std::string resolved = ResolvedPath(vaultPath);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/' && FolderExists(runtime)) {
        const std::optional<std::array<unsigned char, 32>> digest = Sha256Of(resolved);
        if (digest) {
            const std::string folder = std::string(runtime) + "/karvola";
            ::mkdir(folder.c_str(), 0700);
            return folder + "/vault-" + HexOf(digest->data(), 16) + ".lock";
        }
    }
    const std::string folder = FolderOfPath(resolved);
    return (folder.empty() ? std::string() : folder + "/") + "." + FileNameOf(resolved) + ".lock";
}

VaultFileLock::VaultFileLock(const std::string& vaultPath, std::chrono::milliseconds patience)
    : m_strLockPath(VaultLockPath(vaultPath))
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const int fd = ::open(m_strLockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
        if (fd < 0)
            return;  // no lock file can be made there: nobody can hold it, nobody is kept out
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The holder before us removes the file as it lets go: a lock on a file that is no
            // longer the one named is no lock, and is taken again on the new file.
            struct stat opened {};
            struct stat named {};
            if (::fstat(fd, &opened) == 0 && ::stat(m_strLockPath.c_str(), &named) == 0 &&
                opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
                m_nFd = fd;
                return;
            }
            ::close(fd);
            continue;
        }
        const int error = errno;
        ::close(fd);
        if ((error != EWOULDBLOCK && error != EINTR) || std::chrono::steady_clock::now() >= deadline) {
            m_bBusy = error == EWOULDBLOCK;
            return;
        }
        std::this_thread::sleep_for(kLockRetry);
    }
}

VaultFileLock::~VaultFileLock()
{
    if (m_nFd < 0)
        return;
    // Removed while still held, so that nothing is left behind and no later writer locks a
    // file that is gone; closing the only descriptor releases the lock.
    ::unlink(m_strLockPath.c_str());
    ::close(m_nFd);
}
