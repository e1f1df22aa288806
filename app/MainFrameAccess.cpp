// What a screen-reader user needs from the main window beyond its standard widgets: names for
// the two panes, the status bar's messages as its accessible name (so a change is announced),
// and Shift+F10 opening the context menu of whatever holds the focus, as the Menu key does.

#include "app/KarvolaView.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QShortcut>
#include <QStatusBar>

namespace {

// Where a menu opened from the keyboard belongs: the current item of a list or tree, else the
// middle of the control.
QPoint KeyboardMenuPoint(QWidget* target)
{
    if (auto* view = qobject_cast<QAbstractItemView*>(target)) {
        const QRect item = view->visualRect(view->currentIndex());
        if (item.isValid())
            return view->viewport()->mapTo(view, item.center());
    }
    return target->rect().center();
}

}  // namespace

void CMainFrame::CreateAccessibility()
{
    m_pTreeView->setAccessibleName(QStringLiteral("Categories and entries"));
    m_pDetailView->setAccessibleName(QStringLiteral("Entry details"));

    // The status bar paints its messages; its name carries them to assistive technology, and
    // each change of the name is announced.
    m_wndStatusBar->setAccessibleName(m_pIdleText->text());
    connect(m_wndStatusBar, &QStatusBar::messageChanged, this, [this](const QString& message) {
        m_wndStatusBar->setAccessibleName(message.isEmpty() ? m_pIdleText->text() : message);
    });

    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] {
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != this)
            return;
        const QPoint local = KeyboardMenuPoint(target);
        QContextMenuEvent event(QContextMenuEvent::Keyboard, local, target->mapToGlobal(local));
        QApplication::sendEvent(target, &event);
    });
}
