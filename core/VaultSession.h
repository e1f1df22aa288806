#pragma once

#include "core/RecordList.h"
#include "core/VaultFile.h"
#include "core/VaultKey.h"
#include "core/VaultRecordReader.h"

#include <memory>
#include <string>
#include <vector>

// The secrets of the vault a program has open: its path, its password, the key derived from
// that password for a format-2 vault (with the salt and figures it belongs to), and its record
// list. This is their one owner: the password, the key and every record are wiped when they
// are replaced, forgotten, and when the owner goes. The members are public under the names the
// main window has always shown them by; change them through the functions so nothing is left
// behind in memory.
class VaultSession {
public:
    VaultSession() = default;
    ~VaultSession();
    VaultSession(const VaultSession&) = delete;
    VaultSession& operator=(const VaultSession&) = delete;

    // True while a password is held: a vault is open and its password not forgotten.
    bool HasVaultPassword() const { return !m_strVaultPassword.empty(); }
    // Makes path and password the open vault's; the old password and key are wiped.
    void SetVault(const std::string& path, const std::string& password);
    // Wipes the password and the key derived from it; path and records stay.
    void ForgetVaultPassword();
    // Replaces the record list and the entries of it that have a web site; the old records are
    // wiped.
    void ReplaceRecords(std::vector<std::string> records, std::vector<ListedWebSite> webSites = {});
    // Wipes the password, the key and every record.
    void ForgetSecrets();
    // Keeps `key`, derived from the current password for the vault at the current path (by the
    // dialog that wrote it), so the next read needs no derivation.
    void AdoptVaultKey(std::unique_ptr<VaultKey> key);

    // Reads the open vault's file with its password. The kept key serves while the file's
    // header names its salt and figures, so re-reading the vault derives no key; the format
    // found becomes the one the vault is saved in.
    VaultRead ReadOpenVault(std::string& text);
    // The same, splitting the text into records as it is decrypted, never holding it whole.
    VaultRead ReadOpenVaultRecords(VaultRecords& records);
    // Writes `text` to the open vault's file in the vault's format, with the kept key.
    FileStatus WriteOpenVault(const std::string& text);

    std::vector<std::string> m_records;                // record texts of the open vault
    std::vector<ListedWebSite> m_webSites;             // the entries of m_records with a web site
    std::string m_strVaultPath;                        // vault file last chosen
    std::string m_strVaultPassword;                    // empty: no vault open, or the password was forgotten
    VaultFormat m_vaultFormat = VaultFormat::Format2;  // the format the open vault was read in
    std::unique_ptr<VaultKey> m_pVaultKey;             // format 2: the key of m_strVaultPassword
    VaultKeyDeriver m_deriveVaultKey;                  // how a key is derived; empty: on the spot
};
