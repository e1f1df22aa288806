// Changing the open vault: new entries and categories, renaming a category, editing and
// deleting, backup and restore. Each change is written to the vault file at once, as a whole,
// and the tree is rebuilt from what was written, so file, record list and tree agree.

#include "app/MainFrame.h"

#include "app/LeftView.h"
#include "app/Resources.h"
#include "app/dialogs/BackupDlg.h"
#include "app/dialogs/ChooseNewEntryTypeDlg.h"
#include "app/dialogs/CreateNewEntryDlg.h"
#include "app/dialogs/NewCategoryDlg.h"
#include "app/dialogs/NewCreditCardEntryDlg.h"
#include "app/dialogs/RestoreDlg.h"
#include "core/Clock.h"
#include "core/SecureWipe.h"
#include "core/SettingsTable.h"
#include "core/VaultEdits.h"
#include "core/VaultFile.h"
#include "core/VaultText.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"
#include "ui/WaitCursor.h"

#include <utility>

namespace {

// Runs whichever entry editor the caller picked and gives back its finished record.
template <class Editor>
std::optional<std::string> RunEntryEditor(QWidget* parent, const std::vector<std::string>& records,
                                          const std::string& selectedCategory, const std::string& editEntry)
{
    Editor editor(parent);
    editor.m_pCategories = &records;
    editor.m_strSelectedCategory = selectedCategory;
    editor.m_strEditEntry = editEntry;
    if (editor.DoModal() != IDOK)
        return std::nullopt;
    return std::move(editor.m_strEntry);
}

}  // namespace

void CMainFrame::CreateEditing()
{
    m_handlers.Set(ID_CREATE_NEW_ENTRY, [this] { OnCreateNewEntry(); });
    m_handlers.Set(ID_CREATE_NEW_CATEGORY, [this] { OnCreateNewCategory(); });
    m_handlers.Set(ID_EDIT_CATEGORY, [this] { OnEditCategory(); });
    m_handlers.Set(ID_EDIT_ENTRY, [this] { OnEditEntry(); });
    m_handlers.Set(ID_DELETE_ITEM, [this] { OnDeleteItem(); });
    m_handlers.Set(ID_BACKUP_DATABASE, [this] { OnBackupDatabase(); });
    m_handlers.Set(ID_RESTORE_DATABASE, [this] { OnRestoreDatabase(); });
}

std::optional<std::string> CMainFrame::RereadVault()
{
    std::string text;
    {
        CWaitCursor wait;
        if (ReadOpenVault(text).IsRead())
            return text;
    }
    // The file was removed, replaced or damaged since it was opened: writing the change into
    // what was read would leave a file that no password opens.
    SecureWipe(text);
    ShowMessage(this, QStringLiteral("Error, the database file %1 can no longer be read; it may have been "
                                     "moved, replaced or damaged since it was opened. Nothing was changed.")
                          .arg(FromFileSystem(m_strVaultPath)));
    return std::nullopt;
}

std::optional<std::size_t> CMainFrame::SelectedRecordIndex() const
{
    const CLeftView* tree = GetTreeView();
    if (!tree)
        return std::nullopt;
    const int selected = tree->GetSelectedIndex();
    if (selected < 0 || static_cast<std::size_t>(selected) >= m_records.size())
        return std::nullopt;
    return static_cast<std::size_t>(selected);
}

bool CMainFrame::SaveVaultText(std::string& text, const QString& failureMessage)
{
    if (WriteOpenVault(text).IsOk())
        return true;
    SecureWipe(text);
    ShowMessage(this, failureMessage);
    return false;
}

