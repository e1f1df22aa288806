#pragma once

#include "core/RecordList.h"

#include <QAbstractItemModel>
#include <QIcon>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The category tree as an item model over the record list: root rows are the categories,
// their children the entries. Rows index the record list's vectors directly, so showing a
// vault is one model reset whatever its size, and texts are read only for the rows drawn.
class CCategoryTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    // The item data: the index of the item's record in the frame's record list.
    static constexpr int RecordIndexRole = Qt::UserRole + 1;

    explicit CCategoryTreeModel(QObject* parent = nullptr);
    ~CCategoryTreeModel() override;

    // Shows these categories; entry texts are read from records, which must outlive the
    // tree or be replaced by the next SetTree or Clear.
    void SetTree(std::vector<RecordTreeCategory> categories, const std::vector<std::string>* records);
    void Clear();

    // The strip's pictures, by image number.
    void SetImages(std::array<QIcon, 14> images);

    // The vault's whole tree, whatever the view shows.
    const std::vector<RecordTreeCategory>& Categories() const { return m_categories; }

    // Shows only these categories and entries (a search's matches, a part of Categories());
    // ShowAll shows the whole tree again. SetTree and Clear end it too.
    void ShowOnly(std::vector<RecordTreeCategory> shown);
    void ShowAll();
    bool IsShowingPart() const { return m_bShowingPart; }
    const std::vector<std::string>* Records() const { return m_pRecords; }

    bool IsCategory(const QModelIndex& index) const;
    // The item data of an item; nothing for an invalid index.
    std::optional<std::size_t> RecordIndexOf(const QModelIndex& index) const;
    // The item's text as vault bytes (category name, or the entry's Description).
    std::string_view ItemText(const QModelIndex& index) const;
    // The image number of an item.
    int ImageOf(const QModelIndex& index) const;

    // The first root item, or the first child of parent, whose text is exactly text.
    QModelIndex FindRoot(std::string_view text) const;
    QModelIndex FindChild(const QModelIndex& parent, std::string_view text) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

private:
    // Root items carry id 0; an entry carries its category's row + 1.
    const RecordTreeCategory* CategoryOf(const QModelIndex& index) const;
    const RecordTreeEntry* EntryOf(const QModelIndex& index) const;
    // The categories the rows stand for: the whole tree, or the part shown.
    const std::vector<RecordTreeCategory>& Rows() const { return m_bShowingPart ? m_shown : m_categories; }

    std::vector<RecordTreeCategory> m_categories;
    std::vector<RecordTreeCategory> m_shown;
    bool m_bShowingPart = false;
    const std::vector<std::string>* m_pRecords = nullptr;
    std::array<QIcon, 14> m_images;
};
