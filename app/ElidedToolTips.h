#pragma once

#include <QObject>
#include <QString>

class QAbstractItemView;
class QPoint;

// Gives an item view's items that are cut off (shortened with "..." or running past the visible
// area) a tooltip with their whole text; items shown whole get none.
class CElidedItemToolTips : public QObject {
    Q_OBJECT

public:
    // Watches the view's viewport for as long as the view lives.
    explicit CElidedItemToolTips(QAbstractItemView* view);

    // The whole text of the item at a point of the viewport when the view cuts it off; empty
    // when the item is shown whole or there is none.
    QString ToolTipAt(const QPoint& viewportPos) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* m_pView;
    // The watched viewport as a plain object: the filter still sees its events while it is
    // being destroyed, when the view may no longer be treated as one.
    const QObject* m_pViewport;
};
