#include "core/VaultFile.h"

#include "core/FilePaths.h"
#include "core/Rijndael.h"
#include "core/SecureWipe.h"
#include "core/VaultFormat2.h"
#include "core/VaultPassword.h"
#include "core/VaultText.h"
#include "core/VaultTextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kKeyBytes = 32;
// Symbolic links followed before giving up, as the kernel does.
constexpr int kMaxLinkHops = 40;
// Longest part of the vault's name used in the name of the file written beside it.
constexpr std::size_t kMaxTempStem = 200;
constexpr mode_t kNewVaultMode = 0600;
// Letters and digits mkostemp puts at the end of the name.
constexpr std::size_t kTempSuffixLength = 6;
// Files made and lost to another process's sweep before a save gives up.
constexpr int kTempAttempts = 100;

// The legacy vault key: the password's bytes, zero-padded or cut to 32 bytes. It is
// wiped when it goes out of scope.
class LegacyKey {
public:
    explicit LegacyKey(std::string_view password)
    {
        // The password's Windows-1252 bytes (core/VaultPassword.h).
        std::string bytes = PasswordBytesFor(password, VaultTextEncoding::Cp1252);
        std::memset(m_byKey, 0, sizeof m_byKey);
        std::memcpy(m_byKey, bytes.data(), std::min(bytes.size(), kKeyBytes));
        SecureWipe(bytes);
    }
    ~LegacyKey() { SecureWipe(m_byKey, sizeof m_byKey); }
    LegacyKey(const LegacyKey&) = delete;
    LegacyKey& operator=(const LegacyKey&) = delete;

    const unsigned char* Data() const { return m_byKey; }

private:
    unsigned char m_byKey[kKeyBytes];
};