void CMainFrame::OnCreateNewEntry()
{
    if (!RequireOpenVault(QStringLiteral("Error you must load or create a database and enter the correct "
                                         "password before you can add new entries."),
                          true))
        return;
    const std::optional<std::size_t> selected = SelectedRecordIndex();

    CChooseNewEntryTypeDlg chooser(this);
    if (chooser.DoModal() != IDOK)
        return;

    const std::string selectedCategory = selected ? GetTagValue(m_records[*selected], Tag::Header) : std::string();
    std::optional<std::string> entry =
        chooser.m_bLogonEntry
            ? RunEntryEditor<CCreateNewEntryDlg>(this, m_records, selectedCategory, std::string())
            : RunEntryEditor<CNewCreditCardEntryDlg>(this, m_records, selectedCategory, std::string());
    if (!entry)
        return;

    std::optional<std::string> text = RereadVault();
    if (!text) {
        SecureWipe(*entry);
        return;
    }
    std::string document = AppendEntry(*text, *entry);
    const std::string header = GetTagValue(*entry, Tag::Header);
    const std::string description = GetTagValue(*entry, Tag::Description);
    SecureWipe(*entry);
    SecureWipe(*text);
    if (!SaveVaultText(document, QStringLiteral("Error saving new entry to database.")))
        return;
    // The rebuilt tree selects the new entry.
    WriteSettingString(Setting::LastHeader, header);
    WriteSettingString(Setting::LastDescription, description);
    RebuildTree(std::move(document));
}

void CMainFrame::OnCreateNewCategory()
{
    if (!RequireOpenVault(QStringLiteral("Error you need to enter the database password.")))
        return;
    CNewCategoryDlg dialog(this);
    if (dialog.DoModal() != IDOK)
        return;

    std::optional<std::string> text = RereadVault();
    if (!text)
        return;
    std::string document = AppendCategory(*text, dialog.m_strName);
    SecureWipe(*text);
    if (!SaveVaultText(document, QStringLiteral("Error saving new entry to database.")))
        return;
    SaveLastSelection();
    RebuildTree(std::move(document));
}

void CMainFrame::OnEditCategory()
{
    if (!RequireOpenVault(QStringLiteral("Error you must first enter the database password.")))
        return;
    if (!GetTreeView())
        return;
    const QString selectMessage = QStringLiteral("Please select a category on the left window pane to edit.");
    const std::optional<std::size_t> selected = SelectedRecordIndex();
    const std::string oldName = selected ? GetTagValue(m_records[*selected], Tag::Header) : std::string();
    if (oldName.empty()) {
        ShowMessage(this, selectMessage);
        return;
    }

    CNewCategoryDlg dialog(this);
    dialog.m_strOldName = oldName;
    if (dialog.DoModal() != IDOK)
        return;

    std::optional<std::string> text = RereadVault();
    if (!text)
        return;
    std::optional<std::string> renamed = RenameCategory(*text, oldName, dialog.m_strName);
    SecureWipe(*text);
    if (!renamed) {
        ShowMessage(this, QStringLiteral("Error, the category \"%1\" is no longer in the database file. "
                                         "Nothing was changed.")
                              .arg(FromVault(oldName)));
        return;
    }
    if (!SaveVaultText(*renamed, QStringLiteral("Error saving new category to database.")))
        return;
    RebuildTree(std::move(*renamed));
}

void CMainFrame::OnEditEntry()
{
    if (!RequireOpenVault(QStringLiteral("Error you must first enter the database password.")))
        return;
    if (!GetTreeView())
        return;
    const std::optional<std::size_t> selected = SelectedRecordIndex();
    if (!selected || !IsEntryRecord(m_records[*selected])) {
        ShowMessage(this, QStringLiteral("Please select an entry on the left window pane to edit."));
        return;
    }
    std::string oldText = EntryTextOf(m_records[*selected]);

    std::optional<std::string> newText =
        IsFlagSet(FindTagValue(oldText, Tag::CreditCard))
            ? RunEntryEditor<CNewCreditCardEntryDlg>(this, m_records, std::string(), oldText)
            : RunEntryEditor<CCreateNewEntryDlg>(this, m_records, std::string(), oldText);
    if (!newText) {
        SecureWipe(oldText);
        return;
    }

    std::optional<std::string> text = RereadVault();
    std::optional<std::string> edited = text ? ReplaceEntry(*text, oldText, *newText) : std::nullopt;
    if (text)
        SecureWipe(*text);
    SecureWipe(oldText);
    if (text && !edited)
        ShowMessage(this, QStringLiteral("Error, the selected entry is no longer in the database file as it "
                                         "was opened. Nothing was changed."));
    if (!edited) {
        SecureWipe(*newText);
        return;
    }
    if (!SaveVaultText(*edited, QStringLiteral("Error saving new entry to database."))) {
        SecureWipe(*newText);
        return;
    }
    // The rebuilt tree selects the edited entry.
    WriteSettingString(Setting::LastHeader, GetTagValue(*newText, Tag::Header));
    WriteSettingString(Setting::LastDescription, GetTagValue(*newText, Tag::Description));
    SecureWipe(*newText);
    RebuildTree(std::move(*edited));
}

