#pragma once

#include "core/FileStatus.h"
#include "core/VaultFileGuard.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class VaultSession;

// The one road every writer of an open vault takes: the window, karvola-cli, import and merge.
// Under the vault's lock it compares the file with what this writer last read or wrote, reads
// it as it is now, applies the change to that text, writes the result atomically and remembers
// the new state. No change made elsewhere is ever written over: the change always sees the
// file's current text. Nothing here shows or asks anything; the caller says what came of it.

enum class VaultWriteOutcome {
    Saved,          // the change was written; `document` is what was written
    Unchanged,      // the change gave nothing to write (it refused, or had nothing to do)
    Busy,           // another writer kept the lock for all of the patience; nothing was read
    NoLongerOpens,  // the file no longer opens with the session's password; nothing was written
    SaveFailed,     // the write failed (see `file`); the file is as it was
};

struct VaultWriteResult {
    VaultWriteOutcome outcome = VaultWriteOutcome::Unchanged;
    // The file was not what this writer last read or wrote.
    bool changedElsewhere = false;
    // Saved: the text written. Unchanged while changedElsewhere: the file's text as it is now,
    // for the caller to show. Otherwise empty. A vault text: the caller wipes it.
    std::string document;
    FileStatus file;  // SaveFailed: why

    bool IsSaved() const { return outcome == VaultWriteOutcome::Saved; }
};

// The change: what to write, made of the vault text as the file holds it now (which it may
// take over; it is wiped either way), or nothing to write nothing. changedElsewhere: the file
// is not what this writer last read or wrote.
using VaultTextChange = std::function<std::optional<std::string>(std::string& current, bool changedElsewhere)>;
// The same change made from what the writer already holds of the vault (its record list), used
// instead of reading the file while heldIsTheFile() says that what it holds is the file.
using HeldVaultChange = std::function<std::optional<std::string>()>;

// Writes a change to the vault `session` has open. `guard` knows what the session last read or
// wrote of the file and is brought up to date. heldIsTheFile is asked after the comparison.
VaultWriteResult WriteThroughRoad(VaultSession& session, VaultFileGuard& guard, const VaultTextChange& change,
                                  std::chrono::milliseconds patience = VaultFileLock::kPatience,
                                  const HeldVaultChange& fromHeld = {},
                                  const std::function<bool()>& heldIsTheFile = {});
