#pragma once

#include "core/ImportFile.h"
#include "core/ImportPlan.h"
#include "ui/Dialog.h"

#include <array>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;

// File > Import...: the preview of an import before anything is written. It reads the file
// with the chosen encoding (and, for a CSV of no known kind, the chosen column mapping), shows
// the first entries as they will become, and what the import adds, updates and skips, naming
// them; Import is enabled only for a file that reads and changes the vault. Passwords are
// never shown. The caller writes the import with ImportOptions() and ImportSettings().
class CImportDlg : public CDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 33301;
    static constexpr int IDC_IMPORT_FORMAT = 33302;
    static constexpr int IDC_IMPORT_ENCODING = 33303;
    static constexpr int IDC_IMPORT_CATEGORY = 33304;
    static constexpr int IDC_IMPORT_PREVIEW = 33305;
    static constexpr int IDC_IMPORT_SUMMARY = 33306;
    static constexpr int IDC_IMPORT_CHANGES = 33307;
    static constexpr int IDC_IMPORT_MAP_FIRST = 33308;  // one combo box per kMappableFields entry
    static constexpr int kPreviewRows = 20;

    // fileBytes: the file as read; vaultText: the open vault's text, planned against (wiped
    // when the dialog goes).
    CImportDlg(std::string fileName, std::string fileBytes, std::string vaultText, VaultTextEncoding encoding,
               QWidget* parent = nullptr);
    ~CImportDlg() override;

    const ImportOptions& Options() const { return m_options; }
    const ImportSettings& Settings() const { return m_settings; }
    // What the last preview found, for tests and the caller's closing message.
    const ImportRead& LastRead() const { return m_read; }
    const ImportPlan& LastPlan() const { return m_plan; }

protected:
    bool OnInitDialog() override;

private:
    void BuildControls();
    // Reads the file again with the current choices and shows what it gives.
    void Refresh();
    void ShowPreview();
    void ShowChanges();
    void FillMappingChoices();

    std::string m_fileName;
    std::string m_fileBytes;
    std::string m_vaultText;
    ImportOptions m_options;
    ImportSettings m_settings;
    ImportRead m_read;
    ImportPlan m_plan;
    bool m_mappingFilled = false;

    QLabel* m_format = nullptr;
    QComboBox* m_encoding = nullptr;
    QLineEdit* m_category = nullptr;
    QWidget* m_mappingBox = nullptr;
    std::array<QComboBox*, std::size(kMappableFields)> m_mapping{};
    QTableWidget* m_preview = nullptr;
    QLabel* m_summary = nullptr;
    QListWidget* m_changes = nullptr;
};
