/*
 * Lists the entries a caller hands in, category then description, sorted by category, and on Print
 * cuts the caller's vector down to the selected ones. CMyPrintListCtrl paints every row itself,
 * using the active highlight colours even without focus and tinting the picture on selected rows.
 * CSelectPrintItemsDlg fills the list in OnInitDialog and tags each row with its entry's index
 * under kIndexRole. OnOK maps selected rows back through that index, so *m_pEntries must stay
 * unchanged between those two calls.
 */
#include "app/print/SelectPrintItemsDlg.h"

#include "app/LeftView.h"
#include "app/print/PrintEntries.h"
#include "core/VaultText.h"
#include "ui/UiText.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <numeric>

namespace {

// Column 0 carries, under this role, the row's index into *m_pEntries; after sorting, row numbers
// and entry indexes no longer match, so OnOK must go through it.
constexpr int kIndexRole = Qt::UserRole;

// The picture drawn over in the highlight colour at half strength, as a selected row shows it.
QPixmap Blended(const QPixmap& picture, const QColor& highlight)
{
    QPixmap blended = picture;
    QPainter painter(&blended);
    // SourceAtop paints only where the picture has pixels, so transparent parts stay clear; an
    // opaque pixel ends halfway between its own colour and the highlight.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    QColor half = highlight;
    half.setAlphaF(0.5f);
    painter.fillRect(blended.rect(), half);
    return blended;
}

}  // namespace

CMyPrintListCtrl::CMyPrintListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    // Extended selection lets Ctrl and Shift add to the selection, as the dialog's hint tells the
    // user.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(false);
    header()->setStretchLastSection(false);
    // The selection shows as clearly when the list has no focus.
    QPalette look = palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        look.setColor(QPalette::Inactive, role, look.color(QPalette::Active, role));
    setPalette(look);
}

void CMyPrintListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QModelIndex first = index.siblingAtColumn(0);
    // Rows are selected whole, so column 0 stands for the row; without a selection model the row
    // draws unselected.
    const bool highlighted = selectionModel() && selectionModel()->isSelected(first);
    const QRect bounds = option.rect;
    // Two space widths serve as the margin. With a 4-pixel space the offset is 8, so column 0 text
    // starts 24 pixels in (20 for the picture plus half the offset) and ends 8 short of the
    // column's right edge.
    const int offset = 2 * option.fontMetrics.horizontalAdvance(QLatin1Char(' '));
    const QPalette& colours = palette();

    const QRect filled(bounds.left(), bounds.top(), bounds.width(), bounds.height());
    painter->fillRect(
        filled, highlighted ? colours.color(QPalette::Active, QPalette::Highlight) : colours.color(QPalette::Base));
    painter->setPen(highlighted ? colours.color(QPalette::Active, QPalette::HighlightedText)
                                : colours.color(QPalette::Text));

    // The first column: picture and category, clipped to the column.
    const QRect column0(columnViewportPosition(0), bounds.top(), columnWidth(0), bounds.height());
    painter->setClipRect(column0);
    const QIcon icon = first.data(Qt::DecorationRole).value<QIcon>();
    if (!icon.isNull()) {
        const QPixmap picture = icon.pixmap(iconSize());
        // The picture is centred vertically: in a 20-pixel row a 16-pixel picture sits 2 pixels
        // below the top.
        const QPoint corner(column0.left() + 2, column0.top() + (column0.height() - iconSize().height()) / 2);
        painter->drawPixmap(corner, highlighted ? Blended(picture, colours.color(QPalette::Highlight)) : picture);
    }
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    const QRect label = column0.adjusted(offset / 2 + 20, 0, -offset, 0);
    painter->drawText(label, flags,
                      option.fontMetrics.elidedText(first.data().toString(), Qt::ElideRight, label.width()));

    // The other columns, each inset on both sides.
    painter->setClipRect(bounds);
    // These cells are clipped to the whole row, not the cell, so eliding to the inset width is
    // what keeps text inside its column; empty cells draw nothing.
    for (int column = 1; column < columnCount(); ++column) {
        const QString text = index.siblingAtColumn(column).data().toString();
        if (text.isEmpty())
            continue;
        const QRect cell(columnViewportPosition(column), bounds.top(), columnWidth(column), bounds.height());
        const QRect inset = cell.adjusted(offset, 0, -offset, 0);
        painter->drawText(inset, flags, option.fontMetrics.elidedText(text, Qt::ElideRight, inset.width()));
    }

    // Only rows are compared, so the focus frame marks the current row whatever its column, and
    // only while the list has focus.
    if (hasFocus() && currentIndex().row() == index.row()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = filled;
        focus.backgroundColor = colours.color(highlighted ? QPalette::Highlight : QPalette::Base);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
    painter->restore();
}

