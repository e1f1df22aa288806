#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The changes the program makes to a vault, as functions of the vault's text or record list.
// Callers read the vault, call one of these, save what comes back and show the result; none
// of them touches a file. Texts left behind that held secrets are the caller's to wipe.

// --- Changes to the vault text as read from the file. ---
// The text with a new entry record ("<Entry>...</Entry>") appended; a doubled wrapper the
// record leaves behind is undone.
std::string AppendEntry(std::string&& text, std::string_view entry);
// The text with a new, empty category appended.
std::string AppendCategory(std::string_view text, std::string_view name);
// The text with every "<Header>oldName</Header>" made "<Header>newName</Header>" (the name
// as written, letter case included): the category and all its entries move. Nothing when the
// text holds no such field.
std::optional<std::string> RenameCategory(std::string_view text, std::string_view oldName, std::string_view newName);
// The text with every copy of an entry's text replaced by its edited text (a vault may hold
// the same entry twice). When the edit moves the last entry out of its category (names
// compared ignoring letter case), the category stays: a category record is appended.
// Nothing when the text no longer holds the entry as it was.
// The text is taken over when the entry is found (and left as it was when not), so that a
// large vault is not copied to change one entry.
std::optional<std::string> ReplaceEntry(std::string&& text, std::string_view oldEntry, std::string_view newEntry);
// What ReplaceAll gives, made in the text's own memory where it has room (the text is a vault's,
// full of secrets: what it no longer holds is wiped, and a text that must grow is copied and
// the old memory wiped, never left behind).
// Returns how many were replaced.
std::size_t ReplaceAllInPlace(std::string& text, std::string_view from, std::string_view to);
// An entry's text as it stands in the vault file: its record wrapped in "<Entry>"..."</Entry>".
std::string EntryTextOf(std::string_view record);

// --- Changes to the record list. ---
// The saved document of the records without a category: its category record and every
// entry whose category is exactly `name` go; names that differ in letter case stay.
std::string DocumentWithoutCategory(const std::vector<std::string>& records, std::string_view name);

// What RemoveEntry took out, so that UndoRemoveEntry can put it back.
struct RemovedEntry {
    std::size_t index = 0;
    std::string record;
    bool categoryAdded = false;  // a record of its emptied category was appended
};
// Removes the record at `index` from the list. When it was the last record of its category
// (names compared ignoring letter case) the category stays: a category record is appended.
RemovedEntry RemoveEntry(std::vector<std::string>& records, std::size_t index);
// Puts back what RemoveEntry took out of the same list.
void UndoRemoveEntry(std::vector<std::string>& records, RemovedEntry& removed);

// --- Deleting from the vault text as read from the file, so that what another program
// changed meanwhile stays. Both give the saved document of what is left. ---
// The text without the category `name`: its record and every entry whose category is exactly
// `name` go. Nothing when the text holds no record of that category any more.
std::optional<std::string> RemoveCategoryFromText(std::string_view text, std::string_view name);
// The text without one copy of `record` (a record as the record list holds it); when it was
// the last of its category, the category stays. It is the document as reading it leaves it:
// the category records a list puts before their entries, which reading drops, are left out.
// Nothing when the text no longer holds it.
std::optional<std::string> RemoveRecordFromText(std::string_view text, std::string_view record);
// The same from the record list built from that text, without building it again.
std::optional<std::string> RemoveRecordFromList(const std::vector<std::string>& records, std::string_view record);

// --- Backup and restore. ---
// A backup's text: the vault's text with the path of the vault it was made from in its
// OriginalPath field.
std::string MakeBackupText(std::string_view text, std::string_view originalPath);
// A restored vault's text: it is no backup, so its OriginalPath field is kept, empty.
std::string MakeRestoredText(std::string_view text);
// The OriginalPath a backup names, empty when it names none.
std::string BackupOriginalPath(std::string_view text);
// The name proposed for a backup of the vault at vaultPath made at moment (local time):
// "Backup My passwords 01-10-05" for "My passwords.kvf" on 10 January 2005.
std::string SuggestedBackupName(const std::string& vaultPath, std::chrono::system_clock::time_point moment);
