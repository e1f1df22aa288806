/*
 * Builds the user-facing texts shown when a sync tool leaves a conflicting copy of the vault
 * beside it, and the text explaining that only strong-format vaults merge. Paths and names pass
 * through FromFileSystem, and each function returns a complete QString for a message box.
 */
#include "app/ConflictCopyNotices.h"

#include "ui/UiText.h"

QString ConflictCopyMergedMessage(const ConflictCopy& copy, const std::vector<MergeChange>& changes)
{
    QString text = QStringLiteral(
                       "Karvola merged a copy of this vault that a sync tool left beside it, %1, "
                       "and removed the copy.")
                       .arg(FromFileSystem(copy.name));
    // With no changes, a short closing line replaces the list.
    if (changes.empty())
        return text + QStringLiteral("\nIt held nothing new.");
    text += QStringLiteral("\nWhat came in:");
    // Each change takes its own indented line, in the order given.
    for (const MergeChange& change : changes)
        text += QStringLiteral("\n    ") + QString::fromStdString(DescribeMergeChange(change));
    return text;
}

QString ConflictCopyKeptMessage(const ConflictCopy& copy, ConflictMergeOutcome outcome)
{
    const QString path = FromFileSystem(copy.path);
    switch (outcome) {
    case ConflictMergeOutcome::NotOpened:
        return QStringLiteral(
                   "A sync tool left a copy of this vault beside it that does not open with this vault's "
                   "password:\n%1\nIt was kept. To merge it, choose File > Merge Database... and give "
                   "the copy's password.")
            .arg(path);
    case ConflictMergeOutcome::CopyUnreadable:
        return QStringLiteral(
                   "A sync tool left a copy of this vault beside it that Karvola cannot read as a vault:\n"
                   "%1\nIt was kept.")
            .arg(path);
    // Every outcome other than the two named above gets the generic could-not-merge text.
    default:
        return QStringLiteral(
                   "Karvola could not merge a copy of this vault that a sync tool left beside it:\n%1\n"
                   "It was kept, and the vault left as it was. To merge it, choose File > Merge "
                   "Database...")
            .arg(path);
    }
}

QString LegacyVaultMergeMessage()
{
    return QStringLiteral(
        "Only a vault in the strong format can be merged: its entries carry the ids a merge "
        "matches them by. Choose Tools > Strengthen Vault Encryption... first.");
}

QString ConflictCopyOfLegacyVaultMessage(const ConflictCopy& copy)
{
    // The path text comes first, then the legacy-format explanation, then the instruction to merge
    // afterwards.
    return QStringLiteral("A sync tool left a copy of this vault beside it:\n%1\nIt was kept. ")
               .arg(FromFileSystem(copy.path)) +
           LegacyVaultMergeMessage() + QStringLiteral(" Then choose File > Merge Database... to merge the copy.");
}
