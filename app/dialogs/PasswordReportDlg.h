#pragma once

#include "core/PasswordReport.h"
#include "ui/Dialog.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// Tools > "Password Report...": the open vault's password health in one list. Every logon
// entry with its strength band, weakest first; the entries that share a password (named, the
// password never shown); those expired or expiring within 30 days; and, where the vault says
// when passwords changed, those unchanged for over a year. Double-clicking an entry (or Enter
// on it) closes the report with IDOK and m_nSelectedRecord naming the entry, for the tree to
// select.
class CPasswordReportDlg : public CDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 33241;
    static constexpr int IDC_REPORT_LIST = 33253;

    // records: the record list the report was built from, which names its entries.
    CPasswordReportDlg(const std::vector<std::string>& records, const PasswordReport& report,
                       VaultTextEncoding encoding, QWidget* parent = nullptr);

    QTreeWidget* ReportList() const { return m_pList; }
    // The entry rows of a section, by the section's heading.
    std::vector<QTreeWidgetItem*> SectionRows(const QString& heading) const;
    // What a double click on a row does.
    void OnItemActivated(QTreeWidgetItem* item);

    // On IDOK: the index of the chosen entry in the record list.
    std::optional<std::size_t> m_nSelectedRecord;

    static const QString kStrengthHeading;
    static const QString kReusedHeading;
    static const QString kExpiringHeading;
    static const QString kUnchangedHeading;

private:
    QTreeWidgetItem* AddSection(const QString& heading, std::size_t count);
    QTreeWidgetItem* AddEntryRow(QTreeWidgetItem* parent, std::size_t record, const QString& finding);

    const std::vector<std::string>& m_records;
    VaultTextEncoding m_encoding;
    QTreeWidget* m_pList = nullptr;
};