void CMainFrame::OnDeleteItem()
{
    if (!RequireOpenVault(QStringLiteral("Error you must first enter the database password.")))
        return;
    if (!GetTreeView())
        return;
    const QString selectMessage = QStringLiteral("Please select a category on the left window pane to delete.");
    const std::optional<std::size_t> selected = SelectedRecordIndex();
    if (!selected) {
        ShowMessage(this, selectMessage);
        return;
    }
    if (IsEntryRecord(m_records[*selected])) {
        DeleteSelectedEntry();
        return;
    }
    const std::string name = GetTagValue(m_records[*selected], Tag::Header);
    if (name.empty()) {
        ShowMessage(this, selectMessage);
        return;
    }
    if (ShowMessage(
            this,
            QStringLiteral("Are you sure you want to delete the selected category and all the items it contains?"),
            MessageButtons::YesNo) != IDYES)
        return;

    std::string document = DocumentWithoutCategory(m_records, name);
    if (!SaveVaultText(document, QStringLiteral("Error saving deleting category from database.")))
        return;
    RebuildTree(std::move(document));
}

void CMainFrame::DeleteSelectedEntry()
{
    if (!GetTreeView())
        return;
    const std::optional<std::size_t> selected = SelectedRecordIndex();
    if (!selected) {
        ShowMessage(this, QStringLiteral("Please select an entry on the left window pane to delete."));
        return;
    }
    if (ShowMessage(this, QStringLiteral("Are you sure you want to delete the selected entry?"),
                    MessageButtons::YesNo) != IDYES)
        return;

    // The last entry of a category leaves the category behind, empty.
    RemovedEntry removed = RemoveEntry(m_records, *selected);
    const std::size_t changedSize = m_records.size();
    if (!SaveRecords(true)) {
        // Nothing was written: the record list goes back to what the file and the tree hold,
        // so the tree's items keep pointing at their own records.
        if (m_records.size() == changedSize)
            UndoRemoveEntry(m_records, removed);
        ShowMessage(this, QStringLiteral("Error saving deleting entry from database."));
    }
    SecureWipe(removed.record);
}

void CMainFrame::OnBackupDatabase()
{
    const CTreeFocusOnExit focus(this);
    if (!RequireOpenVault(QStringLiteral("Error you must first enter the database password before backing it up.")))
        return;
    if (m_strVaultPath.empty()) {
        ShowMessage(this, QStringLiteral("Error you must first load a database before backing it up."));
        return;
    }
    CBackupDlg dialog(this);
    dialog.m_strSuggestedName = SuggestedBackupName(m_strVaultPath, Clock::Now());
    dialog.m_strVaultPassword = m_strVaultPassword;
    dialog.m_strVaultPath = m_strVaultPath;
    if (m_pVaultKey)
        dialog.m_pVaultKey = m_pVaultKey->Clone();
    dialog.DoModal();
}

void CMainFrame::OnRestoreDatabase()
{
    const CTreeFocusOnExit focus(this);
    CRestoreDlg dialog(this);
    dialog.m_strCurrentVaultPath = m_strVaultPath;
    if (dialog.DoModal() != IDOK)
        return;

    TakeVault(dialog.m_strRestorePath, dialog.m_strPassword);
    AdoptVaultKey(std::move(dialog.m_pVaultKey));
    if (!LoadTakenVault().IsRead()) {
        ShowMessage(this, QStringLiteral("Failed to load database."));
        ForgetVaultPassword();
    }
}
