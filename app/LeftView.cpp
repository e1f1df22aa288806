#include "app/LeftView.h"

#include "app/AppMessages.h"
#include "app/CategoryTreeModel.h"
#include "app/ElidedToolTips.h"
#include "app/KarvolaDoc.h"
#include "app/ResourceImages.h"
#include "app/Resources.h"
#include "app/print/ViewPrinting.h"
#include "core/VaultText.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <utility>

namespace {

struct ContextItem {
    int id;  // 0: a separator
    const char* text;
};

constexpr ContextItem kContextMenu[] = {
    {ID_EDIT_COPY, "Copy Username to Clipboard"},
    {ID_COPY_PASSWORD, "Copy Password to Clipboard"},
    {ID_EMPTY_CLIPBOARD, "Empty Password from Clipboard"},
    {0, nullptr},
    {ID_CREATE_NEW_CATEGORY, "Create New Category"},
    {ID_CREATE_NEW_ENTRY, "Create New Entry"},
    {0, nullptr},
    {ID_EDIT_CATEGORY, "Edit Selected Category"},
    {ID_EDIT_ENTRY, "Edit Selected Entry"},
    {ID_DELETE_ITEM, "Delete Selected Item"},
};

}  // namespace

CLeftView::CLeftView(CKarvolaDoc* document, QWidget* parent)
    : QTreeView(parent), m_pDocument(document), m_pModel(new CCategoryTreeModel(this))
{
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setModel(m_pModel);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnSelectionChanged(); });
    // The print commands of this pane print its own layout.
    new CViewPrinting(this, m_handlers);
    // A reset drops the selection without telling the selection's listeners.
    connect(m_pModel, &QAbstractItemModel::modelReset, this, [this] { OnSelectionChanged(); });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& item) { RememberOpenCategory(item, true); });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& item) { RememberOpenCategory(item, false); });
    // A name the pane is too narrow for shows whole in its tooltip.
    new CElidedItemToolTips(this);
}

CLeftView::~CLeftView() = default;

std::array<QIcon, 14> CLeftView::TreeImages()
{
    std::array<QIcon, 14> images;
    const QPixmap strip = TreeImageStrip();
    if (strip.isNull())
        return images;
    for (int image = 0; image < kTreeImageCount; ++image)
        images[static_cast<std::size_t>(image)] =
            QIcon(strip.copy(image * kTreeImageSize, 0, kTreeImageSize, kTreeImageSize));
    return images;
}

void CLeftView::OnInitialUpdate()
{
    if (m_bInitialised)
        return;
    m_bInitialised = true;

    // Expand buttons and lines at the root; the selection stays visible without focus.
    setRootIsDecorated(true);
    setItemsExpandable(true);
    QPalette look = palette();
    look.setColor(QPalette::Inactive, QPalette::Highlight, look.color(QPalette::Inactive, QPalette::Mid));
    look.setColor(QPalette::Inactive, QPalette::HighlightedText, look.color(QPalette::Active, QPalette::Text));
    setPalette(look);

    m_pModel->SetImages(TreeImages());
    setIconSize(QSize(kTreeImageSize, kTreeImageSize));

    PostAppMessage(window(), WM_STARTUP_STEP);
}

void CLeftView::DeleteAllItems()
{
    m_pModel->Clear();
}

void CLeftView::ShowTree(std::vector<RecordTreeCategory> categories, const std::vector<std::string>& records)
{
    m_pModel->SetTree(std::move(categories), &records);
    ReopenCategories();
}

void CLeftView::ReopenCategories()
{
    if (m_openCategories.empty())
        return;
    const int count = m_pModel->rowCount();
    for (int row = 0; row < count; ++row) {
        const QModelIndex category = m_pModel->index(row, 0);
        if (m_openCategories.count(FoldCase(m_pModel->ItemText(category))) != 0)
            expand(category);
    }
}

void CLeftView::ShowMatches(std::vector<RecordTreeCategory> matches)
{
    m_pModel->ShowOnly(std::move(matches));
    expandAll();
}

void CLeftView::ShowAllEntries()
{
    if (!m_pModel->IsShowingPart())
        return;
    m_pModel->ShowAll();
    ReopenCategories();
}

bool CLeftView::IsShowingMatches() const
{
    return m_pModel->IsShowingPart();
}

void CLeftView::ExpandAllCategories()
{
    expandAll();  // tells no one: the full tree's open categories are noted here
    if (m_pModel->IsShowingPart())
        return;
    const int count = m_pModel->rowCount();
    for (int row = 0; row < count; ++row)
        m_openCategories.insert(FoldCase(m_pModel->ItemText(m_pModel->index(row, 0))));
}

void CLeftView::CollapseAllCategories()
{
    collapseAll();
    if (!m_pModel->IsShowingPart())
        m_openCategories.clear();
}

void CLeftView::RememberOpenCategory(const QModelIndex& item, bool open)
{
    // Opening and closing the categories of a search's matches is not the user's tree.
    if (!m_pModel->IsCategory(item) || m_pModel->IsShowingPart())
        return;
    std::string name = FoldCase(m_pModel->ItemText(item));
    if (open)
        m_openCategories.insert(std::move(name));
    else
        m_openCategories.erase(name);
}

