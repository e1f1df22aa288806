#include "core/VaultFile.h"

#include "core/Rijndael.h"
#include "core/SecureWipe.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kKeyBytes = 32;
// Symbolic links followed before giving up, as the kernel does.
constexpr int kMaxLinkHops = 40;
// Longest part of the vault's name used in the name of the file written beside it.
constexpr std::size_t kMaxTempStem = 200;
constexpr mode_t kNewVaultMode = 0600;

// The vault key: the password's bytes, zero-padded or cut to 32 bytes. It is
// wiped when it goes out of scope.
class VaultKey {
public:
    explicit VaultKey(std::string_view password)
    {
        std::memset(m_byKey, 0, sizeof m_byKey);
        std::memcpy(m_byKey, password.data(), std::min(password.size(), kKeyBytes));
    }
    ~VaultKey() { SecureWipe(m_byKey, sizeof m_byKey); }
    VaultKey(const VaultKey&) = delete;
    VaultKey& operator=(const VaultKey&) = delete;

    const unsigned char* Data() const { return m_byKey; }

private:
    unsigned char m_byKey[kKeyBytes];
};

bool SetUpCipher(CRijndaelCipher& cipher, int direction, std::string_view password)
{
    const VaultKey key(password);
    return cipher.Setup(CRijndaelCipher::CBC, direction, key.Data(), CRijndaelCipher::Key32Bytes,
                        nullptr) == CRijndaelCipher::Success;
}

// Closes a descriptor on every way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_nFd(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_nFd; }
    bool IsOpen() const { return m_nFd >= 0; }
    // True when the descriptor closed cleanly (a failed close may mean lost writes).
    bool Close()
    {
        if (m_nFd < 0)
            return true;
        const int result = ::close(m_nFd);
        m_nFd = -1;
        return result == 0;
    }

private:
    int m_nFd;
};

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links from `path` to the file they finally name (which need not
// exist yet). Nothing when a link cannot be read or the links loop.
std::optional<std::string> ResolveLinks(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current;
        std::vector<char> target(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)) + 256);
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
            return std::nullopt;
        std::string link(target.data(), static_cast<std::size_t>(length));
        current = link.front() == '/' ? link : FolderOf(current) + "/" + link;
    }
    return std::nullopt;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t chunk = std::min<std::size_t>(bytes.size(), 1u << 30);
        const ssize_t written = ::write(fd, bytes.data(), chunk);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Reads exactly `size` bytes; false on an error or when the file ends early.
bool ReadAll(int fd, char* buffer, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, buffer, std::min<std::size_t>(size, 1u << 30));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        buffer += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Makes a completed rename durable. A file system that cannot sync folders is no
// failure; an I/O error is, since the new vault may not survive a crash.
bool SyncFolder(const std::string& folder)
{
    const FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.IsOpen())
        return true;
    return ::fsync(dir.Get()) == 0 || errno != EIO;
}

// A new file beside the vault that takes the new contents. Unless committed it is
// removed again, so a failed save leaves nothing behind.
class TempFileBeside {
public:
    explicit TempFileBeside(const std::string& target)
        : m_strPath(FolderOf(target) + "/." + NameOf(target).substr(0, kMaxTempStem) + ".XXXXXX"),
          m_file(::mkostemp(m_strPath.data(), O_CLOEXEC)), m_bPending(m_file.IsOpen())
    {
    }
    ~TempFileBeside()
    {
        m_file.Close();
        if (m_bPending)
            ::unlink(m_strPath.c_str());
    }
    TempFileBeside(const TempFileBeside&) = delete;
    TempFileBeside& operator=(const TempFileBeside&) = delete;

    bool IsOpen() const { return m_file.IsOpen(); }
    int Fd() const { return m_file.Get(); }
    bool Close() { return m_file.Close(); }
    // Renames the finished file over `target`.
    bool CommitAs(const std::string& target)
    {
        if (::rename(m_strPath.c_str(), target.c_str()) != 0)
            return false;
        m_bPending = false;
        return true;
    }

private:
    std::string m_strPath;
    FileDescriptor m_file;
    bool m_bPending;  // created and not yet renamed over the vault
};

// Replaces the file at `path` (or the file its links lead to) with `bytes` so that it
// holds either its old or its new contents at every moment.
bool ReplaceFile(const std::string& path, std::string_view bytes)
{
    if (path.empty())
        return false;
    const std::optional<std::string> target = ResolveLinks(path);
    if (!target || NameOf(*target).empty())
        return false;

    struct stat old {};
    const bool replacing = ::stat(target->c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        return false;

    TempFileBeside temp(*target);
    if (!temp.IsOpen())
        return false;
    if (!WriteAll(temp.Fd(), bytes))
        return false;
    if (replacing) {
        // Keep the owner where we may (a privileged process replacing someone else's
        // vault); where we may not, the file stays ours. The mode is set after the
        // owner because a change of owner clears set-id bits.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            const int ignored = ::fchown(temp.Fd(), old.st_uid, old.st_gid);
            (void)ignored;
        }
        if (::fchmod(temp.Fd(), old.st_mode & 07777) != 0)
            return false;
    } else if (::fchmod(temp.Fd(), kNewVaultMode) != 0) {
        return false;
    }
    // Contents and mode reach the disk before the name does.
    if (::fsync(temp.Fd()) != 0)
        return false;
    if (!temp.Close() || !temp.CommitAs(*target))
        return false;
    return SyncFolder(FolderOf(*target));
}

}  // namespace