bool SetUpCipher(CRijndaelCipher& cipher, int direction, std::string_view password)
{
    const LegacyKey key(password);
    return cipher.Setup(CRijndaelCipher::CBC, direction, key.Data(), CRijndaelCipher::Key32Bytes, nullptr) ==
           CRijndaelCipher::Success;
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
    // Closes what is open and takes `fd`.
    void Reset(int fd)
    {
        Close();
        m_nFd = fd;
    }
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

// The folder a file lies in, as a path that opens it ("." for a bare name).
std::string FolderOf(const std::string& path)
{
    std::string folder = FolderOfPath(path);
    return folder.empty() ? std::string(".") : folder;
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
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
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
        if (got <= 0) {
            if (got == 0)
                errno = EIO;  // the file ended before its size
            return false;
        }
        buffer += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Makes a completed rename durable. A file system that cannot sync folders is no
// failure; an I/O error is, since the new vault may not survive a crash.
FileStatus SyncFolder(const std::string& folder)
{
    const FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.IsOpen())
        return FileStatus::Ok();
    if (::fsync(dir.Get()) == 0 || errno != EIO)
        return FileStatus::Ok();
    return FileStatus::FromErrno(EIO);
}

// The name of the files a save writes beside the vault `target` before renaming one over it:
// "." + the vault's name (its first 200 bytes) + "." + six letters or digits.
std::string TempNameStem(const std::string& target)
{
    return "." + FileNameOf(target).substr(0, kMaxTempStem) + ".";
}

bool IsTempNameOf(std::string_view name, std::string_view stem)
{
    if (name.size() != stem.size() + kTempSuffixLength || name.substr(0, stem.size()) != stem)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size()), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Removes the files an interrupted save of `target` left beside it: files of our name pattern
// in the vault's folder that are ours and that no running save holds. A save locks its file
// for as long as it writes, so a file that cannot be locked is still being written.
void SweepTempFiles(const std::string& target)
{
    const std::string stem = TempNameStem(target);
    DIR* dir = ::opendir(FolderOf(target).c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* item = ::readdir(dir)) {
        const std::string_view name = item->d_name;
        if (!IsTempNameOf(name, stem))
            continue;
        const FileDescriptor file(
            ::openat(dirFd, item->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        struct stat opened {};
        if (!file.IsOpen() || ::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            opened.st_uid != ::geteuid())
            continue;
        if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Only the file that was locked goes, never one that took its name meanwhile.
        struct stat named {};
        if (::fstatat(dirFd, item->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino)
            ::unlinkat(dirFd, item->d_name, 0);
    }
    ::closedir(dir);
}

// A new file beside the vault that takes the new contents, locked against the sweep of other
// saves from its creation until it is renamed over the vault. Unless committed it is removed
// again, so a failed save leaves nothing behind.
class TempFileBeside {
public:
    explicit TempFileBeside(const std::string& target)
    {
        for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
            m_strPath = FolderOf(target) + "/" + TempNameStem(target) + "XXXXXX";
            m_file.Reset(::mkostemp(m_strPath.data(), O_CLOEXEC));
            if (!m_file.IsOpen()) {
                m_error = errno;
                return;
            }
            // A sweep in another process may have taken the file between its creation and
            // the lock; then it is gone and a new one is made.
            struct stat status {};
            if (::flock(m_file.Get(), LOCK_EX) == 0 && ::fstat(m_file.Get(), &status) == 0 && status.st_nlink > 0) {
                m_bPending = true;
                return;
            }
            m_file.Close();
        }
        m_error = EAGAIN;
    }
    ~TempFileBeside()
    {
        if (m_bPending)
            ::unlink(m_strPath.c_str());
    }
    TempFileBeside(const TempFileBeside&) = delete;
    TempFileBeside& operator=(const TempFileBeside&) = delete;

    bool IsOpen() const { return m_file.IsOpen(); }
    int Fd() const { return m_file.Get(); }
    // Why the file could not be made.
    int Error() const { return m_error; }
    // Closes the file and renames it over `target`. The lock stays, on a second descriptor,
    // until the rename is done: closing the only one would let a sweep take the file.
    FileStatus CommitAs(const std::string& target)
    {
        const FileDescriptor lock(::fcntl(m_file.Get(), F_DUPFD_CLOEXEC, 0));
        if (!lock.IsOpen())
            return FileStatus::FromErrno(errno);
        if (!m_file.Close())
            return FileStatus::FromErrno(errno);
        if (::rename(m_strPath.c_str(), target.c_str()) != 0)
            return FileStatus::FromErrno(errno);
        m_bPending = false;
        return FileStatus::Ok();
    }

private:
    std::string m_strPath;
    FileDescriptor m_file{-1};
    bool m_bPending = false;  // created and not yet renamed over the vault
    int m_error = 0;
};

// Replaces the file at `path` (or the file its links lead to) with `bytes` so that it
// holds either its old or its new contents at every moment.
FileStatus ReplaceFile(const std::string& path, std::string_view bytes)
{
    if (path.empty())
        return FileStatus::FromErrno(ENOENT);
    const std::optional<std::string> target = ResolveLinks(path);
    if (!target)
        return FileStatus::FromErrno(ELOOP);
    if (FileNameOf(*target).empty())
        return {FileProblem::IsFolder, EISDIR};

    struct stat old {};
    const bool replacing = ::stat(target->c_str(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode))
        return {FileProblem::IsFolder, EISDIR};
    if (replacing && !S_ISREG(old.st_mode))
        return {FileProblem::NotRegularFile, 0};

    SweepTempFiles(*target);
    TempFileBeside temp(*target);
    if (!temp.IsOpen())
        return FileStatus::FromErrno(temp.Error());
    if (!WriteAll(temp.Fd(), bytes))
        return FileStatus::FromErrno(errno);
    if (replacing) {
        // Keep the owner where we may (a privileged process replacing someone else's
        // vault); where we may not, the file stays ours. The mode is set after the
        // owner because a change of owner clears set-id bits.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            const int ignored = ::fchown(temp.Fd(), old.st_uid, old.st_gid);
            (void)ignored;
        }
        if (::fchmod(temp.Fd(), old.st_mode & 07777) != 0)
            return FileStatus::FromErrno(errno);
    } else if (::fchmod(temp.Fd(), kNewVaultMode) != 0) {
        return FileStatus::FromErrno(errno);
    }
    // Contents and mode reach the disk before the name does.
    if (::fsync(temp.Fd()) != 0)
        return FileStatus::FromErrno(errno);
    if (const FileStatus committed = temp.CommitAs(*target); !committed.IsOk())
        return committed;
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
        const int written = cipher.EncryptPadded(reinterpret_cast<const unsigned char*>(text.data()), length,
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
// `endedEarly`, when given, tells whether the text held a zero byte before its end.
std::string DecryptVaultInPlace(std::string bytes, std::string_view password, bool* endedEarly = nullptr)
{
    if (endedEarly)
        *endedEarly = false;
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
    if (endedEarly)
        *endedEarly = zero != nullptr;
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

FileStatus SaveVaultFile(const std::string& path, const std::string& password, const std::string& text)
{
    try {
        const std::optional<std::string> cipherText = EncryptVault(text, password);
        if (!cipherText)
            return {FileProblem::TooLarge, 0};
        return ReplaceFile(path, *cipherText);
    } catch (const std::exception&) {
        return FileStatus::FromErrno(ENOMEM);
    }
}

bool SaveDatabase(const std::string& path, const std::string& password, const std::string& text)
{
    return SaveVaultFile(path, password, text).IsOk();
}

namespace {

// Opens the file at `path` for reading as a vault; `size` is its length.
FileStatus OpenVaultFile(const std::string& path, FileDescriptor& file, std::size_t& size)
{
    if (path.empty())
        return FileStatus::FromErrno(ENOENT);
    // Non-blocking so that a FIFO at the path cannot hang the open; regular files
    // are not affected by the flag.
    file.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.IsOpen())
        return FileStatus::FromErrno(errno);
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0)
        return FileStatus::FromErrno(errno);
    if (S_ISDIR(status.st_mode))
        return {FileProblem::IsFolder, EISDIR};
    if (!S_ISREG(status.st_mode))
        return {FileProblem::NotRegularFile, 0};
    // The cipher counts bytes in int.
    if (status.st_size > INT_MAX)
        return {FileProblem::TooLarge, EFBIG};
    size = static_cast<std::size_t>(std::max<off_t>(status.st_size, 0));
    return FileStatus::Ok();
}

}  // namespace

FileStatus CheckVaultFile(const std::string& path)
{
    FileDescriptor file(-1);
    std::size_t size = 0;
    return OpenVaultFile(path, file, size);
}

namespace {

// The bytes of the vault file at `path`. Whatever an interrupted save left beside the vault goes.
FileStatus ReadVaultFileBytes(const std::string& path, std::string& bytes)
{
    bytes.clear();
    try {
        FileDescriptor file(-1);
        std::size_t size = 0;
        if (const FileStatus opened = OpenVaultFile(path, file, size); !opened.IsOk())
            return opened;
        if (const std::optional<std::string> target = ResolveLinks(path))
            SweepTempFiles(*target);
        if (size == 0)
            return FileStatus::Ok();
        // A command changes the text it reads by about an entry: room to do that in place,
        // without a second copy of the vault.
        constexpr std::size_t kRoomForAChange = 64 * 1024;
        bytes.reserve(size + kRoomForAChange);
        bytes.resize(size);
        if (!ReadAll(file.Get(), bytes.data(), bytes.size()))
            return FileStatus::FromErrno(errno);
        return FileStatus::Ok();
    } catch (const std::exception&) {
        return FileStatus::FromErrno(ENOMEM);
    }
}

// Decrypts a format-2 file in its buffer with `key`, or with a key derived for its header
// when `key` does not fit it.
VaultReadResult DecryptFormat2(std::string& bytes, std::string_view password, std::unique_ptr<VaultKey>& key,
                               const VaultKeyDeriver& derive)
{
    const std::optional<Format2Header> header = ReadFormat2Header(bytes);
    if (!header) {
        bytes.clear();
        return VaultReadResult::BadHeader;
    }
    if (const VaultReadResult got = KeyForHeader(*header, password, key, derive, bytes); got != VaultReadResult::Read) {
        bytes.clear();
        return got;
    }
    return OpenFormat2(bytes, *key) ? VaultReadResult::Read : VaultReadResult::WrongPassword;
}

}  // namespace

bool NeedsWholeFileForKey(const Format2Header& header, std::string_view password, const std::unique_ptr<VaultKey>& key)
{
    if (key && key->Fits(header.salt, header.figures))
        return false;
    std::vector<std::string> candidates = Format2PasswordCandidates(password);
    const bool two = candidates.size() > 1;
    for (std::string& candidate : candidates)
        SecureWipe(candidate);
    return two;
}

VaultReadResult KeyForHeader(const Format2Header& header, std::string_view password, std::unique_ptr<VaultKey>& key,
                             const VaultKeyDeriver& derive, std::string_view fileBytes)
{
    if (key && key->Fits(header.salt, header.figures))
        return VaultReadResult::Read;
    // The password's NFC UTF-8 bytes, then its Windows-1252 bytes (core/VaultPassword.h): where
    // they differ, the file's tag tells which of them its key was made from.
    std::vector<std::string> candidates = Format2PasswordCandidates(password);
    VaultReadResult result = VaultReadResult::WrongPassword;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        bool declined = false;
        std::unique_ptr<VaultKey> derived = derive ? derive(candidates[i], header.salt, header.figures, declined)
                                                   : VaultKey::Derive(candidates[i], header.salt, header.figures);
        if (!derived) {
            result = declined ? VaultReadResult::KeyDeclined : VaultReadResult::NoMemory;
            break;
        }
        // The only candidate, or the first where nothing can be checked, needs no check here: the
        // reader's decryption checks the tag.
        if (candidates.size() == 1 || fileBytes.empty() || Format2TagVerifies(fileBytes, *derived)) {
            derived->SetFromCp1252Password(i > 0);
            key = std::move(derived);
            result = VaultReadResult::Read;
            break;
        }
    }
    for (std::string& candidate : candidates)
        SecureWipe(candidate);
    return result;
}

FileStatus LoadVaultFile(const std::string& path, const std::string& password, std::string& text)
{
    text.clear();
    try {
        std::string bytes;
        if (const FileStatus read = ReadVaultFileBytes(path, bytes); !read.IsOk())
            return read;
        if (bytes.empty())
            return FileStatus::Ok();
        if (IsFormat2File(bytes)) {
            std::unique_ptr<VaultKey> key;
            if (DecryptFormat2(bytes, password, key, {}) == VaultReadResult::Read)
                text = std::move(bytes);
            return FileStatus::Ok();
        }
        text = DecryptVaultInPlace(std::move(bytes), password);
        return FileStatus::Ok();
    } catch (const std::exception&) {
        return FileStatus::FromErrno(ENOMEM);
    }
}

FileStatus ReadVaultFileWith(const std::string& path, const std::function<FileStatus(int fd, std::size_t size)>& read)
{
    try {
        FileDescriptor file(-1);
        std::size_t size = 0;
        if (const FileStatus opened = OpenVaultFile(path, file, size); !opened.IsOk())
            return opened;
        if (const std::optional<std::string> target = ResolveLinks(path))
            SweepTempFiles(*target);
        return read(file.Get(), size);
    } catch (const std::exception&) {
        return FileStatus::FromErrno(ENOMEM);
    }
}

VaultRead ReadVaultBytes(std::string bytes, std::string_view password, std::string& text,
                         std::unique_ptr<VaultKey>& key, const VaultKeyDeriver& derive)
{
    text.clear();
    VaultRead read;
    try {
        if (IsFormat2File(bytes)) {
            read.format = VaultFormat::Format2;
            read.result = DecryptFormat2(bytes, password, key, derive);
            if (read.result != VaultReadResult::Read)
                return read;
            // Authenticated, so written with this key: a text that is no vault was never ours.
            if (!IsVaultText(bytes)) {
                SecureWipe(bytes);
                read.result = VaultReadResult::Damaged;
                return read;
            }
            text = std::move(bytes);
            return read;
        }
        bool endedEarly = false;
        std::string decrypted = DecryptVaultInPlace(std::move(bytes), password, &endedEarly);
        if (!IsVaultText(decrypted)) {
            SecureWipe(decrypted);
            read.result = VaultReadResult::WrongPassword;
            return read;
        }
        // The program never writes a zero byte into a vault text: a text that ends at one
        // before its end was cut or altered, and saving it would make the loss permanent.
        if (endedEarly) {
            SecureWipe(decrypted);
            read.result = VaultReadResult::Damaged;
            return read;
        }
        text = std::move(decrypted);
        return read;
    } catch (const std::exception&) {
        read.result = VaultReadResult::NoMemory;
        return read;
    }
}

VaultRead ReadVaultFile(const std::string& path, const std::string& password, std::string& text,
                        std::unique_ptr<VaultKey>& key, const VaultKeyDeriver& derive)
{
    text.clear();
    std::string bytes;
    if (const FileStatus status = ReadVaultFileBytes(path, bytes); !status.IsOk()) {
        VaultRead read;
        read.result = VaultReadResult::FileError;
        read.file = status;
        return read;
    }
    return ReadVaultBytes(std::move(bytes), password, text, key, derive);
}

namespace {

// Up to `size` of the first bytes of the file at `path`; what it holds when it is shorter,
// nothing when it cannot be opened.
std::string FirstBytesOf(const std::string& path, std::size_t size, std::size_t* fileSize = nullptr)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.IsOpen())
        return {};
    struct stat status {};
    if (fileSize)
        *fileSize =
            ::fstat(file.Get(), &status) == 0 ? static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)) : 0;
    std::string head(size, '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::read(file.Get(), head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    head.resize(got);
    return head;
}

}  // namespace

