// The open vault's text encoding at the window's edge (ui/UiText): what the tree, the detail
// pane, the editors, the tray menu and printing show, and what the editors store.

#include "app/MainFrame.h"

#include "core/SecureWipe.h"
#include "core/VaultFileGuard.h"
#include "core/VaultRevision.h"
#include "core/VaultText.h"
#include "core/VaultTextEncoding.h"
#include "ui/UiText.h"

#include <algorithm>
#include <chrono>
#include <utility>

void CMainFrame::AdoptVaultTextEncoding(std::string& text)
{
    // A format-2 vault of the first revision holds Windows-1252 text; its UTF-8 revision is
    // written back at once, only over the very file the text came from, so that every edit
    // from the first on may hold text of any language and carries its change time. When
    // another writer holds the lock or changed the file, the text stays as it is (and is shown
    // and edited as Windows-1252) until the next read.
    if (m_vaultFormat == VaultFormat::Format2 && IsVaultText(text) &&
        VaultTextEncodingOf(text) == VaultTextEncoding::Cp1252) {
        std::string converted = ConvertVaultTextToUtf8Revision(text);
        const VaultFileLock lock(m_strVaultPath, std::chrono::milliseconds(0));
        if (!lock.Busy() && !m_vaultFile.ChangedOnDisk(m_strVaultPath) &&
            VaultSession::WriteOpenVault(converted).IsOk()) {
            m_vaultFile.Remember(m_strVaultPath);
            SecureWipe(text);
            text = std::move(converted);
        }
        SecureWipe(converted);
    }
    SetOpenVaultTextEncoding(VaultTextEncodingOf(text));
}

void CMainFrame::AdoptRecordsTextEncoding(std::vector<std::string>& records, const std::string& version)
{
    // Records of the UTF-8 revision carry ids; a format-2 vault whose records carry none is of
    // the first revision (or empty) and is written back in the UTF-8 revision as its text is.
    const bool carriesIds = VaultTextEncodingOf("<Version>" + version + "</Version>") == VaultTextEncoding::Utf8 ||
                            std::any_of(records.begin(), records.end(),
                                        [](const std::string& record) { return !RecordIdOf(record).empty(); });
    if (carriesIds || m_vaultFormat != VaultFormat::Format2) {
        SetOpenVaultTextEncoding(carriesIds ? VaultTextEncoding::Utf8 : VaultTextEncoding::Cp1252);
        return;
    }
    std::string text = MakeSavedDocument(records);
    AdoptVaultTextEncoding(text);
    if (OpenVaultTextEncoding() == VaultTextEncoding::Utf8) {
        for (std::string& record : records)
            SecureWipe(record);
        records = SplitRecords(text);
    }
    SecureWipe(text);
}
