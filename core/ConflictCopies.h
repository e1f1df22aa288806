#pragma once

#include "core/FileStatus.h"
#include "core/VaultMerge.h"
#include "core/VaultWriteRoad.h"

#include <string>
#include <string_view>
#include <vector>

class VaultSession;
class VaultFileGuard;

// The copies of a vault that sync tools leave beside it when two devices changed it while apart:
//   Syncthing            NAME.sync-conflict-YYYYMMDD-HHMMSS-XXXXXXX.EXT
//   Nextcloud, ownCloud  NAME (conflicted copy YYYY-MM-DD HHMMSS).EXT
//   Dropbox              NAME (HOST's conflicted copy YYYY-MM-DD).EXT
// (NAME.EXT is the vault's file name.) Only names in the vault's own folder are matched, only
// regular files are taken, and no symbolic link is followed.

enum class ConflictCopyTool { Syncthing, Nextcloud, Dropbox };

struct ConflictCopy {
    std::string path;  // the vault's folder + "/" + name
    std::string name;
    ConflictCopyTool tool;
};

// Whether `name` is a sync tool's conflict copy of the vault file named `vaultName`.
bool IsConflictCopyName(std::string_view name, std::string_view vaultName, ConflictCopyTool* tool = nullptr);
// The conflict copies of the vault at `vaultPath`, sorted by name.
std::vector<ConflictCopy> FindConflictCopies(const std::string& vaultPath);

enum class ConflictMergeOutcome {
    Merged,          // merged, written, read back and checked; the copy was removed
    NothingNew,      // the vault held everything the copy holds; the copy was removed
    NotOpened,       // the copy opens with neither the vault's key nor its password; kept
    CopyUnreadable,  // the copy could not be read (see `file`) or is no vault; kept
    WriteFailed,     // the road did not write (see `road`); the copy is kept
    CheckFailed,     // the merged vault did not read back as written; the copy is kept
};

struct ConflictMergeReport {
    ConflictMergeOutcome outcome = ConflictMergeOutcome::CopyUnreadable;
    std::vector<MergeChange> changes;
    VaultWriteResult road;  // WriteFailed: what the road said
    FileStatus file;
};

// Merges the conflict copy into the vault `session` has open, under the writers' lock through
// the write road: opens the copy with the session's key or password, merges it into the
// vault's current text, writes, reads the vault back and checks it holds what was written, and
// only then removes the copy. A copy whose newer password would change the vault's is kept
// (NotOpened cannot happen then: the copy opened with the vault's password).
ConflictMergeReport MergeConflictCopy(VaultSession& session, VaultFileGuard& guard, const ConflictCopy& copy);
