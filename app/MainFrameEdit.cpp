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
#include "core/VaultFile.h"
#include "core/VaultText.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"
#include "ui/WaitCursor.h"


#include <algorithm>
#include <ctime>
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
        text = LoadDatabase(m_strVaultPath, m_strVaultPassword);
    }
    if (IsVaultText(text))
        return text;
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
    if (SaveDatabase(m_strVaultPath, m_strVaultPassword, text))
        return true;
    SecureWipe(text);
    ShowMessage(this, failureMessage);
    return false;
}

void CMainFrame::OnCreateNewEntry()
{
    if (m_strVaultPath.empty() || m_strVaultPassword.empty())
        OpenDatabase();
    if (m_strVaultPath.empty() || m_strVaultPassword.empty()) {
        ShowMessage(this, QStringLiteral("Error you must load or create a database and enter the correct "
                                         "password before you can add new entries."));
        return;
    }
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
    text->append(*entry);
    const std::string header = GetTagValue(*entry, Tag::Header);
    const std::string description = GetTagValue(*entry, Tag::Description);
    SecureWipe(*entry);
    std::string document = UndoDoubledEntryTags(std::move(*text));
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
    if (m_strVaultPassword.empty() && !OpenDatabase()) {
        ShowMessage(this, QStringLiteral("Error you need to enter the database password."));
        return;
    }
    CNewCategoryDlg dialog(this);
    if (dialog.DoModal() != IDOK)
        return;

    std::optional<std::string> text = RereadVault();
    if (!text)
        return;
    text->append(MakeCategoryRecord(dialog.m_strName));
    if (!SaveVaultText(*text, QStringLiteral("Error saving new entry to database.")))
        return;
    SaveLastSelection();
    RebuildTree(std::move(*text));
}

void CMainFrame::OnEditCategory()
{
    if (m_strVaultPassword.empty() && !OpenDatabase()) {
        ShowMessage(this, QStringLiteral("Error you must first enter the database password."));
        return;
    }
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

    const std::string oldField = "<Header>" + oldName + "</Header>";
    const std::string newField = "<Header>" + dialog.m_strName + "</Header>";
    std::optional<std::string> text = RereadVault();
    if (!text)
        return;
    if (text->find(oldField) == std::string::npos) {
        SecureWipe(*text);
        ShowMessage(this, QStringLiteral("Error, the category \"%1\" is no longer in the database file. "
                                         "Nothing was changed.")
                              .arg(FromVault(oldName)));
        return;
    }
    std::string renamed = ReplaceAll(*text, oldField, newField);
    SecureWipe(*text);
    if (!SaveVaultText(renamed, QStringLiteral("Error saving new category to database.")))
        return;
    RebuildTree(std::move(renamed));
}

void CMainFrame::OnEditEntry()
{
    if (m_strVaultPassword.empty() && !OpenDatabase()) {
        ShowMessage(this, QStringLiteral("Error you must first enter the database password."));
        return;
    }
    if (!GetTreeView())
        return;
    const std::optional<std::size_t> selected = SelectedRecordIndex();
    if (!selected || !IsEntryRecord(m_records[*selected])) {
        ShowMessage(this, QStringLiteral("Please select an entry on the left window pane to edit."));
        return;
    }
    std::string oldText = "<Entry>" + m_records[*selected] + "</Entry>";

    std::optional<std::string> newText =
        IsFlagSet(FindTagValue(oldText, Tag::CreditCard))
            ? RunEntryEditor<CNewCreditCardEntryDlg>(this, m_records, std::string(), oldText)
            : RunEntryEditor<CCreateNewEntryDlg>(this, m_records, std::string(), oldText);
    if (!newText) {
        SecureWipe(oldText);
        return;
    }

    std::optional<std::string> text = RereadVault();
    const bool found = text && text->find(oldText) != std::string::npos;
    if (text && !found)
        ShowMessage(this, QStringLiteral("Error, the selected entry is no longer in the database file as it "
                                         "was opened. Nothing was changed."));
    if (!found) {
        if (text)
            SecureWipe(*text);
        SecureWipe(oldText);
        SecureWipe(*newText);
        return;
    }
    // Every copy of the old text changes: a vault may hold the same entry twice.
    std::string edited = ReplaceAll(*text, oldText, *newText);
    SecureWipe(*text);
    SecureWipe(oldText);
    if (!SaveVaultText(edited, QStringLiteral("Error saving new entry to database."))) {
        SecureWipe(*newText);
        return;
    }
    // The rebuilt tree selects the edited entry.
    WriteSettingString(Setting::LastHeader, GetTagValue(*newText, Tag::Header));
    WriteSettingString(Setting::LastDescription, GetTagValue(*newText, Tag::Description));
    SecureWipe(*newText);
    RebuildTree(std::move(edited));
}