bool IsFormat2Path(const std::string& path)
{
    return IsFormat2File(FirstBytesOf(path, kFormat2Magic.size()));
}

std::optional<KdfFigures> VaultFileKdfFigures(const std::string& path)
{
    std::size_t size = 0;
    const std::string head = FirstBytesOf(path, kFormat2HeaderBytes, &size);
    const std::optional<Format2Header> header = ReadFormat2Header(head, size);
    if (!header)
        return std::nullopt;
    return header->figures;
}

bool IsPlainlyNoVaultFile(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    return !IsFormat2Path(path) && (size == 0 || size % CRijndaelCipher::kBlockSize != 0);
}

std::unique_ptr<VaultKey> NewVaultKey(std::string_view password, KdfFigures figures)
{
    // New keys take the password's NFC UTF-8 bytes, which readers try first.
    std::string bytes = PasswordBytesFor(password, VaultTextEncoding::Utf8);
    std::unique_ptr<VaultKey> key = VaultKey::Derive(bytes, NewVaultSalt(), figures);
    SecureWipe(bytes);
    return key;
}

FileStatus WriteVaultFile(const std::string& path, const std::string& password, const std::string& text,
                          VaultFormat format, std::unique_ptr<VaultKey>& key)
{
    if (format == VaultFormat::Legacy)
        return SaveVaultFile(path, password, text);
    try {
        // A key from a password's Windows-1252 bytes serves texts of the first revision only.
        if (key && key->FromCp1252Password() && VaultTextEncodingOf(text) == VaultTextEncoding::Utf8)
            key = NewVaultKey(password, key->Figures());
        if (!key) {
            key = NewVaultKey(password);
            if (!key)
                return FileStatus::FromErrno(ENOMEM);
        }
        const std::optional<std::string> file = SealFormat2(text, *key);
        if (!file)
            return FileStatus::FromErrno(ENOMEM);
        return ReplaceFile(path, *file);
    } catch (const std::exception&) {
        return FileStatus::FromErrno(ENOMEM);
    }
}

