// The open vault: opening, creating and re-keying vault files, turning a vault text into the
// record list and the tree, and remembering the selected item.

#include "app/MainFrame.h"

#include <QTimer>
#include "app/CategoryTreeModel.h"

#include "app/KarvolaDoc.h"
#include "app/KarvolaView.h"
#include "app/KeyDerivation.h"
#include "app/LeftView.h"
#include "app/TreeSearch.h"
#include "app/VaultFileMessages.h"
#include "app/dialogs/ExpiredPasswordDlg.h"
#include "app/dialogs/LoadDatabaseDlg.h"
#include "app/dialogs/NewDatabaseDlg.h"
#include "app/dialogs/NewPasswordDlg.h"
#include "core/Expiry.h"
#include "core/LegacyCopies.h"
#include "core/RecordList.h"
#include "core/SecureWipe.h"
#include "core/SettingsTable.h"
#include "core/VaultFile.h"
#include "core/VaultFileGuard.h"
#include "core/VaultRecordReader.h"
#include "core/VaultText.h"
#include "platform/MemoryTuning.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"
#include "ui/WaitCursor.h"

#include <QLabel>
#include <QStatusBar>
#include <QTimer>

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
    // The records of the vault shown until now go with its tree: the vault read next takes
    // the memory they held, and a large vault is never held twice.
    ClearShownVault();
    m_toldConflictCopies.clear();
    SetVault(path, password);
    RememberVaultFile();
    // Keys are derived on a worker thread, with a question first about figures the user did
    // not choose and a progress dialog when it takes long.
    m_deriveVaultKey = [this](std::string_view secret, const VaultSalt& salt, KdfFigures figures, bool& declined) {
        return DeriveVaultKeyInWindow(this, FromFileSystem(m_strVaultPath), secret, salt, figures, declined);
    };
}

void CMainFrame::ClearShownVault()
{
    // A search of the vault ends with it; its index holds the vault's text.
    if (m_pTreeSearch)
        m_pTreeSearch->Forget();
    ShowVaultTitle(false);
    if (CLeftView* tree = GetTreeView())
        tree->DeleteAllItems();
    if (CKarvolaView* detail = GetDetailView())
        detail->SetRecord(std::string(), false);
    ReplaceRecords({});
    m_recordsBuiltFrom.reset();
    // The icon's menu lists entries by index into the records, and shows their names.
    RebuildTrayMenu();
}

namespace {

// Why a vault that the password opens could not be read, or nothing for a wrong password and a
// file that cannot be read (the incorrect-password question covers those).
QString ReadProblemText(const VaultRead& read, const std::string& path)
{
    const QString shown = FromFileSystem(path);
    switch (read.result) {
    case VaultReadResult::Damaged:
        return QStringLiteral(
                   "Error, the database file %1 is damaged: its text was cut short or altered. Nothing "
                   "was opened and nothing was written.")
            .arg(shown);
    case VaultReadResult::BadHeader:
        return QStringLiteral(
                   "Error, the database file %1 is damaged: its header is cut short or names key "
                   "figures no database uses. Nothing was opened.")
            .arg(shown);
    case VaultReadResult::NoMemory:
        return QStringLiteral("Error, there is not enough memory to open the database file %1.").arg(shown);
    default:
        return QString();
    }
}

}  // namespace

VaultRead CMainFrame::LoadTakenVault()
{
    // Read a piece at a time in either format, so the whole text is never held beside its
    // records; a format-2 file's tag is verified before any record is used.
    VaultRecords records;
    VaultRead read;
    {
        CWaitCursor wait;
        read = ReadOpenVaultRecords(records);
    }
    if (!read.IsRead())
        return read;
    AdoptRecordsTextEncoding(records.records, records.version);
    RebuildTree(std::move(records.records));
    SetMessageText(LoadedMessage(m_strVaultPath));
    ShowVaultFormatNotice();
    SelectFirstEntryUnlessSelected();
    // Copies a sync tool left beside the vault are looked at once the open is done.
    QTimer::singleShot(0, this, &CMainFrame::OnVaultFileChanged);
    // What the open built and threw away (the sorting's work) need not stay with the program.
    GiveFreedMemoryBack();
    return read;
}

