#pragma once

#include <string>
#include <vector>

// The secrets of the vault a program has open: its path, its password and its record list.
// This is their one owner: the password and every record are wiped when they are replaced,
// forgotten, and when the owner goes. The members are public under the names the main
// window has always shown them by; change them through the functions so nothing is left
// behind in memory.
class VaultSession {
public:
    VaultSession() = default;
    ~VaultSession();
    VaultSession(const VaultSession&) = delete;
    VaultSession& operator=(const VaultSession&) = delete;

    // True while a password is held: a vault is open and its password not forgotten.
    bool HasVaultPassword() const { return !m_strVaultPassword.empty(); }
    // Makes path and password the open vault's; the old password is wiped.
    void SetVault(const std::string& path, const std::string& password);
    // Wipes the password; path and records stay.
    void ForgetVaultPassword();
    // Replaces the record list; the old records are wiped.
    void ReplaceRecords(std::vector<std::string> records);
    // Wipes the password and every record.
    void ForgetSecrets();

    std::vector<std::string> m_records;  // record texts of the open vault
    std::string m_strVaultPath;          // vault file last chosen
    std::string m_strVaultPassword;      // empty: no vault open, or the password was forgotten
};
