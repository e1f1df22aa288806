#pragma once

// The vault the open benchmarks read: `entries` logon entries spread over ten categories,
// one in ten with an expiry date. With `categoryRecordsFirst` the categories' own records
// stand before their entries, which makes every open drop them and write the vault back.

#include "core/VaultFile.h"
#include "core/VaultText.h"
#include "core/VaultTextEncoding.h"

#include <iterator>
#include <string>
#include <vector>

namespace benchvault {

inline constexpr const char* kPassword = "correct horse battery staple";

inline std::string MakeText(int entries, bool categoryRecordsFirst)
{
    static const char* const kCategories[] = {"Email accounts", "Web sites", "Credit Cards", "Banking", "Shopping",
                                              "work",           "Work",      "Games",        "Travel",  "Utilities"};
    std::vector<std::string> records;
    if (categoryRecordsFirst) {
        for (const char* name : kCategories)
            records.push_back(MakeCategoryRecordInMemory(name));
    }
    for (int i = 0; i < entries; ++i) {
        LogonFields fields;
        fields.header = kCategories[(i * 7) % std::size(kCategories)];
        fields.description = "Entry " + std::to_string((i * 7919) % entries) + " of the vault";
        fields.userId = "user" + std::to_string(i) + "@example.com";
        fields.password = "pw-" + std::to_string(i * 2654435761u);
        fields.url = "https://site" + std::to_string(i) + ".example.com/login";
        fields.notes = i % 3 == 0 ? "Security question: first pet\r\nAnswer: none" : "";
        fields.expires = i % 10 == 0 ? "127000000000000000" : "";
        fields.lockDownBrowser = "FALSE";
        // Kept without the <Entry> wrapper, as the record list holds records.
        records.push_back(GetTagValue(MakeLogonRecord(fields), "Entry"));
    }
    return MakeSavedDocument(records);
}

// The text as a new format-2 vault holds it: the UTF-8 revision, every record with its id.
inline std::string MakeFormat2Text(int entries)
{
    return ConvertVaultTextToUtf8Revision(MakeText(entries, false));
}

inline bool Write(const std::string& path, int entries, bool categoryRecordsFirst = false)
{
    return SaveDatabase(path, kPassword, MakeText(entries, categoryRecordsFirst));
}

}  // namespace benchvault
