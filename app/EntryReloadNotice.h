#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

// What a reload of the vault from its file (another program's change) did to the entry the
// user has selected, which is also the entry just saved: the rebuilt tree selects it.
enum class EntryFate { Kept, Changed, Removed };

// The fate of `shown` (a record as the tree held it) among the reloaded `records`: found by its
// id in a vault of the UTF-8 revision, else by its category and description.
EntryFate FateOfEntry(std::string_view shown, const std::vector<std::string>& records);

// The status text naming the entry when it was changed or removed; empty when it was kept.
QString EntryFateMessage(EntryFate fate, std::string_view shown);

// The status text after a reload: the entry's fate when it was changed or removed, else
// `generic`.
QString ReloadStatusText(std::string_view shown, const std::vector<std::string>& records, const QString& generic);
