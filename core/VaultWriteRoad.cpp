#include "core/VaultWriteRoad.h"

#include "core/SecureWipe.h"
#include "core/VaultFile.h"
#include "core/VaultSession.h"

#include <utility>

VaultWriteResult WriteThroughRoad(VaultSession& session, VaultFileGuard& guard, const VaultTextChange& change,
                                  std::chrono::milliseconds patience, const HeldVaultChange& fromHeld,
                                  const std::function<bool()>& heldIsTheFile)
{
    VaultWriteResult result;
    // Held from the comparison to the rename: no writer that takes it comes between.
    const VaultFileLock lock(session.m_strVaultPath, patience);
    if (lock.Busy()) {
        result.outcome = VaultWriteOutcome::Busy;
        return result;
    }
    result.changedElsewhere = guard.RememberAndTellChange(session.m_strVaultPath);
    std::string current;
    std::optional<std::string> changed;
    if (fromHeld && heldIsTheFile && heldIsTheFile()) {
        // The file is byte for byte what the writer holds: reading it again would give the same.
        changed = fromHeld();
    } else if (!session.ReadOpenVault(current).IsRead()) {
        SecureWipe(current);
        result.outcome = VaultWriteOutcome::NoLongerOpens;
        return result;
    } else {
        changed = change(current, result.changedElsewhere);
        if (!changed && result.changedElsewhere)
            result.document = std::move(current);  // nothing to write, but the caller shows the file
    }
    SecureWipe(current);
    if (!changed)
        return result;
    result.file = session.WriteOpenVault(*changed);
    if (!result.file.IsOk()) {
        SecureWipe(*changed);
        result.outcome = VaultWriteOutcome::SaveFailed;
        return result;
    }
    guard.Remember(session.m_strVaultPath);
    result.document = std::move(*changed);
    result.outcome = VaultWriteOutcome::Saved;
    return result;
}
