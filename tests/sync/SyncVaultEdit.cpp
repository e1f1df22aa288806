// One change to a vault, made the way the window makes it: through the write road, under the
// writers' lock, on the file's current text. The two-device sync test drives its edits with it.
//
//   sync-vault-edit add VAULT CATEGORY DESCRIPTION PASSWORD
//   sync-vault-edit edit VAULT DESCRIPTION PASSWORD
//   sync-vault-edit rm VAULT DESCRIPTION
//
// The vault's password is the first line of standard input. Exit 0 when written, 1 when the
// entry is not there, 2 on wrong usage, 3 when the vault does not open, 5 when nothing could
// be written.

#include "core/SecureWipe.h"
#include "core/VaultEdits.h"
#include "core/VaultFileGuard.h"
#include "core/VaultSession.h"
#include "core/VaultText.h"
#include "core/VaultTextEncoding.h"
#include "core/VaultWriteRoad.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

// The record of the first entry described `description` in `text`, as the file holds it.
std::optional<std::string> FindEntry(const std::string& text, const std::string& description)
{
    for (std::string& record : SplitRecords(text)) {
        if (IsEntryRecord(record) && GetTagValue(record, Tag::Description) == description)
            return std::move(record);
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool usable =
        !args.empty() && ((args[0] == "add" && args.size() == 5) || (args[0] == "edit" && args.size() == 4) ||
                          (args[0] == "rm" && args.size() == 3));
    if (!usable) {
        std::cerr << "usage: sync-vault-edit add VAULT CATEGORY DESCRIPTION PASSWORD | edit VAULT DESCRIPTION PASSWORD"
                     " | rm VAULT DESCRIPTION\n";
        return 2;
    }
    std::string password;
    std::getline(std::cin, password);
    VaultSession session;
    session.SetVault(args[1], password);
    SecureWipe(password);
    std::string text;
    if (!session.ReadOpenVault(text).IsRead()) {
        std::cerr << "sync-vault-edit: " << args[1] << " does not open\n";
        return 3;
    }
    SecureWipe(text);
    VaultFileGuard guard;
    guard.Remember(args[1]);

    bool found = true;
    bool storable = true;
    const VaultTextChange change = [&](std::string& current, bool) -> std::optional<std::string> {
        // The words are UTF-8; the vault's text may be of the first revision (Windows-1252).
        const VaultTextEncoding encoding = VaultTextEncodingOf(current);
        std::vector<std::string> words;
        for (std::size_t i = 2; i < args.size(); ++i) {
            auto word = Utf8ToVaultText(args[i], encoding);
            storable = storable && word.has_value();
            words.push_back(word.value_or(""));
        }
        if (!storable)
            return std::nullopt;
        if (args[0] == "add") {
            LogonFields fields;
            fields.header = words[0];
            fields.description = words[1];
            fields.password = words[2];
            fields.expires = "";
            fields.lockDownBrowser = std::string(kFlagFalse);
            return AppendEntry(std::move(current), EntryTextOf(MakeLogonRecord(fields)));
        }
        const auto record = FindEntry(current, words[0]);
        found = record.has_value();
        if (!found)
            return std::nullopt;
        if (args[0] == "rm")
            return RemoveRecordFromText(current, *record);
        return ReplaceEntry(std::move(current), EntryTextOf(*record),
                            EntryTextOf(SetTagValue(*record, Tag::Password, words[1])));
    };
    VaultWriteResult result = WriteThroughRoad(session, guard, change);
    SecureWipe(result.document);
    if (!storable) {
        std::cerr << "sync-vault-edit: the vault's text cannot hold these words\n";
        return 2;
    }
    if (!found) {
        std::cerr << "sync-vault-edit: no entry '" << args[2] << "'\n";
        return 1;
    }
    if (!result.IsSaved()) {
        std::cerr << "sync-vault-edit: nothing was written to " << args[1] << "\n";
        return 5;
    }
    return 0;
}
