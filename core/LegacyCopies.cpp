/*
 * Finds and removes the weaker legacy files a vault strengthening leaves beside the vault.
 * EarlierLegacyCopies scans the kept copy's folder. It lists files with kept-copy names on sight,
 * and decrypts other regular files only to match them as backups of the same vault.
 * ReadsBackStrong lets a caller confirm that the format-2 vault reads before DeleteLegacyCopy
 * unlinks the kept copy and syncs its folder. Every decrypted text is wiped once it has been
 * looked at.
 */
#include "core/LegacyCopies.h"

#include "core/FilePaths.h"
#include "core/SecureWipe.h"
#include "core/VaultEdits.h"
#include "core/VaultFile.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Backups larger than this are not opened to see whether they hold the vault: a vault of tens
// of thousands of entries stays far below it.
constexpr std::uintmax_t kLargestBackupLookedInto = 256u * 1024u * 1024u;

// The vault file name a kept copy was named after: "vault.kvf" for "vault.kvf.legacy-2".
std::string VaultNameOfCopy(const std::string& keptCopy)
{
    // Cuts at the last ".legacy", so "a.legacy.kvf.legacy-3" gives "a.legacy.kvf"; a name without
    // it comes back whole.
    std::string name = FileNameOf(keptCopy);
    const std::size_t suffix = name.rfind(".legacy");
    return suffix == std::string::npos ? name : name.substr(0, suffix);
}

bool IsKeptCopyName(const std::string& name, const std::string& vaultName)
{
    const std::string prefix = vaultName + ".legacy";
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    // What follows ".legacy" must be empty or a dash and at least one digit: "vault.kvf.legacy-12"
    // qualifies, "vault.kvf.legacy-" and "vault.kvf.legacy.old" do not.
    const std::string rest = name.substr(prefix.size());
    return rest.empty() || (rest.size() > 1 && rest[0] == '-' &&
                            std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

// A legacy backup of vaultPath made under password.
bool IsLegacyBackupOf(const std::string& candidate, const std::string& vaultPath, const std::string& password)
{
    // Format-2 files and plainly foreign files are never decrypted; a backup counts only when its
    // recorded original path equals vaultPath exactly.
    if (IsFormat2Path(candidate) || IsPlainlyNoVaultFile(candidate))
        return false;
    std::string text = LoadDatabase(candidate, password);
    const bool backup = BackupOriginalPath(text) == vaultPath;
    SecureWipe(text);
    return backup;
}

}  // namespace

bool ReadsBackStrong(const std::string& path, const std::string& password, std::unique_ptr<VaultKey>& key)
{
    std::string text;
    const VaultRead read = ReadVaultFile(path, password, text, key);
    SecureWipe(text);
    // The read text is wiped unused; a vault that still opens, but as format 1, gives false.
    return read.IsRead() && read.format == VaultFormat::Format2;
}

std::vector<std::string> EarlierLegacyCopies(const std::string& vaultPath, const std::string& keptCopy,
                                             const std::string& password)
{
    std::vector<std::string> copies;
    const std::string folder = FolderOfPath(keptCopy);
    const std::string keptName = FileNameOf(keptCopy);
    const std::string vaultName = VaultNameOfCopy(keptCopy);
    const auto pathOf = [&folder](const std::string& name) {
        // Joins without doubling the root's slash: folder "/" and name "a" give "/a", and an empty
        // folder gives the bare name.
        return folder.empty() ? name : folder == "/" ? folder + name : folder + "/" + name;
    };
    std::error_code error;
    std::filesystem::directory_iterator entries(folder.empty() ? std::string(".") : folder, error);
    // An error opening or advancing the folder ends the scan; what was found until then is still
    // returned.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::directory_entry& entry = *entries;
        std::error_code fileError;
        if (!entry.is_regular_file(fileError) || fileError)
            continue;
        const std::string name = entry.path().filename().string();
        if (name == keptName || name == vaultName)
            continue;
        const std::string path = pathOf(name);
        if (IsKeptCopyName(name, vaultName)) {
            copies.push_back(path);
            continue;
        }
        const std::uintmax_t size = entry.file_size(fileError);
        // Kept-copy names were taken above without opening; any other file is decrypted only when
        // its size is known and within the limit.
        if (!fileError && size <= kLargestBackupLookedInto && IsLegacyBackupOf(path, vaultPath, password))
            copies.push_back(path);
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

FileStatus DeleteLegacyCopy(const std::string& keptCopy)
{
    if (::unlink(keptCopy.c_str()) != 0)
        return FileStatus::FromErrno(errno);
    const std::string folder = FolderOfPath(keptCopy);
    const int handle = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return FileStatus::Ok();
    // Without the folder's sync the deletion may not survive a crash; the copy would then only
    // come back, which loses nothing.
    ::fsync(handle);
    ::close(handle);
    return FileStatus::Ok();
}
