#pragma once

#include "core/VaultSearch.h"
#include "core/VaultTextEncoding.h"

#include <QObject>
#include <QPointer>

#include <optional>
#include <string>

class CLeftView;
class CSearchBox;
class QModelIndex;

// What the search box does to the tree. As the user types, the tree shows only the entries
// that match (under their categories, open) with the first match selected; Enter gives the
// tree the focus on it, Down and Up move between matches, Escape (in the box or the tree)
// returns to the whole tree and the item selected before the search.
//
// The search is a view and nothing more: it never changes the vault, the icon's menu or the
// record list, and while it shows, the selection to remember is the one from before it
// (SelectionToRemember), so that a search never overwrites the saved last selection.
class CTreeSearch : public QObject {
    Q_OBJECT

public:
    CTreeSearch(CSearchBox* box, CLeftView* tree, QObject* parent = nullptr);
    ~CTreeSearch() override;

    // The encoding of the shown vault's text (Windows-1252 until a vault says otherwise).
    void SetTextEncoding(VaultTextEncoding encoding);

    // The tree shows a record list just built (opened, edited, reloaded): the index of the
    // old one goes, and a query in the box is applied to the new tree.
    void OnTreeShown();
    // Ctrl+F and "/": the box gets the focus with its text selected.
    void FocusBox();
    // Empties the box and shows the whole tree with the item selected before the search.
    void Clear();
    // The shown vault goes: the box is emptied and the index (which holds the vault's folded
    // text) is wiped; the tree is left to its owner.
    void Forget();

    bool IsShowingMatches() const;
    // Category name and description of the item to remember as the tree's selection: while
    // the tree shows matches, the one selected before the search; otherwise nothing (the
    // tree's own selection counts).
    std::optional<std::pair<std::string, std::string>> SelectionToRemember() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // keepCurrent: the match the user was on stays selected where it still matches (a rebuilt
    // tree); otherwise the first match is selected.
    void Apply(bool keepCurrent);
    void EndSearch();
    void BuildIndex();
    void SelectMatch(const QModelIndex& item);
    void Step(int step);
    void Accept();
    // The category name and description of the tree's selected item; nothing when none.
    std::optional<std::pair<std::string, std::string>> SelectedNames() const;

    QPointer<CSearchBox> m_pBox;
    QPointer<CLeftView> m_pTree;
    // The watched objects as plain QObjects: the filter still sees events while the box or
    // the tree is being destroyed, when neither may be treated as its own class any more.
    const QObject* m_pBoxObject = nullptr;
    const QObject* m_pTreeObject = nullptr;
    VaultTextEncoding m_encoding = VaultTextEncoding::Cp1252;
    std::optional<VaultSearchIndex> m_index;
    SearchQuery m_query;
    bool m_bShowingMatches = false;
    // The selection before the search began (nothing selected: empty names).
    std::pair<std::string, std::string> m_before;
    // The match the user is on, kept by name so that a rebuilt tree finds it again.
    std::optional<std::pair<std::string, std::string>> m_current;
};
