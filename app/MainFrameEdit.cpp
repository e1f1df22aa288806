// Changing the open vault: new entries and categories, renaming a category, editing and
// deleting, backup and restore. Each change is written to the vault file at once, as a whole,
// and the tree is rebuilt from what was written, so file, record list and tree agree.

#include "app/MainFrame.h"

#include "app/CategoryTreeModel.h"
#include "app/LeftView.h"
#include "app/Resources.h"
#include "app/dialogs/BackupDlg.h"
#include "app/dialogs/ChooseNewEntryTypeDlg.h"
#include "app/dialogs/CreateNewEntryDlg.h"
#include "app/dialogs/NewCategoryDlg.h"
#include "app/dialogs/NewCreditCardEntryDlg.h"
#include "app/dialogs/RestoreDlg.h"
#include "core/AsciiCase.h"
#include "core/Clock.h"
#include "core/SecureWipe.h"
#include "core/SettingsTable.h"
#include "core/VaultEdits.h"
#include "core/VaultFile.h"
#include "core/VaultFileGuard.h"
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
    // The editor gets a pointer to the caller's list. The list passed in from EditorCategories is
    // a temporary, but it lives until the end of the caller's full expression, so it outlasts
    // DoModal.
    Editor editor(parent);
    editor.m_pCategories = &records;
    editor.m_strSelectedCategory = selectedCategory;
    editor.m_strEditEntry = editEntry;
    if (editor.DoModal() != IDOK)
        return std::nullopt;
    // A cancelled dialog gives nullopt, so callers return without writing. A confirmed one hands
    // over the editor's finished record by move.
    return std::move(editor.m_strEntry);
}

}  // namespace

// Ties each editing command id to its handler in m_handlers. Each lambda captures this and calls
// the matching member.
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

// Gives an index only when it names a row of m_records, so callers can index m_records without
// checking again. A negative index (nothing selected) gives nullopt, and so does one past the end,
// such as 5 with 5 records.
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

std::vector<std::string> CMainFrame::EditorCategories() const
{
    // The tree holds one record of each category: the editors need no more than those.
    const CLeftView* tree = GetTreeView();
    // Without a tree view, every record is handed to the editor instead.
    if (!tree)
        return m_records;
    std::vector<std::string> categories;
    for (const RecordTreeCategory& category : tree->Model()->Categories()) {
        // A category whose record index lies beyond m_records is skipped rather than read.
        if (category.record < m_records.size())
            categories.push_back(m_records[category.record]);
    }
    return categories;
}

void CMainFrame::OnCreateNewEntry()
{
    if (!RequireOpenVault(QStringLiteral("Error you must load or create a database and enter the correct "
                                         "password before you can add new entries."),
                          true))
        return;
    // The selection is read before any dialog opens. Its header becomes the category the editor
    // starts in, and it is empty when nothing is selected.
    const std::optional<std::size_t> selected = SelectedRecordIndex();

    CChooseNewEntryTypeDlg chooser(this);
    if (chooser.DoModal() != IDOK)
        return;

    // The selected record's header tag gives the category, whether the selection is an entry or a
    // category record.
    const std::string selectedCategory = selected ? GetTagValue(m_records[*selected], Tag::Header) : std::string();
    // The chooser's m_bLogonEntry picks the logon editor, otherwise the credit card editor. Both
    // start with no entry to edit.
    std::optional<std::string> entry =
        chooser.m_bLogonEntry
            ? RunEntryEditor<CCreateNewEntryDlg>(this, EditorCategories(), selectedCategory, std::string())
            : RunEntryEditor<CNewCreditCardEntryDlg>(this, EditorCategories(), selectedCategory, std::string());
    if (!entry)
        return;

    // Header and description are copied out before the write, so the lambda below can store them
    // as the last selection after the entry text is wiped.
    const std::string header = GetTagValue(*entry, Tag::Header);
    const std::string description = GetTagValue(*entry, Tag::Description);
    // AppendEntry works on the file text as WriteOpenVault hands it over now, so the entry is
    // added to whatever the file holds at that moment, including changes made elsewhere.
    WriteOpenVault([&entry](std::string& current, bool, QString&) { return AppendEntry(std::move(current), *entry); },
                   QStringLiteral("Error saving new entry to database."), true,
                   [&header, &description] {
                       // The rebuilt tree selects the new entry.
                       WriteSettingString(Setting::LastHeader, header);
                       WriteSettingString(Setting::LastDescription, description);
                   });
    // Wiped whatever the write's outcome, because the entry text holds the new entry's secrets.
    SecureWipe(*entry);
}

