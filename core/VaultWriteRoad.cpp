#include "core/VaultWriteRoad.h"

#include "core/Clock.h"
#include "core/SecureWipe.h"
#include "core/VaultFile.h"
#include "core/VaultRevision.h"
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
    // Format 2 stamps every save with ids, times and deletion records against the file's text
    // (core/VaultRevision.h), so it reads the file even when the writer holds it.
    const bool stamped = session.m_vaultFormat == VaultFormat::Format2;
    std::string before;
    if (!stamped && fromHeld && heldIsTheFile && heldIsTheFile()) {
        // The file is byte for byte what the writer holds: reading it again would give the same.
        changed = fromHeld();
    } else if (!session.ReadOpenVault(current).IsRead()) {
        SecureWipe(current);
        result.outcome = VaultWriteOutcome::NoLongerOpens;
        return result;
    } else {
        if (session.m_vaultFormat == VaultFormat::Format2)
            before = current;
        changed = change(current, result.changedElsewhere);
        if (changed && session.m_vaultFormat == VaultFormat::Format2) {
            std::string revised = StampRevision(before, *changed, Clock::Now());
            SecureWipe(*changed);
            *changed = std::move(revised);
        }
        if (!changed && result.changedElsewhere)
            result.document = std::move(current);  // nothing to write, but the caller shows the file
    }
    SecureWipe(current);
    SecureWipe(before);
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