void CMainFrame::ShowVaultFormatNotice()
{
    if (!m_pFormatNotice) {
        m_pFormatNotice = new QLabel(
            QStringLiteral("Older, weaker database format: Tools > Strengthen Vault Encryption... strengthens it"),
            m_wndStatusBar);
        m_pFormatNotice->setObjectName(QStringLiteral("VaultFormatNotice"));
        m_pFormatNotice->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // After the message pane (the bar's one ordinary widget), before the Caps Lock pane.
        m_wndStatusBar->insertPermanentWidget(1, m_pFormatNotice);
    }
    m_pFormatNotice->setVisible(m_vaultFormat == VaultFormat::Legacy);
}

namespace {

// The vault that was open when the user asked for another: it comes back when the other does
// not open, so that a wrong file or password never closes the vault the user was working in.
struct OpenVaultKept {
    std::string path;
    std::string password;  // empty: no vault was open
    std::unique_ptr<VaultKey> key;
    // The item selected in it, selected again when it comes back.
    std::string header;
    std::string description;
    ~OpenVaultKept() { SecureWipe(password); }
};

}  // namespace

bool CMainFrame::OpenDatabase()
{
    const CTreeFocusOnExit focus(this);
    const VaultDialogUp up(m_nVaultDialogsUp);
    // The remembered path and the open vault stay until another vault has really opened.
    const std::string rememberedPath = ReadSettingString(Setting::LastDataPath);
    OpenVaultKept kept;
    if (HasVaultPassword()) {
        kept.path = m_strVaultPath;
        kept.password = m_strVaultPassword;
        kept.key = m_pVaultKey ? m_pVaultKey->Clone() : nullptr;
        if (const std::optional<std::size_t> selected = SelectedRecordIndex()) {
            kept.header = GetTagValue(m_records[*selected], Tag::Header);
            kept.description = GetTagValue(m_records[*selected], Tag::Description);
        }
    }
    bool keptIsShown = true;
    for (;;) {
        CLoadDatabaseDlg dialog(this);
        if (dialog.DoModal() != IDOK)
            break;
        if (IsPlainlyNoVaultFile(dialog.m_strPath)) {
            WriteSettingString(Setting::LastDataPath, rememberedPath);
            ShowMessage(this, QStringLiteral("Error, the file %1 is not a Karvola database. Nothing was opened.")
                                  .arg(FromFileSystem(dialog.m_strPath)));
            continue;
        }

        TakeVault(dialog.m_strPath, dialog.m_strPassword);
        keptIsShown = false;
        const VaultRead read = LoadTakenVault();
        if (read.IsRead())
            return true;
        WriteSettingString(Setting::LastDataPath, rememberedPath);
        // The vault open before comes back while the user reads what went wrong.
        if (!kept.password.empty()) {
            TakeVault(kept.path, kept.password);
            AdoptVaultKey(kept.key ? kept.key->Clone() : nullptr);
            keptIsShown = LoadTakenVault().IsRead();
            CLeftView* tree = GetTreeView();
            if (keptIsShown && tree && !(kept.header.empty() && kept.description.empty()))
                tree->SelectItemByName(kept.header, kept.description);
        }
        if (!keptIsShown) {
            // Nothing is open: the status bar no longer names a loaded vault.
            ForgetVaultPassword();
            SetMessageText(QString());
        }
        // The user chose not to derive the key the file asks for: nothing more is asked.
        if (read.result == VaultReadResult::KeyDeclined)
            break;
        // A damaged file gets its own message; a wrong password (in either format: a changed
        // byte of a strong vault reads the same) is asked again.
        if (const QString problem = ReadProblemText(read, dialog.m_strPath); !problem.isEmpty()) {
            ShowMessage(this, problem);
            break;
        }
        if (ShowMessage(this, QStringLiteral("Error, incorrect password. Would you like to try again?"),
                        MessageButtons::YesNo) != IDYES)
            break;
    }
    if (keptIsShown && !kept.password.empty())
        return false;
    // Cancelled or given up with no vault open: the password is forgotten, while the tree keeps
    // showing what it showed until the next rebuild. (After a wrong password the tree and
    // records are gone: what they held goes back to the system.)
    ForgetVaultPassword();
    GiveFreedMemoryBack();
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
    AdoptVaultKey(std::move(dialog.m_pVaultKey));
    WriteSettingString(Setting::LastDataPath, m_strVaultPath);

    if (!LoadTakenVault().IsRead())
        ShowMessage(this, QStringLiteral("Failed to create and load database."));
}

