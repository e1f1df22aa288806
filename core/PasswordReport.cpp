/*
 * Walks a record list once to build the password health report, holding each password only until
 * the pass ends. Strength, reuse, expiry and age are all gathered in that one pass. Reuse is found
 * through a map keyed by views into the held passwords, and that map is emptied before they are
 * wiped. The rated list is sorted at the end.
 */
#include "core/PasswordReport.h"

#include "core/VaultRevision.h"

#include "core/Expiry.h"
#include "core/SecureWipe.h"
#include "core/VaultText.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

std::optional<long long> RecordChangeSeconds(std::string_view record)
{
    // Records of the UTF-8 revision carry the time of their last change; a record converted
    // from the first revision has the converted time, which says nothing of the password.
    const RecordIdentity identity = ReadRecordIdentity(record);
    if (identity.changed.empty() || identity.changed == kConvertedTime)
        return std::nullopt;
    const std::optional<Clock::TimePoint> changed = ParseChangeTime(identity.changed);
    if (!changed)
        return std::nullopt;
    return std::chrono::duration_cast<std::chrono::seconds>(changed->time_since_epoch()).count();
}

PasswordReport BuildPasswordReport(const std::vector<std::string>& records, VaultTextEncoding encoding,
                                   long long nowSeconds, const ChangeTimeReader& changeTime)
{
    PasswordReport report;
    // The passwords are held only while the report is built, then wiped.
    std::vector<std::string> passwords(records.size());
    // Keys view strings in passwords, which never resizes, so they stay valid; each maps a
    // password to the first record holding it.
    std::unordered_map<std::string_view, std::size_t> firstWithPassword;
    std::unordered_map<std::size_t, std::size_t> groupOfFirst;
    std::vector<std::size_t> expiringSoon;

    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string& record = records[i];
        if (!IsEntryRecord(record) || IsCreditCardRecord(record))
            continue;
        passwords[i] = GetTagValue(record, Tag::Password);
        const std::string& password = passwords[i];
        if (!password.empty()) {
            report.rated.push_back({i, RatePassword(password, EntryWeakWords(record), encoding)});
            // Records 2, 5 and 9 sharing one password: at 5 a group {2} is opened and 5 is added,
            // and at 9 it becomes {2, 5, 9}; groupOfFirst finds the group through record 2.
            const auto [first, isNew] = firstWithPassword.try_emplace(password, i);
            if (!isNew) {
                auto [group, newGroup] = groupOfFirst.try_emplace(first->second, report.reused.size());
                if (newGroup)
                    report.reused.push_back({first->second});
                report.reused[group->second].push_back(i);
            }
        }

        // Entries without a password are still checked for expiry; expired ones are listed at
        // once, while those due within the window wait so that they follow every expired one.
        const std::string expires = GetTagValue(record, Tag::Expires);
        if (IsExpired(expires, nowSeconds))
            report.expiring.push_back({i, true});
        else if (IsExpired(expires, nowSeconds + kExpiringWithinSeconds))
            expiringSoon.push_back(i);

        if (const std::optional<long long> changed = changeTime(record)) {
            report.changeTimesKnown = true;
            // Any record with a known time sets changeTimesKnown, even when none is old enough to
            // list.
            if (nowSeconds - *changed > kUnchangedForSeconds)
                report.unchanged.push_back(i);
        }
    }
    firstWithPassword.clear();
    for (std::string& password : passwords)
        SecureWipe(password);

    std::stable_sort(report.rated.begin(), report.rated.end(),
                     [](const RatedEntry& a, const RatedEntry& b) { return a.strength.bits < b.strength.bits; });
    for (const std::size_t i : expiringSoon)
        report.expiring.push_back({i, false});
    return report;
}