namespace {

// How many "NAME.legacy-N" names an upgrade tries before it gives up.
constexpr int kLegacyCopyNames = 100;

// Writes `bytes` to a new file at a free name beside `target`, readable by its owner only, and
// makes it durable; `written` names it.
FileStatus WriteLegacyCopy(const std::string& target, std::string_view bytes, std::string& written)
{
    for (int n = 1; n <= kLegacyCopyNames; ++n) {
        const std::string name = target + (n == 1 ? ".legacy" : ".legacy-" + std::to_string(n));
        FileDescriptor file(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kNewVaultMode));
        if (!file.IsOpen() && errno == EEXIST)
            continue;
        if (!file.IsOpen())
            return FileStatus::FromErrno(errno);
        if (!WriteAll(file.Get(), bytes) || ::fsync(file.Get()) != 0 || !file.Close()) {
            const int error = errno;
            ::unlink(name.c_str());
            return FileStatus::FromErrno(error);
        }
        written = name;
        return SyncFolder(FolderOf(name));
    }
    return FileStatus::FromErrno(EEXIST);
}

}  // namespace

VaultUpgrade UpgradeVaultFile(const std::string& path, const std::string& password, std::unique_ptr<VaultKey>& key)
{
    VaultUpgrade upgrade;
    try {
        std::string bytes;
        if (const FileStatus status = ReadVaultFileBytes(path, bytes); !status.IsOk()) {
            upgrade.read.result = VaultReadResult::FileError;
            upgrade.read.file = status;
            return upgrade;
        }
        if (IsFormat2File(bytes)) {
            upgrade.read.format = VaultFormat::Format2;
            upgrade.outcome = UpgradeOutcome::AlreadyStrong;
            return upgrade;
        }
        // The copy is made of the very bytes that were read and checked.
        const std::string legacyBytes = bytes;
        std::string text;
        std::unique_ptr<VaultKey> unused;
        upgrade.read = ReadVaultBytes(std::move(bytes), password, text, unused);
        if (!upgrade.read.IsRead())
            return upgrade;
        const std::optional<std::string> target = ResolveLinks(path);
        if (!target) {
            SecureWipe(text);
            upgrade.outcome = UpgradeOutcome::BackupFailed;
            upgrade.file = FileStatus::FromErrno(ELOOP);
            return upgrade;
        }
        upgrade.file = WriteLegacyCopy(*target, legacyBytes, upgrade.backupPath);
        if (!upgrade.file.IsOk()) {
            SecureWipe(text);
            upgrade.outcome = UpgradeOutcome::BackupFailed;
            return upgrade;
        }
        // A strengthened vault holds the UTF-8 revision of its text.
        std::string converted = ConvertVaultTextToUtf8Revision(text);
        SecureWipe(text);
        std::unique_ptr<VaultKey> fresh;
        upgrade.file = WriteVaultFile(path, password, converted, VaultFormat::Format2, fresh);
        SecureWipe(converted);
        if (!upgrade.file.IsOk()) {
            upgrade.outcome = UpgradeOutcome::WriteFailed;
            return upgrade;
        }
        key = std::move(fresh);
        upgrade.outcome = UpgradeOutcome::Upgraded;
        return upgrade;
    } catch (const std::exception&) {
        upgrade.read.result = VaultReadResult::NoMemory;
        return upgrade;
    }
}

std::string LoadDatabase(const std::string& path, const std::string& password)
{
    std::string text;
    if (!LoadVaultFile(path, password, text).IsOk())
        SecureWipe(text);
    return text;
}
