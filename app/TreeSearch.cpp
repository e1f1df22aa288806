/*
 * Narrows the category tree to the entries that match the search box's query, and brings back the
 * whole tree and the earlier selection when the query is emptied. Every change of the box's text
 * goes through Apply, which parses the query and builds the search index if there is none. It then
 * asks the index for hits and has the tree show only those, selecting the match the user was on or
 * the first one. m_before is taken only when a search starts; m_current follows the selected match
 * by name, so a rebuilt tree can select it again. EndSearch undoes the view.
 */
#include "app/TreeSearch.h"

#include "app/CategoryTreeModel.h"
#include "app/LeftView.h"
#include "app/SearchBox.h"
#include "core/Clock.h"
#include "core/VaultText.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QSignalBlocker>

#include <utility>

CTreeSearch::CTreeSearch(CSearchBox* box, CLeftView* tree, QObject* parent)
    : QObject(parent), m_pBox(box), m_pTree(tree), m_pBoxObject(box), m_pTreeObject(tree)
{
    // With keepCurrent false, wasOn stays empty, so each keystroke selects the first match of the
    // new query.
    connect(box, &QLineEdit::textChanged, this, [this] { Apply(false); });
    connect(box, &CSearchBox::Cancelled, this, [this] {
        Clear();
        if (m_pTree)
            m_pTree->setFocus(Qt::ShortcutFocusReason);
    });
    connect(box, &CSearchBox::Accepted, this, &CTreeSearch::Accept);
    connect(box, &CSearchBox::Stepped, this, &CTreeSearch::Step);
    // The query is reset as well, or Apply would see an equal query and skip the search with the
    // rebuilt index.
    connect(box, &CSearchBox::SecretsToggled, this, [this] {
        // The index holds passwords only while the user asks for them.
        m_index.reset();
        m_query = SearchQuery();
        Apply(true);
    });
    // The match the user moves to by mouse or keys in the tree is the one a rebuilt tree keeps.
    connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Selection changes while the whole tree shows are ignored, so only a match is ever
        // remembered as current.
        if (m_bShowingMatches && m_pTree && m_pTree->IsShowingMatches()) {
            if (auto names = SelectedNames())
                m_current = std::move(names);
        }
    });
    // The index is made when the box gets the focus, ahead of the first keystroke.
    box->installEventFilter(this);
    tree->installEventFilter(this);
}

CTreeSearch::~CTreeSearch() = default;

void CTreeSearch::SetTextEncoding(VaultTextEncoding encoding)
{
    // An index built for another encoding folds text differently, so it is dropped and rebuilt at
    // its next use.
    if (encoding != m_encoding)
        m_index.reset();
    m_encoding = encoding;
}

bool CTreeSearch::IsShowingMatches() const
{
    return m_bShowingMatches;
}

std::optional<std::pair<std::string, std::string>> CTreeSearch::SelectionToRemember() const
{
    if (!m_bShowingMatches)
        return std::nullopt;
    return m_before;
}

std::optional<std::pair<std::string, std::string>> CTreeSearch::SelectedNames() const
{
    if (!m_pTree)
        return std::nullopt;
    const int selected = m_pTree->GetSelectedIndex();
    const std::vector<std::string>* records = m_pTree->Model()->Records();
    if (selected < 0 || !records || static_cast<std::size_t>(selected) >= records->size())
        return std::nullopt;
    const std::string& record = (*records)[static_cast<std::size_t>(selected)];
    return std::make_pair(GetTagValue(record, Tag::Header), GetTagValue(record, Tag::Description));
}

void CTreeSearch::BuildIndex()
{
    const CCategoryTreeModel* model = m_pTree->Model();
    // With no records, an empty index is still made, so Apply always has an index to call Find on.
    if (!model->Records()) {
        m_index.emplace();
        return;
    }
    m_index.emplace(model->Categories(), *model->Records(), m_encoding, m_pBox && m_pBox->SearchesSecrets());
}

void CTreeSearch::Apply(bool keepCurrent)
{
    if (!m_pBox || !m_pTree)
        return;
    SearchQuery query = ParseSearchQuery(m_pBox->text().toUtf8().toStdString());
    if (query.IsEmpty()) {
        EndSearch();
        return;
    }
    // A space more, or a word not yet typed, finds what it found.
    if (m_bShowingMatches && query == m_query)
        return;
    // m_before is taken only as a search begins. If "Mail/Gmail" was selected and the user types
    // "b", "ba", "bank", m_before stays "Mail/Gmail" throughout.
    if (!m_bShowingMatches) {
        m_before = SelectedNames().value_or(std::pair<std::string, std::string>());
        if (!keepCurrent)
            m_current.reset();
    }
    m_query = std::move(query);
    if (!m_index)
        BuildIndex();
    const std::vector<SearchHit> hits = m_index->Find(m_query, Clock::NowSeconds());
    // wasOn is copied before ShowMatches, because the selection changes of the rebuilt tree can
    // reach the handler that writes m_current.
    const std::optional<std::pair<std::string, std::string>> wasOn = keepCurrent ? m_current : std::nullopt;
    m_bShowingMatches = true;
    m_pTree->ShowMatches(MatchingTree(m_pTree->Model()->Categories(), hits));

    const CCategoryTreeModel* model = m_pTree->Model();
    QModelIndex target;
    if (wasOn)
        target = model->FindChild(model->FindRoot(wasOn->first), wasOn->second);
    // Otherwise the first entry is selected: row 0 under the first top-level category.
    if (!target.isValid())
        target = model->index(0, 0, model->index(0, 0));
    if (target.isValid())
        SelectMatch(target);
    else
        m_pTree->selectionModel()->clear();
}

