/*
 * Builds a tree of four sections from a PasswordReport. Each section is a bold top-level item with
 * its heading and count, and under it one entry row per finding, named by the record's description
 * and header tags. Every entry row keeps its record index under a private item-data role.
 * OnItemActivated reads that index into m_nSelectedRecord and closes with IDOK; section items
 * carry no index and are ignored. m_records is a reference, so the caller's record list must
 * outlive the dialog.
 */
#include "app/dialogs/PasswordReportDlg.h"

#include "core/Expiry.h"
#include "core/VaultText.h"
#include "ui/UiText.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The item data of an entry row: its record's index.
constexpr int kRecordRole = Qt::UserRole + 1;

}  // namespace

// These texts are both the section titles and the keys that SectionRows matches exactly against
// column 0, so changing one changes both.
const QString CPasswordReportDlg::kStrengthHeading = QStringLiteral("Password strength, weakest first");
const QString CPasswordReportDlg::kReusedHeading = QStringLiteral("Passwords used by more than one entry");
const QString CPasswordReportDlg::kExpiringHeading = QStringLiteral("Expired or expiring within 30 days");
const QString CPasswordReportDlg::kUnchangedHeading = QStringLiteral("Unchanged for over a year");

CPasswordReportDlg::CPasswordReportDlg(const std::vector<std::string>& records, const PasswordReport& report,
                                       VaultTextEncoding encoding, QWidget* parent)
    : CDialog(IDD, parent), m_records(records), m_encoding(encoding)
{
    setWindowTitle(QStringLiteral("Karvola - Password Report"));

    m_pList = new QTreeWidget(this);
    RegisterControl(IDC_REPORT_LIST, m_pList);
    m_pList->setAccessibleName(QStringLiteral("Password report"));
    m_pList->setColumnCount(3);
    m_pList->setHeaderLabels({QStringLiteral("Entry"), QStringLiteral("Category"), QStringLiteral("Finding")});
    m_pList->setRootIsDecorated(true);
    m_pList->setUniformRowHeights(true);
    QPushButton* close = AddPushButton(IDCANCEL, QStringLiteral("Close"));

    QTreeWidgetItem* strength = AddSection(kStrengthHeading, report.rated.size());
    for (const RatedEntry& entry : report.rated)
        AddEntryRow(strength, entry.record, QString::fromStdString(StrengthText(entry.strength)));

    // The heading's count is the number of groups, not rows. Groups of 3 and 2 entries show 2 on
    // the heading and five rows: three read "Shared password 1 (3 entries)" and two read "Shared
    // password 2 (2 entries)".
    QTreeWidgetItem* reused = AddSection(kReusedHeading, report.reused.size());
    for (std::size_t group = 0; group < report.reused.size(); ++group) {
        const std::vector<std::size_t>& entries = report.reused[group];
        for (const std::size_t record : entries) {
            AddEntryRow(reused, record,
                        QStringLiteral("Shared password %1 (%2 entries)").arg(group + 1).arg(entries.size()));
        }
    }

    QTreeWidgetItem* expiring = AddSection(kExpiringHeading, report.expiring.size());
    for (const ExpiringEntry& entry : report.expiring) {
        // The date comes from the record's Expires tag, while the choice of "Expired" or "Expires"
        // follows the report's own expired flag.
        bool expired = false;
        const QString date = FromVault(FormatExpiry(GetTagValue(m_records[entry.record], Tag::Expires), expired));
        AddEntryRow(expiring, entry.record,
                    entry.expired ? QStringLiteral("Expired: ") + date : QStringLiteral("Expires: ") + date);
    }

    QTreeWidgetItem* unchanged = AddSection(kUnchangedHeading, report.unchanged.size());
    // This overwrites the count that AddSection put in column 2, so an unknown state never reads
    // as "None".
    if (!report.changeTimesKnown)
        unchanged->setText(2, QStringLiteral("Not known: this vault does not record when passwords change"));
    for (const std::size_t record : report.unchanged)
        AddEntryRow(unchanged, record, QStringLiteral("Unchanged for over a year"));

    m_pList->expandAll();
    m_pList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A double click or Enter activates a row; OnItemActivated decides whether the row is an
    // entry.
    connect(m_pList, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { OnItemActivated(item); });

    auto* column = new QVBoxLayout(this);
    column->addWidget(m_pList, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    column->addLayout(buttons);
    resize(MapDialogRect(QRect(0, 0, 400, 260)).size());
}

QTreeWidgetItem* CPasswordReportDlg::AddSection(const QString& heading, std::size_t count)
{
    auto* section = new QTreeWidgetItem(m_pList, {heading});
    QFont bold = section->font(0);
    bold.setBold(true);
    section->setFont(0, bold);
    section->setFirstColumnSpanned(false);
    // A zero count shows "None" and any other count shows its number, so 7 gives "7".
    section->setText(2, count == 0 ? QStringLiteral("None") : QString::number(count));
    return section;
}

QTreeWidgetItem* CPasswordReportDlg::AddEntryRow(QTreeWidgetItem* parent, std::size_t record, const QString& finding)
{
    const std::string& text = m_records[record];
    // Names of a UTF-8 vault are taken as UTF-8; any other encoding goes through FromVault.
    const auto shown = [this](const std::string& value) {
        return m_encoding == VaultTextEncoding::Utf8 ? QString::fromStdString(value) : FromVault(value);
    };
    auto* row = new QTreeWidgetItem(
        parent, {shown(GetTagValue(text, Tag::Description)), shown(GetTagValue(text, Tag::Header)), finding});
    // This stored index is what marks a row as an entry; section items never get it.
    row->setData(0, kRecordRole, QVariant::fromValue<qulonglong>(record));
    return row;
}

std::vector<QTreeWidgetItem*> CPasswordReportDlg::SectionRows(const QString& heading) const
{
    std::vector<QTreeWidgetItem*> rows;
    // Every top-level item is checked; a heading that matches none gives an empty vector.
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* section = m_pList->topLevelItem(i);
        if (section->text(0) != heading)
            continue;
        for (int j = 0; j < section->childCount(); ++j)
            rows.push_back(section->child(j));
    }
    return rows;
}

void CPasswordReportDlg::OnItemActivated(QTreeWidgetItem* item)
{
    // Null items and section items have no valid record data, so activating a heading leaves the
    // dialog open.
    if (!item || !item->data(0, kRecordRole).isValid())
        return;
    m_nSelectedRecord = static_cast<std::size_t>(item->data(0, kRecordRole).toULongLong());
    EndDialog(IDOK);
}
