// The copies of the open vault that sync tools leave beside it when two devices changed it
// while apart (core/ConflictCopies.h). The core finds and merges them through the write road;
// the frame only tells the user what came of it. File > "Merge Database..." merges any other
// vault file the user chooses, through the same road.

#include "app/ConflictCopyNotices.h"
#include "app/MainFrame.h"
#include "app/dialogs/MergeDlg.h"
#include "app/dialogs/VaultFileChooser.h"
#include "core/Clock.h"
#include "core/ConflictCopies.h"
#include "core/SecureWipe.h"
#include "core/VaultFile.h"
#include "core/VaultMerge.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"
#include "ui/WaitCursor.h"

#include <memory>
#include <optional>
#include <string>

void CMainFrame::MergeConflictCopies()
{
    if (!HasVaultPassword() || m_strVaultPath.empty())
        return;
    QStringList messages;
    bool merged = false;
    for (const ConflictCopy& copy : FindConflictCopies(m_strVaultPath)) {
        // A copy kept once is told of once; File > Merge Database... takes it from there.
        if (m_toldConflictCopies.count(copy.path))
            continue;
        // A merge writes the UTF-8 revision, with ids; a legacy vault holds neither.
        if (m_vaultFormat == VaultFormat::Legacy) {
            m_toldConflictCopies.insert(copy.path);
            messages << ConflictCopyOfLegacyVaultMessage(copy);
            continue;
        }
        ConflictMergeReport report;
        {
            m_bWritingVault = true;
            CWaitCursor wait;
            report = MergeConflictCopy(*this, m_vaultFile, copy);
            m_bWritingVault = false;
        }
        switch (report.outcome) {
        case ConflictMergeOutcome::Merged:
        case ConflictMergeOutcome::NothingNew:
            merged = merged || report.outcome == ConflictMergeOutcome::Merged;
            messages << ConflictCopyMergedMessage(copy, report.changes);
            break;
        default:
            m_toldConflictCopies.insert(copy.path);
            messages << ConflictCopyKeptMessage(copy, report.outcome);
            break;
        }
    }
    if (merged && !ReloadVaultFromFile(false)) {
        VaultNoLongerOpens(!IsHiddenFromUser());
        return;
    }
    for (const QString& message : messages)
        ShowMessage(this, message);
}

void CMainFrame::OnMergeDatabase()
{
    if (!RequireOpenVault(QStringLiteral("Error you must first enter the database password."), true))
        return;
    const CTreeFocusOnExit focus(this);
    if (m_vaultFormat == VaultFormat::Legacy) {
        ShowMessage(this, LegacyVaultMergeMessage());
        return;
    }
    const std::optional<QString> chosen = ChooseVaultFileToOpen(this, QString());
    if (!chosen)
        return;
    const std::string path = ToFileSystem(*chosen);
    if (path == m_strVaultPath) {
        ShowMessage(this, QStringLiteral("That is the open database itself: there is nothing to merge."));
        return;
    }

    // The other vault as read for the preview; merged again into the file's current text when
    // confirmed, so that a change made meanwhile elsewhere is merged too.
    std::string otherText;
    std::string otherPassword;
    std::unique_ptr<VaultKey> otherKey;
    const auto forgetOther = [&] {
        SecureWipe(otherText);
        SecureWipe(otherPassword);
        otherKey.reset();
    };
    CMergeDlg dialog(this);
    dialog.m_strPath = path;
    dialog.m_preview = [&](const std::string& password) {
        MergePreview preview;
        forgetOther();
        otherPassword = password.empty() ? m_strVaultPassword : password;
        const VaultRead read = ReadVaultFile(path, otherPassword, otherText, otherKey);
        if (read.result == VaultReadResult::WrongPassword) {
            preview.read = MergePreview::Read::WrongPassword;
            return preview;
        }
        std::string current;
        if (!read.IsRead() || !ReadOpenVault(current).IsRead()) {
            SecureWipe(current);
            preview.problem = QStringLiteral("Karvola cannot read %1 as a database.").arg(*chosen);
            return preview;
        }
        VaultMergeResult merged = MergeVaultTexts(current, otherText, Clock::Now());
        SecureWipe(current);
        SecureWipe(merged.text);
        preview.read = MergePreview::Read::Read;
        preview.changed = merged.changed;
        for (const MergeChange& change : merged.changes)
            preview.changes << QString::fromStdString(DescribeMergeChange(change));
        if (merged.passwordFromOther)
            preview.changes << QStringLiteral("the database password: the other database's, which is newer");
        return preview;
    };
    const int answer = dialog.DoModal();
    if (answer != IDOK) {
        forgetOther();
        return;
    }

    // The newer password wins: the merged vault is written under it.
    std::string ownPassword = m_strVaultPassword;
    std::unique_ptr<VaultKey> ownKey = m_pVaultKey ? m_pVaultKey->Clone() : nullptr;
    bool rekeyed = false;
    const bool written = WriteOpenVault(
        [&](std::string& current, bool, QString&) -> std::optional<std::string> {
            VaultMergeResult merged = MergeVaultTexts(current, otherText, Clock::Now());
            if (!merged.changed) {
                SecureWipe(merged.text);
                return std::nullopt;
            }
            if (merged.passwordFromOther) {
                SetVault(m_strVaultPath, otherPassword);
                AdoptVaultKey(otherKey ? otherKey->Clone() : nullptr);
                rekeyed = true;
            }
            return std::move(merged.text);
        },
        QStringLiteral("Error, failed to save database... ") + FromFileSystem(m_strVaultPath), true);
    if (rekeyed && !written) {
        SetVault(m_strVaultPath, ownPassword);
        AdoptVaultKey(std::move(ownKey));
    }
    SecureWipe(ownPassword);
    forgetOther();
    if (written)
        SetMessageText(QStringLiteral("  The database %1 was merged into this one.").arg(*chosen));
}
