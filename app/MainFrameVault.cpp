// The open vault: opening, creating and re-keying vault files, turning a vault text into the
// record list and the tree, and remembering the selected item.

#include "app/MainFrame.h"

#include "app/KarvolaDoc.h"
#include "app/KarvolaView.h"
#include "app/LeftView.h"
#include "app/dialogs/ExpiredPasswordDlg.h"
#include "app/dialogs/LoadDatabaseDlg.h"
#include "app/dialogs/NewDatabaseDlg.h"
#include "app/dialogs/NewPasswordDlg.h"
#include "core/Expiry.h"
#include "core/RecordList.h"
#include "core/SecureWipe.h"
#include "core/SettingsTable.h"
#include "core/VaultFile.h"
#include "core/VaultRecordReader.h"
#include "core/VaultText.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"
#include "ui/WaitCursor.h"

#include <utility>

QString CMainFrame::LoadedMessage(const std::string& vaultPath)
{
    return QStringLiteral("  Loaded database file '%1'...").arg(FromFileSystem(FileNameOf(vaultPath)));
}

namespace {

// Counts a vault dialog as up for the lifetime of the object.
class VaultDialogUp {
public:
    explicit VaultDialogUp(int& count) : m_count(count) { ++m_count; }
    ~VaultDialogUp() { --m_count; }
    VaultDialogUp(const VaultDialogUp&) = delete;
    VaultDialogUp& operator=(const VaultDialogUp&) = delete;

private:
    int& m_count;
};

}  // namespace

void CMainFrame::TakeVault(const std::string& path, const std::string& password)
{
    if (CLeftView* tree = GetTreeView())
        tree->DeleteAllItems();
    if (CKarvolaView* detail = GetDetailView())
        detail->SetRecord(std::string(), false);
    SetVault(path, password);
    RememberVaultFile();
}

bool CMainFrame::OpenDatabase()
{
    const CTreeFocusOnExit focus(this);
    const VaultDialogUp up(m_nVaultDialogsUp);
    for (;;) {
        CLoadDatabaseDlg dialog(this);
        if (dialog.DoModal() != IDOK)
            break;

        TakeVault(dialog.m_strPath, dialog.m_strPassword);

        // Read a piece at a time, so the whole text is never held beside its records.
        VaultRecords read;
        ReadVaultRecords(m_strVaultPath, m_strVaultPassword, read);
        if (read.isVault) {
            RebuildTree(std::move(read.records));
            SetMessageText(LoadedMessage(m_strVaultPath));
            return true;
        }
        if (ShowMessage(this, QStringLiteral("Error, incorrect password. Would you like to try again?"),
                        MessageButtons::YesNo) != IDYES)
            break;
    }
    // Cancelled or given up: the password is forgotten, while the tree keeps showing what it
    // showed until the next rebuild.
    ForgetVaultPassword();
    return false;
}

void CMainFrame::CreateNewDatabase()
{
    const CTreeFocusOnExit focus(this);
    const VaultDialogUp up(m_nVaultDialogsUp);
    CNewDatabaseDlg dialog(this);
    if (dialog.DoModal() != IDOK)
        return;

    TakeVault(dialog.m_strPath, dialog.m_strPassword);
    WriteSettingString(Setting::LastDataPath, m_strVaultPath);

    std::string text = LoadDatabase(m_strVaultPath, m_strVaultPassword);
    if (text.empty()) {
        ShowMessage(this, QStringLiteral("Failed to create and load database."));
        return;
    }
    RebuildTree(std::move(text));
    SetMessageText(LoadedMessage(m_strVaultPath));
}

void CMainFrame::RebuildTree(std::string text)
{
    CWaitCursor wait;
    ShowRecordList(BuildRecordListConsuming(std::move(text)));
}

void CMainFrame::RebuildTree(std::vector<std::string>&& records)
{
    CWaitCursor wait;
    ShowRecordList(BuildRecordListFromRecords(std::move(records)));
}

void CMainFrame::ShowRecordList(RecordList list)
{
    // A category record stood before an entry of its category: the vault is written back
    // without it at once.
    if (list.resaveNeeded) {
        const bool saved = ResaveUnchangedVault(list.resaveDocument);
        SecureWipe(list.resaveDocument);
        if (!saved) {
            CArrowWhileAsking arrow;
            ShowMessage(this, QStringLiteral("Error saving new entry to database."));
        }
    }

    CLeftView* tree = GetTreeView();
    if (tree)
        tree->DeleteAllItems();
    ReplaceRecords(std::move(list.records));
    if (tree)
        tree->ShowTree(std::move(list.categories), m_records);

    // The notification-area menu is rebuilt whether or not the tree exists.
    RebuildTrayMenu();

    RestoreLastSelection();

    // Some passwords have expired: the notice says how to renew them, unless the user
    // silenced it.
    if (list.anyExpired && ExpiredNoticeWanted()) {
        CArrowWhileAsking arrow;
        CExpiredPasswordDlg notice(this);
        notice.DoModal();
    }
}

bool CMainFrame::RequireOpenVault(const QString& refusal, bool needsPath)
{
    const auto open = [this, needsPath] { return HasVaultPassword() && (!needsPath || !m_strVaultPath.empty()); };
    if (!open())
        OpenDatabase();
    if (open())
        return true;
    ShowMessage(this, refusal);
    return false;
}

bool CMainFrame::SaveRecords(bool rebuild)
{
    if (!HasVaultPassword() && !OpenDatabase())
        return false;
    // The record list is what the file held when it was last read: it is written only over
    // that same file, never over a change made elsewhere (the tree then shows that change).
    return WriteOpenVault(
        [this](const std::string&, bool changedElsewhere, QString&) -> std::optional<std::string> {
            if (changedElsewhere)
                return std::nullopt;
            return MakeSavedDocument(m_records);
        },
        QString(), rebuild);
}

void CMainFrame::SaveLastSelection()
{
    CLeftView* tree = GetTreeView();
    if (!tree)
        return;
    const int selected = tree->GetSelectedIndex();
    if (selected >= 0 && static_cast<std::size_t>(selected) < m_records.size()) {
        const std::string& record = m_records[static_cast<std::size_t>(selected)];
        WriteSettingString(Setting::LastHeader, GetTagValue(record, Tag::Header));
        WriteSettingString(Setting::LastDescription, GetTagValue(record, Tag::Description));
    } else {
        WriteSettingString(Setting::LastHeader, "");
        WriteSettingString(Setting::LastDescription, "");
    }
}

void CMainFrame::RestoreLastSelection()
{
    CLeftView* tree = GetTreeView();
    if (!tree)
        return;
    const std::string header = ReadSettingString(Setting::LastHeader);
    const std::string description = ReadSettingString(Setting::LastDescription);
    if (!header.empty() || !description.empty())
        tree->SelectItemByName(header, description);
}

void CMainFrame::FocusTreeView()
{
    if (!isVisible() || isMinimized())
        return;
    raise();
    activateWindow();
    if (CLeftView* tree = GetTreeView())
        tree->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::OnChangeVaultPassword()
{
    const CTreeFocusOnExit focus(this);
    CNewPasswordDlg dialog(this);
    dialog.m_strVaultPath = m_strVaultPath;
    if (dialog.DoModal() != IDOK)
        return;
    // With no vault open the frame keeps no password.
    if (!m_strVaultPassword.empty()) {
        ForgetVaultPassword();
        m_strVaultPassword = dialog.m_strNewPassword;
        // What was re-keyed is the file as it was then, changes of other programs included.
        if (!ReloadVaultFromFile(false))
            VaultNoLongerOpens(true);
    }
}