void CLeftView::SelectItemByName(std::string_view header, std::string_view description)
{
    QModelIndex item;
    if (header.empty()) {
        // Entries without a category hang under the root item with empty text: that is where
        // an entry named this way is. The root items themselves are the fallback.
        if (!description.empty()) {
            const QModelIndex uncategorised = m_pModel->FindRoot("");
            if (uncategorised.isValid())
                item = m_pModel->FindChild(uncategorised, description);
        }
        if (!item.isValid())
            item = m_pModel->FindRoot(description);
    } else {
        const QModelIndex category = m_pModel->FindRoot(header);
        item = category;
        if (!description.empty()) {
            // With no category of that name the root items themselves are searched.
            const QModelIndex entry =
                category.isValid() ? m_pModel->FindChild(category, description) : m_pModel->FindRoot(description);
            if (entry.isValid())
                item = entry;
        }
    }
    if (!item.isValid())
        return;
    selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
    scrollTo(item);
}

int CLeftView::GetSelectedIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return -1;
    const auto record = m_pModel->RecordIndexOf(selected.first());
    return record ? static_cast<int>(*record) : -1;
}

void CLeftView::OnSelectionChanged()
{
    if (!m_pDocument)
        return;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        if (!m_pDocument->m_strRecord.empty())
            m_pDocument->SetRecord(std::string(), false);
        return;
    }
    const QModelIndex item = selected.first();
    const auto record = m_pModel->RecordIndexOf(item);
    const std::vector<std::string>* records = m_pModel->Records();
    if (!record || !records || *record >= records->size())
        return;
    // Every root item counts as a category, whatever record it points to.
    m_pDocument->SetRecord((*records)[*record], m_pModel->IsCategory(item));
}

QMenu* CLeftView::CreateItemContextMenu(CommandRouter* router, QWidget* owner)
{
    auto* menu = new QMenu(owner);
    for (const ContextItem& item : kContextMenu) {
        if (item.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromLatin1(item.text));
        action->setData(item.id);
        action->setEnabled(router && router->IsEnabled(item.id));
        if (router) {
            const int id = item.id;
            QPointer<CommandRouter> target(router);
            connect(action, &QAction::triggered, router, [target, id] {
                if (target)
                    target->Execute(id);
            });
        }
    }
    return menu;
}

QMenu* CLeftView::ShowContextMenu(const QPoint& globalPos)
{
    QMenu* menu = CreateItemContextMenu(m_pRouter, window());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QSize size = menu->sizeHint();
    menu->popup(QPoint(globalPos.x() - size.width() / 2, globalPos.y()));
    return menu;
}

void CLeftView::RunCommand(int id)
{
    if (m_pRouter)
        m_pRouter->Execute(id);
}

void CLeftView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && !selected.isEmpty()) {
        switch (event->key()) {
        case Qt::Key_Delete:
            event->accept();
            RunCommand(ID_DELETE_ITEM);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!m_pModel->IsCategory(selected.first())) {
                event->accept();
                RunCommand(ID_EDIT_ENTRY);
                return;
            }
            break;
        default:
            break;
        }
    }
    QTreeView::keyPressEvent(event);
}

void CLeftView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QModelIndex item = indexAt(event->position().toPoint());
        if (item.isValid() && !m_pModel->IsCategory(item)) {
            event->accept();
            if (!selectionModel()->isSelected(item))
                selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
            RunCommand(ID_EDIT_ENTRY);
            return;
        }
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void CLeftView::mousePressEvent(QMouseEvent* event)
{
    // A right click selects the item under the pointer first: the menu's commands act on the
    // item the user pointed at, not on one selected before.
    if (event->button() == Qt::RightButton) {
        event->accept();
        const QModelIndex item = indexAt(event->position().toPoint());
        if (item.isValid() && !selectionModel()->isSelected(item))
            selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
        ShowContextMenu(event->globalPosition().toPoint());
        return;
    }
    QTreeView::mousePressEvent(event);
}

void CLeftView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

void CLeftView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    if (rootIsDecorated()) {
        painter->save();
        QPen pen(palette().color(QPalette::Mid), 1, Qt::DotLine);
        painter->setPen(pen);
        const int step = indentation();
        const int middleY = rect.top() + rect.height() / 2;
        // The item's own column: from the line above to the middle, across to the item, and on
        // down when a sibling follows.
        int column = rect.right() + 1 - step;
        const int middleX = column + step / 2;
        const bool firstRoot = !index.parent().isValid() && index.row() == 0;
        const bool hasNext = index.sibling(index.row() + 1, 0).isValid();
        painter->drawLine(middleX, firstRoot ? middleY : rect.top(), middleX, hasNext ? rect.bottom() : middleY);
        painter->drawLine(middleX, middleY, column + step - 2, middleY);
        // Each ancestor with a sibling below it carries its line through this row.
        for (QModelIndex ancestor = index.parent(); ancestor.isValid(); ancestor = ancestor.parent()) {
            column -= step;
            if (ancestor.sibling(ancestor.row() + 1, 0).isValid())
                painter->drawLine(column + step / 2, rect.top(), column + step / 2, rect.bottom());
        }
        painter->restore();
    }
    QTreeView::drawBranches(painter, rect, index);
}

void CLeftView::contextMenuEvent(QContextMenuEvent* event)
{
    // The mouse's menu comes with the button press; the context-menu event is not passed on
    // to the frame, whose own menu would offer to hide the toolbar.
    event->accept();
    if (event->reason() != QContextMenuEvent::Keyboard)
        return;
    // The Menu key and Shift+F10: the same menu, below the current item, its first command
    // ready for the arrow keys.
    const QRect item = visualRect(currentIndex());
    const QPoint below =
        item.isValid() ? QPoint(item.left() + item.width() / 2, item.bottom()) : viewport()->rect().center();
    QMenu* menu = CreateItemContextMenu(m_pRouter, window());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(viewport()->mapToGlobal(below));
    for (QAction* action : menu->actions()) {
        if (action->isEnabled() && !action->isSeparator()) {
            menu->setActiveAction(action);
            break;
        }
    }
}
