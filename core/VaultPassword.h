#pragma once

#include "core/VaultKey.h"
#include "core/VaultTextEncoding.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Which bytes of a vault password go into the key. Passwords reach the core as the user typed
// them, in UTF-8; a password that is no valid UTF-8 is taken as Windows-1252 bytes, as callers
// gave them before the UTF-8 revision (karvola-cli and the window then keep working either way).
//
//  - legacy format: the password's Windows-1252 bytes (cut or padded to 32 by the cipher);
//  - format 2, UTF-8 revision: the password's UTF-8 bytes in NFC;
//  - format 2, first revision: its Windows-1252 bytes.
// The revision is inside the encrypted text, so a reader of a format-2 file tries the NFC
// UTF-8 bytes first and, when the tag does not verify and the password's Windows-1252 bytes
// differ from them, those bytes. Every password that opened a vault before still opens it; a
// save in the UTF-8 revision re-keys a vault whose key came from Windows-1252 bytes.

// The password as UTF-8 text: valid UTF-8 as it is, anything else decoded as Windows-1252.
std::string PasswordAsUtf8(std::string_view password);
// The bytes of `password` for a text of `encoding`: NFC UTF-8, or Windows-1252 (the UTF-8
// bytes when the code page cannot hold a character: no earlier vault can have such a password).
std::string PasswordBytesFor(std::string_view password, VaultTextEncoding encoding);
// The byte forms a format-2 reader tries, in order, each once.
std::vector<std::string> Format2PasswordCandidates(std::string_view password);

// A key for the format-2 file `fileBytes` (its header already accepted) whose tag verifies:
// derived from each of Format2PasswordCandidates in turn. Nothing when none verifies
// (`noMemory` then says whether a derivation failed for memory). A key from Windows-1252
// bytes that differ from the NFC UTF-8 bytes says so (VaultKey::FromCp1252Password).
std::unique_ptr<VaultKey> DeriveKeyForFormat2File(std::string_view fileBytes, std::string_view password,
                                                  const VaultSalt& salt, KdfFigures figures, bool& noMemory);
// Whether the tag of the format-2 file `fileBytes` verifies under `key` (nothing is decrypted).
bool Format2TagVerifies(std::string_view fileBytes, const VaultKey& key);