CSelectPrintItemsDlg::CSelectPrintItemsDlg(QWidget* parent) : CDialog(IDD, parent)
{
    setWindowTitle(QStringLiteral("Karvola - Select Items To Print"));
    m_listEntries = new CMyPrintListCtrl(this);
    PlaceControl(IDC_ENTRY_LIST, m_listEntries, QRect(7, 7, 251, 182));
    m_listEntries->setAccessibleName(QStringLiteral("Entries to print"));
    PlaceControl(IDC_STATIC, AddLabel(QStringLiteral("(Hold Ctrl key to select multiple items.)")),
                 QRect(7, 193, 150, 8));
    AddPushButton(IDOK, QStringLiteral("Print"))->setGeometry(MapDialogRect(QRect(154, 203, 50, 14)));
    AddPushButton(IDCANCEL, QStringLiteral("Cancel"))->setGeometry(MapDialogRect(QRect(208, 203, 50, 14)));
    SetDialogSizeDu(265, 222);
    // Every row shows this one picture from the tree's image strip.
    m_rowImage = CLeftView::TreeImages()[kRowImage];
}

bool CSelectPrintItemsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_listEntries->setHeaderLabels({QStringLiteral("Category"), QStringLiteral("Description")});
    // The two columns share the list's width (less its vertical scroll bar, when it has one)
    // half and half, so that nothing scrolls sideways; longer texts end in "...".
    m_listEntries->header()->setSectionResizeMode(QHeaderView::Stretch);
    m_listEntries->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // With no entries given, the list stays empty and OnOK closes without changing anything.
    if (!m_pEntries)
        return true;
    const std::vector<std::string>& entries = *m_pEntries;
    // The list is sorted ascending by category, ignoring case; entries of one category keep
    // the order they came in.
    struct Listed {
        std::size_t index;
        std::string foldedCategory;
        QTreeWidgetItem* row;
    };
    std::vector<Listed> listed;
    PrintFields fields;
    // Entries that ReadPrintFields reports as not printable get no row and so can never be chosen;
    // i still counts them, which keeps the indexes true to *m_pEntries.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ReadPrintFields(entries[i], fields);
        if (!fields.IsPrintable())
            continue;
        auto* row = new QTreeWidgetItem({FromVault(fields.columns[0]), FromVault(fields.columns[1])});
        row->setIcon(0, m_rowImage);
        row->setData(0, kIndexRole, static_cast<qulonglong>(i));
        // Folding once per entry spares the sort from folding on every comparison; these rows
        // belong to no tree until addTopLevelItems takes them.
        listed.push_back({i, FoldCase(fields.columns[0]), row});
    }
    // For example, entries 3 and 9 whose categories fold alike stay in that order, whatever their
    // original case.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const Listed& a, const Listed& b) { return a.foldedCategory < b.foldedCategory; });

    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(listed.size()));
    for (const Listed& entry : listed)
        rows.push_back(entry.row);
    m_listEntries->addTopLevelItems(rows);
    // No row starts selected, so pressing Print without selecting empties *m_pEntries.
    m_listEntries->clearSelection();
    return true;
}

void CSelectPrintItemsDlg::OnOK()
{
    if (m_pEntries) {
        std::vector<std::string> chosen;
        // Rows are walked in list order, so the chosen entries come out sorted by category as
        // shown.
        for (int row = 0; row < m_listEntries->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = m_listEntries->topLevelItem(row);
            if (!item->isSelected())
                continue;
            const qulonglong i = item->data(0, kIndexRole).toULongLong();
            // An index outside the vector is skipped rather than read.
            if (i < m_pEntries->size())
                chosen.push_back((*m_pEntries)[i]);
        }
        *m_pEntries = std::move(chosen);
    }
    EndDialog(IDOK);
}