void CMainFrame::RebuildTree(std::string text)
{
    AdoptVaultTextEncoding(text);
    // The text's memory stays with the program: the next command reads a text of the same size
    // into it, where pages given back would each fault in again.
    RebuildTreeWith([&text] {
        RecordList list = BuildRecordList(text);
        SecureWipe(text);
        return list;
    });
}

void CMainFrame::RebuildTree(std::vector<std::string>&& records)
{
    RebuildTreeWith([&records] { return BuildRecordListFromRecords(std::move(records)); });
}

void CMainFrame::RebuildTreeWith(const std::function<RecordList()>& build)
{
    CWaitCursor wait;
    if (CLeftView* tree = GetTreeView())
        tree->DeleteAllItems();
    ReplaceRecords({});
    m_recordsBuiltFrom.reset();
    // Every text a rebuild is given was read or written right after m_vaultFile noted the file.
    const std::optional<VaultFileState> builtFrom = m_vaultFile.State();
    RecordList list = build();
    const bool writtenBack = list.resaveNeeded;
    ShowRecordList(std::move(list));
    if (!writtenBack)
        m_recordsBuiltFrom = builtFrom;
}

bool CMainFrame::RecordsAreTheFile() const
{
    return m_recordsBuiltFrom.has_value() && m_recordsBuiltFrom == m_vaultFile.State();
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

    ReplaceRecords(std::move(list.records), std::move(list.webSites));
    if (CLeftView* tree = GetTreeView())
        tree->ShowTree(std::move(list.categories), m_records);

    // The notification-area menu is rebuilt whether or not the tree exists.
    RebuildTrayMenu();

    RestoreLastSelection();
    // A search the user is typing goes on in the new tree.
    if (m_pTreeSearch)
        m_pTreeSearch->OnTreeShown();
    ShowVaultTitle(true);

    // Some passwords have expired: the notice says how to renew them, unless the user
    // silenced it.
    if (list.anyExpired && ExpiredNoticeWanted()) {
        // Once the notice closes, the keys work in the tree again at once.
        const CTreeFocusOnExit focus(this);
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
    // While the tree shows a search's matches, the item selected before the search is the one
    // remembered: a search never changes the saved selection.
    if (const auto beforeSearch = m_pTreeSearch ? m_pTreeSearch->SelectionToRemember() : std::nullopt) {
        WriteSettingString(Setting::LastHeader, beforeSearch->first);
        WriteSettingString(Setting::LastDescription, beforeSearch->second);
        return;
    }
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

void CMainFrame::SelectFirstEntryUnlessSelected()
{
    CLeftView* tree = GetTreeView();
    if (!tree || tree->GetSelectedIndex() >= 0)
        return;
    const CCategoryTreeModel* model = tree->Model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex first = model->index(0, 0, model->index(row, 0));
        if (first.isValid()) {
            tree->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
            tree->scrollTo(first);
            return;
        }
    }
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
        AdoptVaultKey(std::move(dialog.m_pVaultKey));
        // What was re-keyed is the file as it was then, changes of other programs included.
        if (!ReloadVaultFromFile(false))
            VaultNoLongerOpens(true);
    }
}

