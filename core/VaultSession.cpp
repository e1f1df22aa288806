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
    ForgetVaultPassword();
    m_strVaultPassword = password;
}

void VaultSession::ForgetVaultPassword()
{
    SecureWipe(m_strVaultPassword);
}

void VaultSession::ReplaceRecords(std::vector<std::string> records)
{
    for (std::string& record : m_records)
        SecureWipe(record);
    m_records = std::move(records);
}

void VaultSession::ForgetSecrets()
{
    ForgetVaultPassword();
    ReplaceRecords({});
}
