#pragma once

#include "core/RecordList.h"
#include "ui/Commands.h"

#include <QPointer>
#include <QTreeView>

#include <array>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class CCategoryTreeModel;
class CKarvolaDoc;
class QMenu;

// The left pane: the vault's categories as root items and its entries as their children.
// It holds no vault data: every item carries the index of its record in the frame's record
// list, and a selection hands that record to the document for the detail pane.
class CLeftView : public QTreeView {
    Q_OBJECT

public:
    CLeftView(CKarvolaDoc* document, QWidget* parent = nullptr);
    ~CLeftView() override;

    // Once the frame is built. The first call sets the tree's look and images and asks the
    // main window for its start-up step.
    void OnInitialUpdate();

    // Removes every item.
    void DeleteAllItems();
    // Shows a vault's tree: root items and entries as the record list computed them. The
    // items index records, which must stay alive until the next DeleteAllItems or ShowTree.
    // Categories the user had open are open again (names compared ignoring case, as
    // categories merge that way).
    void ShowTree(std::vector<RecordTreeCategory> categories, const std::vector<std::string>& records);

    // Shows only a search's matches, every category open, until ShowAllEntries (or the next
    // ShowTree or DeleteAllItems). Which categories the user keeps open is not changed by it.
    void ShowMatches(std::vector<RecordTreeCategory> matches);
    void ShowAllEntries();
    bool IsShowingMatches() const;
    // View > Expand All and Collapse All; the full tree remembers them across rebuilds.
    void ExpandAllCategories();
    void CollapseAllCategories();

    // Selects the item a category name and an entry description name (exact case); with an
    // empty category name, the entry of that description without a category, else the root
    // item of that name. The detail pane follows.
    void SelectItemByName(std::string_view header, std::string_view description);
    // The item data of the selected item, or -1 when nothing is selected.
    int GetSelectedIndex() const;

    CCategoryTreeModel* Model() const { return m_pModel; }
    // Commands this pane carries (print commands, tried before the frame's).
    CommandHandlers& Handlers() { return m_handlers; }
    // Where the context menu's commands go.
    void SetCommandRouter(CommandRouter* router) { m_pRouter = router; }

    // The context menu of an item: copy and edit commands as plain items, each enabled as the
    // router says and going to the router when chosen. Shared with the detail pane.
    static QMenu* CreateItemContextMenu(CommandRouter* router, QWidget* owner);
    // Shows the context menu at a screen point, centred on it; returns it (it deletes
    // itself when it closes).
    QMenu* ShowContextMenu(const QPoint& globalPos);

    // The pictures of the tree's image strip, by image number (null where it is missing).
    static std::array<QIcon, 14> TreeImages();

protected:
    // Delete runs "Delete Selected Item" on the selected item; Enter runs "Edit Selected
    // Entry" on an entry.
    void keyPressEvent(QKeyEvent* event) override;
    // A double click edits an entry; on a category it opens or closes it.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Dotted lines join each item to its parent and its siblings, under the expand buttons.
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    // Hands the selected item's record to the document, or empties it when nothing is
    // selected: the detail pane never shows a record the tree no longer holds.
    void OnSelectionChanged();
    void RememberOpenCategory(const QModelIndex& item, bool open);
    // Opens the categories the user had open.
    void ReopenCategories();
    void RunCommand(int id);

    QPointer<CKarvolaDoc> m_pDocument;
    CCategoryTreeModel* m_pModel;
    CommandHandlers m_handlers;
    QPointer<CommandRouter> m_pRouter;
    bool m_bInitialised = false;
    // The open categories by name, folded to lower case; kept across rebuilds of the tree.
    std::unordered_set<std::string> m_openCategories;
};
