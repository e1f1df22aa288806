// Other programs writing the open vault file: karvola-cli beside the window, a sync tool
// bringing a change from another computer. No change made elsewhere is ever written over:
// every write compares the file with what this window last read or wrote, under the lock all
// writers take, and works on the file as it is now.

#include "app/MainFrame.h"

#include "app/EntryReloadNotice.h"
#include "app/KarvolaView.h"
#include "app/LeftView.h"
#include "app/VaultFileMessages.h"
#include "app/VaultWatcher.h"
#include "core/SecureWipe.h"
#include "core/VaultFile.h"
#include "core/VaultText.h"
#include "core/VaultWriteRoad.h"
#include "platform/MemoryTuning.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"
#include "ui/WaitCursor.h"

#include <QApplication>
#include <QTimer>

#include <utility>

namespace {

// How long the watcher waits for a dialog to close before it looks again.
constexpr int kPendingRetryMs = 300;

// Marks a write of the vault as under way for its lifetime.
class WritingVault {
public:
    explicit WritingVault(bool& flag) : m_flag(flag) { m_flag = true; }
    ~WritingVault() { m_flag = false; }
    WritingVault(const WritingVault&) = delete;
    WritingVault& operator=(const WritingVault&) = delete;

private:
    bool& m_flag;
};

}  // namespace

QString CMainFrame::UpdatedFromFileMessage(const std::string& vaultPath)
{
    return QStringLiteral("  Another program changed the database file '%1'; the database was updated from it...")
        .arg(FromFileSystem(FileNameOf(vaultPath)));
}

void CMainFrame::RememberVaultFile()
{
    if (!m_pVaultWatcher) {
        m_pVaultWatcher = new CVaultWatcher(this);
        connect(m_pVaultWatcher, &CVaultWatcher::FileMayHaveChanged, this, &CMainFrame::OnVaultFileChanged);
    }
    // Noted before the file is read: a change that lands between the two is seen later.
    m_vaultFile.Remember(m_strVaultPath);
    const QString watched = m_strVaultPath.empty() ? QString() : FromFileSystem(m_strVaultPath);
    if (m_pVaultWatcher->WatchedPath() != watched)
        m_pVaultWatcher->Watch(watched);
}

bool CMainFrame::WriteOpenVault(const VaultChange& change, const QString& failureMessage, bool rebuild,
                                const std::function<void()>& beforeRebuild, const ListChange& fromList)
{
    QString refusal;
    VaultWriteResult result;
    {
        const WritingVault writing(m_bWritingVault);
        CWaitCursor wait;
        HeldVaultChange fromHeld;
        if (fromList)
            fromHeld = [&] { return fromList(refusal); };
        result = WriteThroughRoad(
            *this, m_vaultFile,
            [&](std::string& current, bool changedElsewhere) { return change(current, changedElsewhere, refusal); },
            VaultFileLock::kPatience, fromHeld, [this] { return RecordsAreTheFile(); });
    }

    switch (result.outcome) {
    case VaultWriteOutcome::Busy:
        ShowMessage(this, VaultFileBusyMessage());
        return false;
    case VaultWriteOutcome::NoLongerOpens:
        VaultNoLongerOpens(true);
        return false;
    case VaultWriteOutcome::SaveFailed:
        if (!failureMessage.isEmpty())
            ShowMessage(this, failureMessage);
        return false;
    case VaultWriteOutcome::Unchanged:
        if (!refusal.isEmpty())
            ShowMessage(this, refusal);
        if (result.changedElsewhere) {
            SaveLastSelection();
            const std::optional<std::size_t> selected = SelectedRecordIndex();
            std::string shown = selected ? m_records[*selected] : std::string();
            RebuildTree(std::move(result.document));
            SetMessageText(ReloadStatusText(shown, m_records, UpdatedFromFileMessage(m_strVaultPath)));
            SecureWipe(shown);
        }
        return false;
    case VaultWriteOutcome::Saved:
        break;
    }
    if (rebuild) {
        if (beforeRebuild)
            beforeRebuild();
        RebuildTree(std::move(result.document));
    } else {
        SecureWipe(result.document);
    }
    if (result.changedElsewhere)
        SetMessageText(UpdatedFromFileMessage(m_strVaultPath));
    return true;
}

void CMainFrame::VaultNoLongerOpens(bool askNow)
{
    ForgetVaultPassword();
    m_vaultFile.Forget();
    ClearShownVault();
    GiveFreedMemoryBack();
    if (askNow) {
        ShowMessage(this, VaultNoLongerOpensMessage());
        OpenDatabase();
    } else {
        SetMessageText(QStringLiteral("  ") + VaultNoLongerOpensMessage());
    }
}

bool CMainFrame::ReloadVaultFromFile(bool announce)
{
    std::string text;
    bool opens = false;
    {
        CWaitCursor wait;
        m_vaultFile.Remember(m_strVaultPath);
        opens = ReadOpenVault(text).IsRead();
    }
    if (!opens) {
        SecureWipe(text);
        return false;
    }
    SaveLastSelection();
    // The entry the user has selected (or just saved): named when the change took it away.
    const std::optional<std::size_t> selected = SelectedRecordIndex();
    std::string shown = selected ? m_records[*selected] : std::string();
    RebuildTree(std::move(text));
    if (announce)
        SetMessageText(ReloadStatusText(shown, m_records, UpdatedFromFileMessage(m_strVaultPath)));
    SecureWipe(shown);
    return true;
}

bool CMainFrame::ResaveUnchangedVault(const std::string& document)
{
    // Only housekeeping: when another writer holds the lock or changed the file, the file
    // stays as it is and the next save or the watcher takes care of it.
    const VaultFileLock lock(m_strVaultPath, std::chrono::milliseconds(0));
    if (lock.Busy() || m_vaultFile.ChangedOnDisk(m_strVaultPath))
        return true;
    if (!VaultSession::WriteOpenVault(document).IsOk())
        return false;
    m_vaultFile.Remember(m_strVaultPath);
    return true;
}

void CMainFrame::OnVaultFileChanged()
{
    if (!HasVaultPassword() || m_strVaultPath.empty())
        return;
    // A command or a dialog is in the middle of its work: it compares the file itself when it
    // writes; the tree follows once it is done.
    if (m_bWritingVault || m_nVaultDialogsUp > 0 || QApplication::activeModalWidget()) {
        if (!m_bVaultChangePending) {
            m_bVaultChangePending = true;
            QTimer::singleShot(kPendingRetryMs, this, [this] {
                m_bVaultChangePending = false;
                OnVaultFileChanged();
            });
        }
        return;
    }
    // Copies a sync tool left beside the vault come in first (app/MainFrameConflicts.cpp).
    MergeConflictCopies();
    // Gone for a moment (a writer that deletes before it writes): the folder's watch brings
    // the new file.
    if (!FileExists(m_strVaultPath) || !m_vaultFile.ChangedOnDisk(m_strVaultPath))
        return;
    // Out of the user's sight nothing is asked: showing the window asks for the vault, as
    // after the password was forgotten.
    if (!ReloadVaultFromFile(true))
        VaultNoLongerOpens(!IsHiddenFromUser());
}
