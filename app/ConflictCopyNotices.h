#pragma once

#include "core/ConflictCopies.h"

#include <QString>

#include <vector>

// What the window says of the copies of the open vault that sync tools leave beside it.

// A copy merged into the vault: which entries and categories came in, and that the copy went.
QString ConflictCopyMergedMessage(const ConflictCopy& copy, const std::vector<MergeChange>& changes);
// Merging needs a vault in the strong format: its records carry the ids a merge matches by.
QString LegacyVaultMergeMessage();
// A copy of a legacy vault, kept: where it is and what to do.
QString ConflictCopyOfLegacyVaultMessage(const ConflictCopy& copy);
// A copy that was kept: where it is, why, and how to merge it.
QString ConflictCopyKeptMessage(const ConflictCopy& copy, ConflictMergeOutcome outcome);