void CMainFrame::OnCreateNewCategory()
{
    if (!RequireOpenVault(QStringLiteral("Error you need to enter the database password.")))
        return;
    CNewCategoryDlg dialog(this);
    if (dialog.DoModal() != IDOK)
        return;

    // The current selection is saved before the rebuild, as the entry commands save theirs.
    WriteOpenVault(
        [&dialog](const std::string& current, bool, QString&) { return AppendCategory(current, dialog.m_strName); },
        QStringLiteral("Error saving new entry to database."), true, [this] { SaveLastSelection(); });
}

void CMainFrame::OnEditCategory()
{
    if (!RequireOpenVault(QStringLiteral("Error you must first enter the database password.")))
        return;
    // Without a tree view there is nothing to pick from, and the command ends without a message.
    if (!GetTreeView())
        return;
    const QString selectMessage = QStringLiteral("Please select a category on the left window pane to edit.");
    const std::optional<std::size_t> selected = SelectedRecordIndex();
    const std::string oldName = selected ? GetTagValue(m_records[*selected], Tag::Header) : std::string();
    // An empty name covers both no selection and a selected record that has no header.
    if (oldName.empty()) {
        ShowMessage(this, selectMessage);
        return;
    }

    CNewCategoryDlg dialog(this);
    dialog.m_strOldName = oldName;
    if (dialog.DoModal() != IDOK)
        return;
    // A "No" to the merge question ends the command with the vault untouched.
    if (!MayRenameCategoryOnto(oldName, dialog.m_strName))
        return;

    WriteOpenVault(
        [&](const std::string& current, bool, QString& refusal) {
            // The rename is applied to the current file text. When oldName is no longer in it,
            // nullopt comes back and refusal is set, so the user learns why nothing was written.
            std::optional<std::string> renamed = RenameCategory(current, oldName, dialog.m_strName);
            if (!renamed)
                refusal = QStringLiteral(
                              "Error, the category \"%1\" is no longer in the database file. "
                              "Nothing was changed.")
                              .arg(FromVault(oldName));
            return renamed;
        },
        QStringLiteral("Error saving new category to database."));
}

bool CMainFrame::MayRenameCategoryOnto(const std::string& oldName, const std::string& newName)
{
    // Categories whose names differ only in case are one: a new name that another category
    // already has joins the two, which the user is asked about first.
    const CLeftView* tree = GetTreeView();
    // A name that folds to the old one, such as "Bank" renamed to "bank", only changes case and is
    // allowed without asking. So is any name when there is no tree view.
    const std::string folded = FoldCase(newName);
    if (!tree || folded == FoldCase(oldName))
        return true;
    for (const RecordTreeCategory& category : tree->Model()->Categories()) {
        // The first category whose folded name matches decides, through the user's answer. The
        // category being renamed never matches here, since its folded name was ruled out above.
        if (FoldCase(category.name) != folded)
            continue;
        return ShowMessage(this,
                           QStringLiteral("A category named '%1' already exists. Rename '%2' to '%3' and put its "
                                          "entries into '%1'?")
                               .arg(FromVault(category.name), FromVault(oldName), FromVault(newName)),
                           MessageButtons::YesNo) == IDYES;
    }
    // No other category has this name, so the rename goes ahead.
    return true;
}

