/*
 * ReloadStatusText looks the shown record up among the reloaded ones with FateOfEntry and words
 * the result with EntryFateMessage, falling back to the caller's generic text when nothing was
 * shown or the entry is unchanged.
 */
#include "app/EntryReloadNotice.h"

#include "core/VaultRevision.h"
#include "core/VaultText.h"
#include "ui/UiText.h"

EntryFate FateOfEntry(std::string_view shown, const std::vector<std::string>& records)
{
    const std::string_view id = RecordIdOf(shown);
    const std::string header = GetTagValue(shown, Tag::Header);
    const std::string description = GetTagValue(shown, Tag::Description);
    for (const std::string& record : records) {
        // With an id, only the id decides; without one, both description and category must match,
        // and the first matching record is taken.
        const bool same = !id.empty() ? RecordIdOf(record) == id
                                      : GetTagValue(record, Tag::Description) == description &&
                                            GetTagValue(record, Tag::Header) == header;
        if (!same)
            continue;
        // Kept only when the body that ReadRecordIdentity reads is the same in both; any
        // difference counts as Changed.
        return ReadRecordIdentity(record).body == ReadRecordIdentity(shown).body ? EntryFate::Kept : EntryFate::Changed;
    }
    // No record matched, so the entry is reported as gone.
    return EntryFate::Removed;
}

QString EntryFateMessage(EntryFate fate, std::string_view shown)
{
    const QString description = FromVault(GetTagValue(shown, Tag::Description));
    const QString category = FromVault(GetTagValue(shown, Tag::Header));
    switch (fate) {
    case EntryFate::Changed:
        return QStringLiteral("  Another program changed the entry \"%1\" in %2; the new version is shown.")
            .arg(description, category);
    case EntryFate::Removed:
        return QStringLiteral("  Another program removed the entry \"%1\" in %2 from this vault.")
            .arg(description, category);
    case EntryFate::Kept:
        break;
    }
    return {};
}

QString ReloadStatusText(std::string_view shown, const std::vector<std::string>& records, const QString& generic)
{
    if (shown.empty())
        return generic;
    const QString fate = EntryFateMessage(FateOfEntry(shown, records), shown);
    return fate.isEmpty() ? generic : fate;
}
