#pragma once

#include <optional>
#include <string>
#include <string_view>

// An entry's Expires value is a file-time count: 100-nanosecond intervals since
// 1 January 1601 UTC, in decimal. Empty means the password never expires.

// The local date of an Expires value as "Monday, January 10, 2005" (English names
// whatever the locale), and whether that moment, in whole seconds, lies strictly before
// now (Clock). A value that is no decimal count, or is no date from year 1601 to 9999,
// reads as empty: an empty text and not expired.
std::string FormatExpiry(std::string_view expires, bool& expired);

// Only the flag of FormatExpiry, without building the text.
bool IsExpired(std::string_view expires);
// The same against a given now (seconds since 1970 UTC), for readers that check many values
// at one moment. Comparing two moments needs no local time; only a value within a day of
// the first or last date shown is checked against its local date.
bool IsExpired(std::string_view expires, long long nowSeconds);
// The moment of an Expires value in seconds since 1970 UTC; nothing when the password never
// expires (the value is empty or unreadable, as IsExpired reads it). IsExpired(expires, now)
// is ExpirySeconds(expires) < now.
std::optional<long long> ExpirySeconds(std::string_view expires);

// The local date of an Expires value as "YYYY-MM-DD", the form exports, imports and
// karvola-cli use; empty when the value is empty or unreadable (never expires).
std::string ExpiryIsoDate(std::string_view expires);
// The Expires value of a local date "YYYY-MM-DD" (the start of that day: the password has
// expired from that day on); nothing when the text is no such date, or one outside the years
// an expiry is shown for (1601 to 9999).
std::optional<std::string> ExpiresFromIsoDate(std::string_view date);

// Whether the expired-passwords notice may be shown: the setting "DontShowExpireDlg"
// (default 0) is 0.
bool ExpiredNoticeWanted();
