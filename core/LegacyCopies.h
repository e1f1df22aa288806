#pragma once

#include "core/FileStatus.h"
#include "core/VaultKey.h"

#include <memory>
#include <string>
#include <vector>

// The legacy copies a vault's strengthening leaves behind. A legacy file is as weak as the vault
// was: whoever gets it can still guess the password at the old speed. These helpers let the
// programs say so, check that the strong vault reads before the copy goes, and name the older
// copies that lie beside it.

// Whether the vault at `path` now reads, with `password`, as a strong (format-2) vault. `key`
// serves as it does for ReadVaultFile.
bool ReadsBackStrong(const std::string& path, const std::string& password, std::unique_ptr<VaultKey>& key);

// The legacy files beside `keptCopy` (the copy the strengthening of `vaultPath` just kept) that
// hold the same vault as it was: copies kept by earlier strengthenings ("NAME.legacy",
// "NAME.legacy-N"), and legacy backups that open with `password` and name `vaultPath` as their
// original. Sorted by path; `keptCopy` is not among them. Nothing is written.
std::vector<std::string> EarlierLegacyCopies(const std::string& vaultPath, const std::string& keptCopy,
                                             const std::string& password);

// Deletes the kept legacy copy and makes the deletion durable.
FileStatus DeleteLegacyCopy(const std::string& keptCopy);
