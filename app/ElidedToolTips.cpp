/*
 * A filter on an item view's viewport answers its tooltip events: ToolTipAt gives an item's
 * display text only when the item needs more width than it has, and eventFilter shows that text or
 * hides any tooltip.
 */
#include "app/ElidedToolTips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

CElidedItemToolTips::CElidedItemToolTips(QAbstractItemView* view)
    : QObject(view), m_pView(view), m_pViewport(view->viewport())
{
    view->viewport()->installEventFilter(this);
}

QString CElidedItemToolTips::ToolTipAt(const QPoint& viewportPos) const
{
    const QModelIndex index = m_pView->indexAt(viewportPos);
    if (!index.isValid())
        return {};
    const QRect shown = m_pView->visualRect(index);
    const int needed = m_pView->sizeHintForIndex(index).width();
    // The room ends at the item's right edge or the viewport's, whichever is nearer: an item at 0,
    // 200 wide, in a 150-wide viewport needing 180 gets a tooltip, as 180 > 150.
    const int visibleRight = qMin(shown.left() + shown.width(), m_pView->viewport()->width());
    if (shown.left() + needed <= visibleRight)
        return {};
    return index.data(Qt::DisplayRole).toString();
}

bool CElidedItemToolTips::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_pViewport || event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = ToolTipAt(help->pos());
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, m_pView->viewport(),
                           m_pView->visualRect(m_pView->indexAt(help->pos())));
    }
    // Returning true in both cases keeps the view's own tooltip handling from seeing the event.
    return true;
}
