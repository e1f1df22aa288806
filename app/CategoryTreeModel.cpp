/*
 * Presents categories and their entries as a two-level item model without copying record texts.
 * Each index stores 0 in internalId for a category row, or its category's row plus one for an
 * entry. Rows() picks between the whole tree and a shown subset, and every mutator wraps its
 * change in a model reset so views drop their old indexes. Entry captions are read on demand from
 * the record strings through a pointer the model does not own.
 */
#include "app/CategoryTreeModel.h"

#include "app/Resources.h"
#include "core/VaultText.h"
#include "ui/UiText.h"

#include <utility>

CCategoryTreeModel::CCategoryTreeModel(QObject* parent) : QAbstractItemModel(parent)
{
}

CCategoryTreeModel::~CCategoryTreeModel() = default;

// The categories are moved in, the records pointer is stored without ownership, and any shown
// subset is dropped.
void CCategoryTreeModel::SetTree(std::vector<RecordTreeCategory> categories, const std::vector<std::string>* records)
{
    beginResetModel();
    m_categories = std::move(categories);
    m_pRecords = records;
    m_shown.clear();
    m_bShowingPart = false;
    endResetModel();
}

void CCategoryTreeModel::Clear()
{
    beginResetModel();
    m_categories.clear();
    m_pRecords = nullptr;
    m_shown.clear();
    m_bShowingPart = false;
    endResetModel();
}

// The subset is held separately, so m_categories stays whole and ShowAll can restore it.
void CCategoryTreeModel::ShowOnly(std::vector<RecordTreeCategory> shown)
{
    beginResetModel();
    m_shown = std::move(shown);
    m_bShowingPart = true;
    endResetModel();
}

void CCategoryTreeModel::ShowAll()
{
    beginResetModel();
    m_shown.clear();
    m_bShowingPart = false;
    endResetModel();
}

// With no rows there is nothing to signal; otherwise root rows 0 to n-1 are reported changed for
// the decoration role only.
void CCategoryTreeModel::SetImages(std::array<QIcon, 14> images)
{
    m_images = std::move(images);
    if (!Rows().empty())
        emit dataChanged(index(0, 0), index(static_cast<int>(Rows().size()) - 1, 0), {Qt::DecorationRole});
}

const RecordTreeCategory* CCategoryTreeModel::CategoryOf(const QModelIndex& index) const
{
    // An index from another model is rejected, since its internalId means something else there.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    // A category uses its own row, and an entry uses its id minus one. For example, an entry whose
    // category sits at row 2 carries id 3, which yields category row 2.
    const std::size_t row = index.internalId() == 0 ? static_cast<std::size_t>(index.row())
                                                    : static_cast<std::size_t>(index.internalId() - 1);
    // The row is checked against the current Rows(), which may have shrunk since the index was
    // made.
    return row < Rows().size() ? &Rows()[row] : nullptr;
}

const RecordTreeEntry* CCategoryTreeModel::EntryOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == 0)
        return nullptr;
    const RecordTreeCategory* category = CategoryOf(index);
    const auto row = static_cast<std::size_t>(index.row());
    return (category && row < category->entries.size()) ? &category->entries[row] : nullptr;
}

bool CCategoryTreeModel::IsCategory(const QModelIndex& index) const
{
    return index.isValid() && index.internalId() == 0;
}

std::optional<std::size_t> CCategoryTreeModel::RecordIndexOf(const QModelIndex& index) const
{
    // An entry yields its own record; a category yields the record stored with it.
    if (const RecordTreeEntry* entry = EntryOf(index))
        return entry->record;
    if (IsCategory(index)) {
        if (const RecordTreeCategory* category = CategoryOf(index))
            return category->record;
    }
    return std::nullopt;
}

std::string_view CCategoryTreeModel::ItemText(const QModelIndex& index) const
{
    if (const RecordTreeEntry* entry = EntryOf(index)) {
        // A null or too-short record list gives empty text. The returned view points into the
        // record string, so it is valid only while that string is unchanged.
        if (m_pRecords && entry->record < m_pRecords->size())
            return FindTagValue((*m_pRecords)[entry->record], Tag::Description);
        return {};
    }
    if (IsCategory(index)) {
        if (const RecordTreeCategory* category = CategoryOf(index))
            return category->name;
    }
    return {};
}

int CCategoryTreeModel::ImageOf(const QModelIndex& index) const
{
    if (const RecordTreeEntry* entry = EntryOf(index))
        return entry->expired ? kImageEntryExpired : kImageEntry;
    // An invalid index has no category, so it falls through to kImageCategory.
    const RecordTreeCategory* category = CategoryOf(index);
    return (category && category->expired) ? kImageCategoryExpired : kImageCategory;
}

QModelIndex CCategoryTreeModel::FindRoot(std::string_view text) const
{
    // A linear scan over the rows now shown; the first exact match wins.
    for (std::size_t row = 0; row < Rows().size(); ++row) {
        if (Rows()[row].name == text)
            return index(static_cast<int>(row), 0);
    }
    return {};
}

QModelIndex CCategoryTreeModel::FindChild(const QModelIndex& parent, std::string_view text) const
{
    // With an invalid parent this scans the root rows, because rowCount and index treat an invalid
    // parent as the root.
    const int count = rowCount(parent);
    for (int row = 0; row < count; ++row) {
        const QModelIndex child = index(row, 0, parent);
        if (ItemText(child) == text)
            return child;
    }
    return {};
}

QModelIndex CCategoryTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column != 0)
        return {};
    if (!parent.isValid())
        return static_cast<std::size_t>(row) < Rows().size() ? createIndex(row, 0, quintptr(0)) : QModelIndex();
    if (!IsCategory(parent))
        return {};
    const RecordTreeCategory* category = CategoryOf(parent);
    if (!category || static_cast<std::size_t>(row) >= category->entries.size())
        return {};
    // Entry ids start at one so that 0 stays reserved for roots; a child of category row 0 gets id
    // 1.
    return createIndex(row, 0, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex CCategoryTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // The parent is rebuilt from the id alone, with no lookup.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr(0));
}

int CCategoryTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(Rows().size());
    // Entries and columns other than 0 have no children.
    if (parent.column() != 0 || !IsCategory(parent))
        return 0;
    const RecordTreeCategory* category = CategoryOf(parent);
    return category ? static_cast<int>(category->entries.size()) : 0;
}

int CCategoryTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool CCategoryTreeModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant CCategoryTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return FromVault(ItemText(index));
    case Qt::DecorationRole:
        // The image number from ImageOf indexes the 14-icon array.
        return m_images[static_cast<std::size_t>(ImageOf(index))];
    case RecordIndexRole:
        if (const auto record = RecordIndexOf(index))
            return QVariant::fromValue<qulonglong>(*record);
        return {};
    case Qt::AccessibleDescriptionRole:
        // The item's level in the tree and what it is, for assistive technology, which sees
        // the tree's items as one flat list of cells.
        if (IsCategory(index)) {
            const int entries = rowCount(index);
            // Exactly one entry takes the singular form.
            return entries == 1 ? QStringLiteral("Category, level 1, 1 entry")
                                : QStringLiteral("Category, level 1, %1 entries").arg(entries);
        }
        // An entry's description names its category, taken from its parent index.
        return QStringLiteral("Entry in %1, level 2").arg(FromVault(ItemText(index.parent())));
    default:
        return {};
    }
}

Qt::ItemFlags CCategoryTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Marking entries as never having children lets views skip asking them for children.
    if (!IsCategory(index))
        result |= Qt::ItemNeverHasChildren;
    return result;
}