std::optional<std::string> EncryptVault(std::string_view text, std::string_view password)
{
    try {
        // The cipher counts bytes in int, padding included.
        if (text.size() > static_cast<std::size_t>(INT_MAX - 16))
            return std::nullopt;
        const int length = static_cast<int>(text.size());
        std::string cipherText(16 * (text.size() / 16 + 1), '\0');

        CRijndaelCipher cipher;
        if (!SetUpCipher(cipher, CRijndaelCipher::Encrypt, password))
            return std::nullopt;
        const int written =
            cipher.EncryptPadded(reinterpret_cast<const unsigned char*>(text.data()), length,
                                 reinterpret_cast<unsigned char*>(cipherText.data()));
        if (written < 0)
            return std::nullopt;
        cipherText.resize(static_cast<std::size_t>(written));
        return cipherText;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

namespace {

// Decrypts the vault bytes where they lie and keeps the text: one buffer for a vault of
// any size, so no plaintext copy is left behind and no large buffer is made twice.
std::string DecryptVaultInPlace(std::string bytes, std::string_view password)
{
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX))
        return {};
    CRijndaelCipher cipher;
    if (!SetUpCipher(cipher, CRijndaelCipher::Decrypt, password))
        return {};
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    const int result = cipher.DecryptPadded(data, length, data);
    // A padding that does not check out means a wrong password or a damaged file: no text
    // at all. The blocks before the last may already read as the front of a vault, and a
    // vault cut short must never be taken for the whole (the next save would lose the rest).
    const std::size_t decrypted = result >= 0 ? static_cast<std::size_t>(result) : 0;
    // The text ends at its first zero byte; what follows it is wiped before it goes.
    const void* zero = std::memchr(bytes.data(), '\0', decrypted);
    const std::size_t text = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes.data()) : decrypted;
    SecureWipe(bytes.data() + text, bytes.size() - text);
    bytes.resize(text);
    return bytes;
}

}  // namespace

std::string DecryptVault(std::string_view cipherText, std::string_view password)
{
    try {
        return DecryptVaultInPlace(std::string(cipherText), password);
    } catch (const std::exception&) {
        return {};
    }
}

bool SaveDatabase(const std::string& path, const std::string& password, const std::string& text)
{
    try {
        const std::optional<std::string> cipherText = EncryptVault(text, password);
        return cipherText && ReplaceFile(path, *cipherText);
    } catch (const std::exception&) {
        return false;
    }
}

std::string LoadDatabase(const std::string& path, const std::string& password)
{
    try {
        // Non-blocking so that a FIFO at the path cannot hang the open; regular files
        // are not affected by the flag.
        const FileDescriptor file(
            ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (!file.IsOpen())
            return {};
        struct stat status {};
        if (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
            return {};
        if (status.st_size <= 0 || status.st_size > INT_MAX)
            return {};

        std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
        if (!ReadAll(file.Get(), bytes.data(), bytes.size()))
            return {};
        return DecryptVaultInPlace(std::move(bytes), password);
    } catch (const std::exception&) {
        return {};
    }
}

bool FileExists(const std::string& path)
{
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

bool FolderExists(const std::string& path)
{
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool CreateFolderPath(const std::string& path)
{
    try {
        if (path.empty())
            return false;
        // Every prefix that ends before a "/" and has a name of its own, then the
        // path itself; the root and empty parts ("a//b", a trailing "/") are skipped.
        for (std::size_t slash = path.find('/'); ; slash = path.find('/', slash + 1)) {
            const std::string prefix = path.substr(0, slash);
            const bool emptyPart = prefix.empty() || prefix.back() == '/';
            if (!emptyPart && !FolderExists(prefix)) {
                // A prefix that exists as anything but a folder makes mkdir fail.
                if (::mkdir(prefix.c_str(), 0777) != 0 && !(errno == EEXIST && FolderExists(prefix)))
                    return false;
            }
            if (slash == std::string::npos)
                break;
        }
        return FolderExists(path);
    } catch (const std::exception&) {
        return false;
    }
}

bool MakeFolderOfPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    return !folder.empty() && (FolderExists(folder) || CreateFolderPath(folder));
}
