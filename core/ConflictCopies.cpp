/*
 * Finds the conflict copies that sync tools leave beside a vault and folds them back into it.
 * FindConflictCopies lists the vault's folder, keeps the names IsConflictCopyName accepts for that
 * vault and that lstat-style checks show to be regular files, and sorts them by name.
 * MergeConflictCopy then reads one copy's bytes without following links and opens them with the
 * session's key or password. It merges the copy into the current text inside the write road's
 * callback, checks the written vault by reading it back, and unlinks the copy only after Merged or
 * NothingNew. Every decrypted text is wiped once it has been used.
 */
#include "core/ConflictCopies.h"

#include "core/FilePaths.h"
#include "core/SecureWipe.h"
#include "core/VaultFile.h"
#include "core/VaultFileGuard.h"
#include "core/VaultSession.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool AllDigits(std::string_view text)
{
    // An empty run counts as no digits, so a zero-length field never passes.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "YYYY-MM-DD" (Dropbox) or "YYYY-MM-DD HHMMSS" (Nextcloud).
bool IsDashedDate(std::string_view text)
{
    // Checks the ten date characters only; the Nextcloud time part after the space is checked by
    // the caller.
    return text.size() == 10 && AllDigits(text.substr(0, 4)) && text[4] == '-' && AllDigits(text.substr(5, 2)) &&
           text[7] == '-' && AllDigits(text.substr(8, 2));
}

// The vault's name cut at its last dot: "My vault" and ".kvf" for "My vault.kvf".
void SplitName(std::string_view name, std::string_view& stem, std::string_view& extension)
{
    // Uses rfind, so "a.tar.kvf" gives the stem "a.tar". A name that begins with its only dot
    // (".kvf") or has no dot at all is all stem with an empty extension.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        stem = name;
        extension = {};
        return;
    }
    stem = name.substr(0, dot);
    extension = name.substr(dot);
}

// The folder of a path, as opendir takes it.
std::string FolderForListing(const std::string& path)
{
    const std::string folder = FolderOfPath(path);
    // FolderOfPath gives nothing for a bare file name, and opendir needs "." for the current
    // folder.
    return folder.empty() ? std::string(".") : folder;
}

// The bytes of the regular file `name` in `folder`, never through a symbolic link.
FileStatus ReadCopyBytes(const ConflictCopy& copy, std::string& bytes)
{
    // O_NOFOLLOW refuses a symbolic link in the final component. O_NONBLOCK keeps a FIFO with that
    // name from blocking the open; the fstat check below then rejects it.
    const int fd = ::open(copy.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return FileStatus::FromErrno(errno);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return {FileProblem::NotRegularFile, 0};
    }
    // Sized from fstat. A negative size counts as zero, and a file that shrinks while it is read
    // ends the loop early on a zero read.
    bytes.resize(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        // A read interrupted by a signal is retried. Any other error or end of file stops the loop
        // and keeps what was read.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Trims to the bytes actually read. A failed read therefore yields a short copy and Ok, and
    // the vault reader then meets the short bytes.
    bytes.resize(got);
    return FileStatus::Ok();
}

}  // namespace

bool IsConflictCopyName(std::string_view name, std::string_view vaultName, ConflictCopyTool* tool)
{
    std::string_view stem;
    std::string_view extension;
    SplitName(vaultName, stem, extension);
    // The candidate must be strictly longer than the vault name, start with its stem and end with
    // its extension. With an empty extension, the end test always passes.
    if (stem.empty() || name.size() <= vaultName.size() || name.substr(0, stem.size()) != stem ||
        name.substr(name.size() - extension.size()) != extension)
        return false;
    // The text between stem and extension, never empty here, because the name is longer than the
    // vault name.
    const std::string_view middle = name.substr(stem.size(), name.size() - stem.size() - extension.size());
    // ".sync-conflict-YYYYMMDD-HHMMSS-XXXXXXX"
    static constexpr std::string_view kSyncthing = ".sync-conflict-";
    if (middle.substr(0, kSyncthing.size()) == kSyncthing) {
        const std::string_view rest = middle.substr(kSyncthing.size());
        // The rest is exactly 23 characters: 8 digits, '-', 6 digits, '-', then 7 characters that
        // are capital letters or digits only.
        if (rest.size() == 8 + 1 + 6 + 1 + 7 && AllDigits(rest.substr(0, 8)) && rest[8] == '-' &&
            AllDigits(rest.substr(9, 6)) && rest[15] == '-' && std::all_of(rest.begin() + 16, rest.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            })) {
            if (tool)
                *tool = ConflictCopyTool::Syncthing;
            return true;
        }
        // Once the Syncthing prefix matches, a malformed rest is final; the other patterns are not
        // tried.
        return false;
    }
    // " (conflicted copy YYYY-MM-DD HHMMSS)"
    static constexpr std::string_view kNextcloud = " (conflicted copy ";
    if (middle.substr(0, kNextcloud.size()) == kNextcloud) {
        const std::string_view rest = middle.substr(kNextcloud.size());
        // The rest is 18 characters: a ten-character dashed date, a space, six digits, and the
        // closing ')'.
        if (rest.size() == 10 + 1 + 6 + 1 && IsDashedDate(rest.substr(0, 10)) && rest[10] == ' ' &&
            AllDigits(rest.substr(11, 6)) && rest.back() == ')') {
            if (tool)
                *tool = ConflictCopyTool::Nextcloud;
            return true;
        }
        return false;
    }
    // " (HOST's conflicted copy YYYY-MM-DD)"
    static constexpr std::string_view kDropbox = "'s conflicted copy ";
    if (middle.size() > 2 && middle.substr(0, 2) == " (" && middle.back() == ')') {
        // rfind takes the last occurrence, so a host name that itself contains "'s conflicted copy
        // " still leaves the date after the final one.
        const std::size_t at = middle.rfind(kDropbox);
        // at > 2 requires at least one host character between " (" and the phrase; at == 2 would
        // mean an empty host.
        if (at != std::string_view::npos && at > 2) {
            // The date runs from the end of the phrase up to, but not including, the closing ')'.
            const std::string_view date = middle.substr(at + kDropbox.size(), middle.size() - 1 - at - kDropbox.size());
            if (IsDashedDate(date)) {
                if (tool)
                    *tool = ConflictCopyTool::Dropbox;
                return true;
            }
        }
    }
    return false;
}

