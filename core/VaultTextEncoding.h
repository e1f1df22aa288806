#pragma once

// The encoding of a vault's text: Windows-1252 in legacy vaults and in format-2 vaults of the
// first text revision, UTF-8 in NFC from the revision that also carries record ids.
enum class VaultTextEncoding { Cp1252, Utf8 };