void CMainFrame::OnEditEntry()
{
    if (!RequireOpenVault(QStringLiteral("Error you must first enter the database password.")))
        return;
    if (!GetTreeView())
        return;
    const std::optional<std::size_t> selected = SelectedRecordIndex();
    // Only entry records can be edited. No selection, or a selected category, gets the prompt.
    if (!selected || !IsEntryRecord(m_records[*selected])) {
        ShowMessage(this, QStringLiteral("Please select an entry on the left window pane to edit."));
        return;
    }
    // oldText is the entry as it was opened. ReplaceEntry later looks for exactly this text in the
    // current file.
    std::string oldText = EntryTextOf(m_records[*selected]);

    // The credit card flag in the entry picks its editor. No category is preselected; the editor
    // gets the entry text instead.
    std::optional<std::string> newText =
        IsFlagSet(FindTagValue(oldText, Tag::CreditCard))
            ? RunEntryEditor<CNewCreditCardEntryDlg>(this, EditorCategories(), std::string(), oldText)
            : RunEntryEditor<CCreateNewEntryDlg>(this, EditorCategories(), std::string(), oldText);
    if (!newText) {
        // A cancelled edit still wipes oldText, which holds the entry's secrets.
        SecureWipe(oldText);
        return;
    }

    WriteOpenVault(
        [&](std::string& current, bool, QString& refusal) {
            // When oldText is no longer found in the file exactly as opened, nullopt comes back.
            // An entry changed elsewhere is then left as it is rather than written over.
            std::optional<std::string> edited = ReplaceEntry(std::move(current), oldText, *newText);
            if (!edited)
                refusal = QStringLiteral(
                    "Error, the selected entry is no longer in the database file as it "
                    "was opened. Nothing was changed.");
            return edited;
        },
        QStringLiteral("Error saving new entry to database."), true,
        [&newText] {
            // The rebuilt tree selects the edited entry.
            WriteSettingString(Setting::LastHeader, GetTagValue(*newText, Tag::Header));
            WriteSettingString(Setting::LastDescription, GetTagValue(*newText, Tag::Description));
        });
    // Both texts are wiped after the write, whatever its outcome.
    SecureWipe(oldText);
    SecureWipe(*newText);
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
    // Entries go to DeleteSelectedEntry, which asks its own question. Everything past this point
    // deletes a category.
    if (IsEntryRecord(m_records[*selected])) {
        DeleteSelectedEntry();
        return;
    }
    const std::string name = GetTagValue(m_records[*selected], Tag::Header);
    // A record without a header cannot be named for removal, so it is treated as no selection.
    if (name.empty()) {
        ShowMessage(this, selectMessage);
        return;
    }
    if (ShowMessage(this, QStringLiteral("Delete the category '%1' and all the entries it holds?").arg(FromVault(name)),
                    MessageButtons::YesNo) != IDYES)
        return;

    // Deleted from the file as it is now, so that what another program added stays.
    WriteOpenVault(
        [&name](const std::string& current, bool, QString& refusal) {
            // The category is removed by name from the current file text. Nullopt means the name
            // is gone from the file.
            std::optional<std::string> document = RemoveCategoryFromText(current, name);
            if (!document)
                refusal = QStringLiteral(
                              "The category \"%1\" is no longer in the database file; another program "
                              "removed it. Nothing was deleted.")
                              .arg(FromVault(name));
            return document;
        },
        QStringLiteral("Error saving deleting category from database."));
}