void CMainFrame::OnDeleteItem()
{
    if (m_strVaultPassword.empty() && !OpenDatabase()) {
        ShowMessage(this, QStringLiteral("Error you must first enter the database password."));
        return;
    }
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
    if (ShowMessage(this,
                    QStringLiteral("Are you sure you want to delete the selected category and all the items it contains?"),
                    MessageButtons::YesNo) != IDYES)
        return;

    // The category's record and every entry whose category is exactly this name go; names
    // that differ in letter case stay.
    std::vector<std::string> kept;
    kept.reserve(m_records.size());
    for (const std::string& record : m_records) {
        if (FindTagValue(record, Tag::Header) != name)
            kept.push_back(record);
    }
    std::string document = MakeSavedDocument(kept);
    for (std::string& record : kept)
        SecureWipe(record);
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

    const auto position = m_records.begin() + static_cast<std::ptrdiff_t>(*selected);
    std::string removed = std::move(*position);
    m_records.erase(position);
    // The last entry of a category leaves the category behind, empty.
    const std::string name = GetTagValue(removed, Tag::Header);
    bool categoryKept = false;
    if (!name.empty()) {
        const bool named = std::any_of(m_records.begin(), m_records.end(), [&name](const std::string& record) {
            return EqualsIgnoringCase(FindTagValue(record, Tag::Header), name);
        });
        if (!named) {
            m_records.push_back(MakeCategoryRecordInMemory(name));
            categoryKept = true;
        }
    }
    const std::size_t changedSize = m_records.size();
    if (!SaveRecords(true)) {
        // Nothing was written: the record list goes back to what the file and the tree hold,
        // so the tree's items keep pointing at their own records.
        if (m_records.size() == changedSize) {
            if (categoryKept)
                m_records.pop_back();
            m_records.insert(m_records.begin() + static_cast<std::ptrdiff_t>(*selected), std::move(removed));
        }
        ShowMessage(this, QStringLiteral("Error saving deleting entry from database."));
    }
    SecureWipe(removed);
}

std::string CMainFrame::SuggestedBackupName(const std::string& vaultPath, std::chrono::system_clock::time_point moment)
{
    const std::size_t slash = vaultPath.rfind('/');
    std::string name = slash == std::string::npos ? vaultPath : vaultPath.substr(slash + 1);
    const std::size_t dot = name.find('.');
    name = dot == std::string::npos ? std::string() : name.substr(0, dot);

    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm local {};
    localtime_r(&seconds, &local);
    char date[16] = {};
    std::strftime(date, sizeof date, "%m/%d/%y", &local);

    std::string suggested = "Backup " + name + " " + date;
    for (char& c : suggested) {
        if (c == '/')
            c = '-';
    }
    return suggested;
}

void CMainFrame::OnBackupDatabase()
{
    const CTreeFocusOnExit focus(this);
    if (m_strVaultPassword.empty() && !OpenDatabase()) {
        ShowMessage(this, QStringLiteral("Error you must first enter the database password before backing it up."));
        return;
    }
    if (m_strVaultPath.empty()) {
        ShowMessage(this, QStringLiteral("Error you must first load a database before backing it up."));
        return;
    }
    CBackupDlg dialog(this);
    dialog.m_strSuggestedName = SuggestedBackupName(m_strVaultPath, Clock::Now());
    dialog.m_strVaultPassword = m_strVaultPassword;
    dialog.m_strVaultPath = m_strVaultPath;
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
    std::string text = LoadDatabase(m_strVaultPath, m_strVaultPassword);
    if (!IsVaultText(text)) {
        SecureWipe(text);
        ShowMessage(this, QStringLiteral("Failed to load database."));
        ForgetVaultPassword();
        return;
    }
    RebuildTree(std::move(text));
    SetMessageText(LoadedMessage(m_strVaultPath));
}
