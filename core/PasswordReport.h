#pragma once

#include "core/PasswordStrength.h"
#include "core/VaultTextEncoding.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The vault's password health: how strong each logon entry's password is, which passwords
// more than one entry uses, which have expired or expire soon, and which have not changed
// for a long time. It names entries by their place in the record list and never holds a
// password, so the window and karvola-cli can show all of it.

// How far ahead the report looks for passwords about to expire.
inline constexpr long long kExpiringWithinSeconds = 30LL * 24 * 60 * 60;
// How long a password may stay unchanged before the report lists it.
inline constexpr long long kUnchangedForSeconds = 365LL * 24 * 60 * 60;

struct RatedEntry {
    std::size_t record;  // index into the records the report was built from
    PasswordStrength strength;
};

struct ExpiringEntry {
    std::size_t record;
    bool expired;  // already expired; otherwise it expires within kExpiringWithinSeconds
};

struct PasswordReport {
    // Every logon entry with a password, weakest first (record order among equals).
    std::vector<RatedEntry> rated;
    // Entries that share one password, each group in record order, groups by their first entry.
    std::vector<std::vector<std::size_t>> reused;
    // Expired first, then those expiring within kExpiringWithinSeconds, each in record order.
    std::vector<ExpiringEntry> expiring;
    // Entries whose password has not changed for kUnchangedForSeconds, in record order; only
    // where the records say when they changed (changeTimesKnown).
    std::vector<std::size_t> unchanged;
    bool changeTimesKnown = false;
};

// When a record's password last changed, in seconds since 1970 UTC; nothing where the record
// does not say.
using ChangeTimeReader = std::function<std::optional<long long>(std::string_view record)>;

// The change time a record carries. Records of today's vault texts carry none, so the report
// leaves its "unchanged" list out; this is the one place that learns to read it.
std::optional<long long> RecordChangeSeconds(std::string_view record);

// Builds the report over a record list (category records and credit cards are passed over).
PasswordReport BuildPasswordReport(const std::vector<std::string>& records, VaultTextEncoding encoding,
                                   long long nowSeconds, const ChangeTimeReader& changeTime = RecordChangeSeconds);