std::vector<ConflictCopy> FindConflictCopies(const std::string& vaultPath)
{
    // Empty on every failure, whether the path has no file name or the folder cannot be opened; no
    // error is reported.
    std::vector<ConflictCopy> copies;
    const std::string vaultName = FileNameOf(vaultPath);
    if (vaultName.empty())
        return copies;
    const std::string folder = FolderForListing(vaultPath);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return copies;
    const int dirFd = ::dirfd(dir);
    while (const dirent* item = ::readdir(dir)) {
        const std::string_view name = item->d_name;
        ConflictCopyTool tool{};
        // A directory entry should never hold '/'. Checking for it keeps a joined path inside the
        // vault's folder.
        if (name.find('/') != std::string_view::npos || !IsConflictCopyName(name, vaultName, &tool))
            continue;
        // Regular files only, never what a symbolic link names.
        struct stat status {};
        // AT_SYMLINK_NOFOLLOW stats the entry itself relative to the open directory, so a link to
        // a regular file is skipped.
        if (::fstatat(dirFd, item->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
            continue;
        // Uses FolderOfPath, not FolderForListing, so a bare vault path gives bare copy paths with
        // no "./" prefix.
        const std::string prefix = FolderOfPath(vaultPath);
        copies.push_back(
            ConflictCopy{(prefix.empty() ? std::string() : prefix + "/") + std::string(name), std::string(name), tool});
    }
    ::closedir(dir);
    // readdir order is unspecified; sorting by name gives callers a stable order.
    std::sort(copies.begin(), copies.end(),
              [](const ConflictCopy& a, const ConflictCopy& b) { return a.name < b.name; });
    return copies;
}

ConflictMergeReport MergeConflictCopy(VaultSession& session, VaultFileGuard& guard, const ConflictCopy& copy)
{
    ConflictMergeReport report;
    std::string bytes;
    report.file = ReadCopyBytes(copy, bytes);
    if (!report.file.IsOk())
        return report;
    // The vault's own key serves a copy that shares its salt; otherwise its password is tried.
    std::unique_ptr<VaultKey> key = session.m_pVaultKey ? session.m_pVaultKey->Clone() : nullptr;
    std::string copyText;
    const VaultRead read = ReadVaultBytes(std::move(bytes), session.m_strVaultPassword, copyText, key);
    if (!read.IsRead()) {
        // Only a wrong password means the copy would not open. Every other read failure counts as
        // unreadable.
        report.outcome = read.result == VaultReadResult::WrongPassword ? ConflictMergeOutcome::NotOpened
                                                                       : ConflictMergeOutcome::CopyUnreadable;
        return report;
    }

    bool nothingNew = false;
    // The merge runs on the vault's current text as the road supplies it, not on the session's
    // earlier view. Returning nullopt asks the road not to write, and nothingNew records that this
    // was the reason.
    report.road = WriteThroughRoad(session, guard, [&](std::string& current, bool) -> std::optional<std::string> {
        VaultMergeResult merged = MergeVaultTexts(current, copyText, Clock::Now());
        report.changes = merged.changes;
        if (!merged.changed) {
            SecureWipe(merged.text);
            nothingNew = true;
            return std::nullopt;
        }
        return std::move(merged.text);
    });
    // The copy's decrypted text is no longer needed once the road has returned.
    SecureWipe(copyText);

    // NothingNew needs both the road reporting Unchanged and the merge having found no change. It
    // falls through to the unlink, since the vault already holds the copy's content.
    if (report.road.outcome == VaultWriteOutcome::Unchanged && nothingNew) {
        SecureWipe(report.road.document);
        report.outcome = ConflictMergeOutcome::NothingNew;
    } else if (!report.road.IsSaved()) {
        report.outcome = ConflictMergeOutcome::WriteFailed;
        return report;
    } else {
        // The copy goes only once the vault reads back as what was written.
        std::string readBack;
        // The read-back must match the written document byte for byte. A failed read counts as a
        // mismatch.
        const bool same = session.ReadOpenVault(readBack).IsRead() && readBack == report.road.document;
        SecureWipe(readBack);
        SecureWipe(report.road.document);
        if (!same) {
            report.outcome = ConflictMergeOutcome::CheckFailed;
            return report;
        }
        report.outcome = ConflictMergeOutcome::Merged;
    }
    // An unlink failure is recorded in `file` only; `outcome` still says Merged or NothingNew.
    if (::unlink(copy.path.c_str()) != 0)
        report.file = FileStatus::FromErrno(errno);
    return report;
}
