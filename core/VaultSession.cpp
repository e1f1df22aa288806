/*
 * Holds one open vault's path, password, derived key and records, and passes them with the kept
 * format to the vault file reader and writer. The old password and records are wiped, and the old
 * key released, before they are replaced or dropped.
 */
#include "core/VaultSession.h"

#include "core/SecureWipe.h"

#include <utility>

VaultSession::~VaultSession()
{
    ForgetSecrets();
}

void VaultSession::SetVault(const std::string& path, const std::string& password)
{
    m_strVaultPath = path;
    // Wiping before assigning keeps the old password's bytes from surviving in a buffer the
    // assignment might free or only partly overwrite.
    ForgetVaultPassword();
    m_strVaultPassword = password;
}

void VaultSession::ForgetVaultPassword()
{
    SecureWipe(m_strVaultPassword);
    m_pVaultKey.reset();
}

void VaultSession::ReplaceRecords(std::vector<std::string> records, std::vector<ListedWebSite> webSites)
{
    // Wiped first, because move assignment frees the old buffers with their text still in them.
    for (std::string& record : m_records)
        SecureWipe(record);
    m_records = std::move(records);
    m_webSites = std::move(webSites);
}

void VaultSession::ForgetSecrets()
{
    ForgetVaultPassword();
    ReplaceRecords({});
}

void VaultSession::AdoptVaultKey(std::unique_ptr<VaultKey> key)
{
    m_pVaultKey = std::move(key);
}

VaultRead VaultSession::ReadOpenVault(std::string& text)
{
    const VaultRead read = ReadVaultFile(m_strVaultPath, m_strVaultPassword, text, m_pVaultKey, m_deriveVaultKey);
    // A failed read keeps the earlier format, so a later write still uses the one last read.
    if (read.IsRead())
        m_vaultFormat = read.format;
    return read;
}

VaultRead VaultSession::ReadOpenVaultRecords(VaultRecords& records)
{
    const VaultRead read =
        ReadVaultFileRecords(m_strVaultPath, m_strVaultPassword, records, m_pVaultKey, m_deriveVaultKey);
    if (read.IsRead())
        m_vaultFormat = read.format;
    return read;
}

FileStatus VaultSession::WriteOpenVault(const std::string& text)
{
    return WriteVaultFile(m_strVaultPath, m_strVaultPassword, text, m_vaultFormat, m_pVaultKey);
}
