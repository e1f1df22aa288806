// The main frame's password report (Tools > "Password Report...").

#include "app/CategoryTreeModel.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "app/dialogs/PasswordReportDlg.h"
#include "core/Clock.h"
#include "core/PasswordReport.h"
#include "ui/UiText.h"
#include "ui/WaitCursor.h"

#include <QItemSelectionModel>

namespace {

// Selects the tree item of a record, an entry under its category or a root item.
void SelectRecordInTree(CLeftView& tree, std::size_t record)
{
    CCategoryTreeModel& model = *tree.Model();
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex category = model.index(row, 0);
        QModelIndex found = model.RecordIndexOf(category) == record ? category : QModelIndex();
        for (int child = 0; !found.isValid() && child < model.rowCount(category); ++child) {
            const QModelIndex entry = model.index(child, 0, category);
            if (model.RecordIndexOf(entry) == record)
                found = entry;
        }
        if (found.isValid()) {
            tree.selectionModel()->setCurrentIndex(found, QItemSelectionModel::ClearAndSelect);
            tree.scrollTo(found);
            return;
        }
    }
}

}  // namespace

void CMainFrame::OnPasswordReport()
{
    const CTreeFocusOnExit focusTree(this);
    if (!RequireOpenVault(QStringLiteral("Error you must first enter the database password.")))
        return;
    // Built from the record list the tree shows, so a chosen row names a tree item. The vault
    // password is no entry of it and never appears in it.
    PasswordReport report;
    {
        CWaitCursor wait;
        report = BuildPasswordReport(m_records, OpenVaultTextEncoding(), Clock::NowSeconds());
    }
    CPasswordReportDlg dialog(m_records, report, OpenVaultTextEncoding(), this);
    if (dialog.DoModal() != IDOK || !dialog.m_nSelectedRecord)
        return;
    if (CLeftView* tree = GetTreeView())
        SelectRecordInTree(*tree, *dialog.m_nSelectedRecord);
}