void CMainFrame::DeleteSelectedEntry()
{
    if (!GetTreeView())
        return;
    // The selection is read again here rather than taken from the caller.
    const std::optional<std::size_t> selected = SelectedRecordIndex();
    if (!selected) {
        ShowMessage(this, QStringLiteral("Please select an entry on the left window pane to delete."));
        return;
    }
    // The question names what goes, so that a slip of the mouse is seen before it costs an entry.
    const std::string& shown = m_records[*selected];
    const QString description = FromVault(GetTagValue(shown, Tag::Description));
    const std::string header = GetTagValue(shown, Tag::Header);
    // For example, description "Mail" in header "Work" asks "Delete the entry 'Mail' in 'Work'?".
    // With an empty header, only 'Mail' is named.
    const QString question = header.empty()
                                 ? QStringLiteral("Delete the entry '%1'?").arg(description)
                                 : QStringLiteral("Delete the entry '%1' in '%2'?").arg(description, FromVault(header));
    if (ShowMessage(this, question, MessageButtons::YesNo) != IDYES)
        return;

    // Deleted from the file as it is now, found by its text; the last entry of a category
    // leaves the category behind, empty.
    std::string record = m_records[*selected];
    // Shared by both ways of removing. It turns nullopt into the refusal text and passes any
    // document through unchanged.
    const auto refusedWhenGone = [](std::optional<std::string> document, QString& refusal) {
        if (!document)
            refusal = QStringLiteral(
                "The selected entry is no longer in the database file; another program "
                "changed or removed it. Nothing was deleted.");
        return document;
    };
    // Two changes are given: one on the file text, and one on the held record list as fromList,
    // which WriteOpenVault passes on to WriteThroughRoad. The empty braces mean nothing runs
    // before the rebuild.
    WriteOpenVault([&](const std::string& current, bool,
                       QString& refusal) { return refusedWhenGone(RemoveRecordFromText(current, record), refusal); },
                   QStringLiteral("Error saving deleting entry from database."), true, {},
                   [&](QString& refusal) { return refusedWhenGone(RemoveRecordFromList(m_records, record), refusal); });
    SecureWipe(record);
}

void CMainFrame::OnBackupDatabase()
{
    // Held for the whole function, so its destructor runs on every return path.
    const CTreeFocusOnExit focus(this);
    if (!RequireOpenVault(QStringLiteral("Error you must first enter the database password before backing it up.")))
        return;
    // A backup needs a file path to read from.
    if (m_strVaultPath.empty()) {
        ShowMessage(this, QStringLiteral("Error you must first load a database before backing it up."));
        return;
    }
    CBackupDlg dialog(this);
    // The suggested name is built from the vault path and the current time.
    dialog.m_strSuggestedName = SuggestedBackupName(m_strVaultPath, Clock::Now());
    dialog.m_strVaultPassword = m_strVaultPassword;
    dialog.m_strVaultPath = m_strVaultPath;
    // The dialog gets its own clone of the key, not the frame's object.
    if (m_pVaultKey)
        dialog.m_pVaultKey = m_pVaultKey->Clone();
    // The backup is made from the file as it is now, read under the vault's lock.
    bool changedElsewhere = false;
    bool opens = true;
    // The callback may run more than once. changedElsewhere accumulates with ||, so a change seen
    // on any read stays noted, while opens reflects only the latest read.
    dialog.m_readVault = [this, &changedElsewhere, &opens](std::string& text) {
        // The lock is held for the read, waiting up to kPatience for other writers.
        const VaultFileLock lock(m_strVaultPath, VaultFileLock::kPatience);
        changedElsewhere = changedElsewhere || m_vaultFile.ChangedOnDisk(m_strVaultPath);
        const VaultRead read = ReadOpenVault(text);
        opens = read.IsRead();
        return read;
    };
    // How the dialog ended does not matter. If the last read failed, the vault is closed. If a
    // change elsewhere was seen, the tree is reloaded, and a failed reload also closes the vault.
    dialog.DoModal();
    if (!opens)
        VaultNoLongerOpens(true);
    else if (changedElsewhere && !ReloadVaultFromFile(true))
        VaultNoLongerOpens(true);
}

void CMainFrame::OnRestoreDatabase()
{
    const CTreeFocusOnExit focus(this);
    CRestoreDlg dialog(this);
    dialog.m_strCurrentVaultPath = m_strVaultPath;
    if (dialog.DoModal() != IDOK)
        return;

    // The restored file becomes the vault, with the dialog's password and key, before it is
    // loaded.
    TakeVault(dialog.m_strRestorePath, dialog.m_strPassword);
    AdoptVaultKey(std::move(dialog.m_pVaultKey));
    if (!LoadTakenVault().IsRead()) {
        ShowMessage(this, QStringLiteral("Failed to load database."));
        // A vault that did not load does not keep its password.
        ForgetVaultPassword();
    }
}
