#pragma once

#include "core/Clock.h"

#include <string>
#include <string_view>
#include <vector>

// Merging two versions of one vault (core, no I/O). Records are matched by id; records without
// an id (a text of the first revision) by category and description, ignoring case.
//  - A record only one side changed: that side's version.
//  - Both changed it: the newer change wins. The other version stays as a second entry in the
//    same category, its description followed by " (conflict copy from YYYY-MM-DD HH:MM UTC)"
//    (the time of the losing change). Merging the same two versions again finds that copy and
//    makes no second one.
//  - A deletion newer than the other side's last change removes the record; a change newer
//    than the deletion keeps it.
//  - A category renamed on one side: entries the other side filed under the old name move to
//    the new one.
//  - The newer vault password wins (passwordFromOther).
// Texts of the first revision are read as Windows-1252 and merged into a UTF-8 revision text.

enum class MergeChangeKind {
    Added,         // a record of the other side that this vault did not have
    Updated,       // the other side's newer version replaced this vault's
    Deleted,       // the other side deleted it after this vault's last change
    ConflictCopy,  // both changed it: the losing version kept as a copy (named by `description`)
};

struct MergeChange {
    MergeChangeKind kind;
    bool isCategory;
    std::string category;     // UTF-8
    std::string description;  // UTF-8; for a conflict copy, the copy's description
};

struct VaultMergeResult {
    // The merged text (UTF-8 revision); the caller wipes it.
    std::string text;
    std::vector<MergeChange> changes;
    // The other side's vault password is the newer one: the merged vault is to be written with it.
    bool passwordFromOther = false;
    // The merged vault differs from `ours` in anything a user would see or a later merge needs
    // (records, deletion records, the password); false: nothing is to be written.
    bool changed = false;
};

// Merges `theirs` into `ours`. `now` is the time given to records the merge itself changes.
VaultMergeResult MergeVaultTexts(std::string_view ours, std::string_view theirs, Clock::TimePoint now);

// One line per change, for karvola-cli and the window's list: "added: Web sites / Mail",
// "updated: ...", "deleted: ...", "conflict copy: ...", a category as "category Web sites".
std::string DescribeMergeChange(const MergeChange& change);