void CMainFrame::OnStrengthenVault()
{
    const CTreeFocusOnExit focus(this);
    if (!RequireOpenVault(
            QStringLiteral("Error you must first enter the database password before strengthening its encryption."),
            true))
        return;
    const QString shown = FromFileSystem(m_strVaultPath);
    if (m_vaultFormat == VaultFormat::Format2) {
        ShowMessage(this, QStringLiteral("The database file %1 already uses the strong format.").arg(shown));
        return;
    }
    if (ShowMessage(this,
                    QStringLiteral("Strengthen the encryption of the database file %1?\n\nA copy of the file as it "
                                   "is now is kept beside it first. Older programs, and older versions of Karvola, "
                                   "can no longer open the database afterwards.")
                        .arg(shown),
                    MessageButtons::YesNo) != IDYES)
        return;

    VaultUpgrade upgrade;
    {
        CWaitCursor wait;
        // The file is rewritten as it is now, under the lock every writer of it takes.
        const VaultFileLock lock(m_strVaultPath, VaultFileLock::kPatience);
        if (lock.Busy()) {
            ShowMessage(this, VaultFileBusyMessage());
            return;
        }
        std::unique_ptr<VaultKey> key;
        upgrade = UpgradeVaultFile(m_strVaultPath, m_strVaultPassword, key);
        if (upgrade.outcome == UpgradeOutcome::Upgraded)
            AdoptVaultKey(std::move(key));
    }
    // What was rewritten is the file as it was then, changes of other programs included.
    if (upgrade.outcome == UpgradeOutcome::Upgraded && !ReloadVaultFromFile(false)) {
        VaultNoLongerOpens(true);
        return;
    }
    switch (upgrade.outcome) {
    case UpgradeOutcome::Upgraded:
    case UpgradeOutcome::AlreadyStrong:
        m_vaultFormat = VaultFormat::Format2;
        ShowVaultFormatNotice();
        if (upgrade.outcome == UpgradeOutcome::AlreadyStrong) {
            ShowMessage(this, QStringLiteral("The database file %1 already uses the strong format.").arg(shown));
            return;
        }
        OfferToDeleteLegacyCopy(upgrade.backupPath);
        return;
    case UpgradeOutcome::ReadFailed: {
        QString problem = ReadProblemText(upgrade.read, m_strVaultPath);
        if (problem.isEmpty())
            problem = QStringLiteral(
                          "Error, the database file %1 can no longer be read; it may have been moved, "
                          "replaced or damaged since it was opened. Nothing was changed.")
                          .arg(shown);
        ShowMessage(this, problem);
        return;
    }
    case UpgradeOutcome::BackupFailed:
        ShowMessage(this, QStringLiteral("Error, no copy of the database file could be kept beside it (%1). Nothing "
                                         "was changed.")
                              .arg(QString::fromStdString(upgrade.file.Reason())));
        return;
    case UpgradeOutcome::WriteFailed:
        ShowMessage(this, QStringLiteral("Error, the strengthened database could not be written (%1). The database "
                                         "was left as it was; the copy %2 stays.")
                              .arg(QString::fromStdString(upgrade.file.Reason()), FromFileSystem(upgrade.backupPath)));
        return;
    }
}

void CMainFrame::OfferToDeleteLegacyCopy(const std::string& keptCopy)
{
    // The strong vault was read back with the password (ReloadVaultFromFile) before this is
    // offered: the copy is no longer needed to keep the vault, and it is as easy to attack as
    // the vault was.
    const QString kept = FromFileSystem(keptCopy);
    QString earlierText;
    const std::vector<std::string> earlier = EarlierLegacyCopies(m_strVaultPath, keptCopy, m_strVaultPassword);
    if (!earlier.empty()) {
        QStringList names;
        for (const std::string& path : earlier)
            names.append(FromFileSystem(path));
        earlierText = QStringLiteral(
                          "\n\nOlder copies of the database in the weak format lie beside it too, just as "
                          "easy to attack: %1. Delete them yourself when you no longer need them.")
                          .arg(names.join(QStringLiteral(", ")));
    }
    const QString question =
        QStringLiteral(
            "Vault encryption strengthened. Older programs can no longer open the database.\n\nThe copy "
            "of the file as it was, %1, is as weak as before: whoever gets that file can still try "
            "passwords against it as fast as ever.%2\n\nThe strengthened database opens with your "
            "password. Delete the weak copy %1 now?")
            .arg(kept, earlierText);
    if (ShowMessage(this, question, MessageButtons::YesNo) != IDYES)
        return;
    if (const FileStatus deleted = DeleteLegacyCopy(keptCopy); !deleted.IsOk())
        ShowMessage(this, QStringLiteral("Error, the copy %1 could not be deleted (%2). Delete it yourself.")
                              .arg(kept, QString::fromStdString(deleted.Reason())));
}