void CTreeSearch::SelectMatch(const QModelIndex& item)
{
    m_pTree->selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
    m_pTree->scrollTo(item);
    m_current = SelectedNames();
}

void CTreeSearch::EndSearch()
{
    m_query = SearchQuery();
    m_current.reset();
    // The query and the current match are reset even when no search shows, so a later search
    // starts afresh.
    if (!m_bShowingMatches)
        return;
    m_bShowingMatches = false;
    if (!m_pTree)
        return;
    m_pTree->ShowAllEntries();
    // Empty names mean nothing was selected before the search, so nothing is selected now.
    if (!m_before.first.empty() || !m_before.second.empty())
        m_pTree->SelectItemByName(m_before.first, m_before.second);
}

void CTreeSearch::Clear()
{
    // Clearing the box runs textChanged and so Apply. The EndSearch that follows covers a box that
    // was already empty or is gone.
    if (m_pBox && !m_pBox->text().isEmpty())
        m_pBox->clear();  // ends the search through Apply
    EndSearch();
}

void CTreeSearch::Forget()
{
    if (m_pBox) {
        // Signals are blocked so that clearing the box does not run Apply, which would change the
        // tree left to its owner.
        const QSignalBlocker quiet(m_pBox);
        m_pBox->clear();
    }
    m_index.reset();
    m_query = SearchQuery();
    m_bShowingMatches = false;
    m_before = {};
    m_current.reset();
}

void CTreeSearch::OnTreeShown()
{
    // The new tree shows every entry; the query, if any, is applied to it afresh.
    m_index.reset();
    // Apply then takes m_before afresh from the new tree and keeps m_current, so the match the
    // user was on is looked up again.
    m_bShowingMatches = false;
    m_query = SearchQuery();
    Apply(true);
}

void CTreeSearch::FocusBox()
{
    if (!m_pBox)
        return;
    m_pBox->setFocus(Qt::ShortcutFocusReason);
    m_pBox->selectAll();
}

void CTreeSearch::Accept()
{
    if (!m_pTree || !m_bShowingMatches)
        return;
    if (m_pTree->GetSelectedIndex() < 0) {
        const CCategoryTreeModel* model = m_pTree->Model();
        const QModelIndex first = model->index(0, 0, model->index(0, 0));
        if (!first.isValid())
            return;
        SelectMatch(first);
    }
    m_pTree->setFocus(Qt::OtherFocusReason);
}

void CTreeSearch::Step(int step)
{
    if (!m_pTree)
        return;
    if (!m_bShowingMatches) {
        if (step > 0)
            m_pTree->setFocus(Qt::OtherFocusReason);
        return;
    }
    const CCategoryTreeModel* model = m_pTree->Model();
    const QModelIndexList selected = m_pTree->selectionModel()->selectedIndexes();
    const QModelIndex current = selected.isEmpty() ? QModelIndex() : selected.first();
    // Matches are entries: a category stands before its first one.
    QModelIndex category =
        current.isValid() ? (model->IsCategory(current) ? current : current.parent()) : model->index(0, 0);
    // For an entry at row 2 with step +1, row is 3. If its category has 3 rows, the loop moves to
    // the next category at row 0. With step −1 from the first category's row 0, index(−1, 0) is
    // invalid and the selection stays.
    int row = current.isValid() && !model->IsCategory(current) ? current.row() + step : (step > 0 ? 0 : -1);
    while (category.isValid()) {
        if (row >= 0 && row < model->rowCount(category)) {
            SelectMatch(model->index(row, 0, category));
            return;
        }
        category = model->index(category.row() + (step > 0 ? 1 : -1), 0);
        row = step > 0 ? 0 : model->rowCount(category) - 1;
    }
}

bool CTreeSearch::eventFilter(QObject* watched, QEvent* event)
{
    // The index is built when the box gets the focus, so the first keystroke needs no build.
    if (watched == m_pBoxObject && event->type() == QEvent::FocusIn && !m_index && m_pTree)
        BuildIndex();
    if (watched == m_pTreeObject && event->type() == QEvent::KeyPress && m_bShowingMatches) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Escape counts only with no modifier other than the keypad's, and the event is consumed
        // so the tree does not handle it too.
        if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            Clear();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
