#pragma once

#include "core/UnicodeText.h"
#include "core/VaultTextEncoding.h"

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

// The one JSON shape of karvola-cli (--json), documented in karvola-cli(1). An entry is an
// object whose keys are fixed; a key is left out when the entry has no such field:
//   "id", "category", "description", "type" ("logon" or "card"),
//   logon: "user", "url", "notes", "expires" ("YYYY-MM-DD" or "never"), "lockDown" (true/false),
//          "password", "previousPassword" (secrets),
//   card:  "cardType", "nameOnCard", "cardExpiry", "bank", "billingName", "billingCompany",
//          "billingAddress1", "billingAddress2", "billingCity", "billingState",
//          "billingPostcode", "billingCountry", "billingEmail", "billingPhone",
//          "cardNumber", "cvv" (secrets).
// Secrets appear only when showSecrets. All text is UTF-8.

// `text` (UTF-8) as a JSON string, quotes included: control characters, quotes and back
// slashes escaped, invalid UTF-8 replaced by U+FFFD so the output always parses.
std::string JsonString(std::string_view text);

// One entry record as a JSON object, its text read in `encoding`.
void WriteEntryJson(std::ostream& out, std::string_view record, VaultTextEncoding encoding, bool showSecrets);
// {"entries":[...]} of the entry records among `records` (category records are left out).
void WriteEntriesJson(std::ostream& out, std::span<const std::string_view> records, VaultTextEncoding encoding,
                      bool showSecrets);
