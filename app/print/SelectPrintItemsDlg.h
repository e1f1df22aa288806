#pragma once

#include "ui/Dialog.h"

#include <QIcon>
#include <QTreeWidget>

#include <string>
#include <vector>

// A list of entries in report form that draws each row itself: the picture and the category
// in the first column, the description in the second, the whole row highlighted when
// selected (also while the list has no focus).
class CMyPrintListCtrl : public QTreeWidget {
    Q_OBJECT

public:
    explicit CMyPrintListCtrl(QWidget* parent = nullptr);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Lets the user pick the entries to print from a list sorted by category. The caller points
// m_pEntries at a list of entry texts; after "Print" the list holds the chosen entries in the
// order the dialog lists them (possibly none), after "Cancel" it is unchanged. Credit card
// entries and category records are not offered.
class CSelectPrintItemsDlg : public CDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 198;
    static constexpr int IDC_ENTRY_LIST = 1050;
    // The picture of the tree's image strip beside every row.
    static constexpr int kRowImage = 10;

    explicit CSelectPrintItemsDlg(QWidget* parent = nullptr);

    std::vector<std::string>* m_pEntries = nullptr;
    CMyPrintListCtrl* m_listEntries = nullptr;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QIcon m_rowImage;
};
