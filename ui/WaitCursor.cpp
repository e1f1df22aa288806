/*
 * Each object pushes onto Qt's application override-cursor stack and pops in its destructor, so
 * objects must end in reverse order.
 */
#include "ui/WaitCursor.h"

#include <QApplication>
#include <QCursor>

CWaitCursor::CWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::~CWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

void CWaitCursor::Restore()
{
    // This replaces the top cursor instead of pushing a new one, so the single restore still
    // balances.
    QApplication::changeOverrideCursor(Qt::WaitCursor);
}

CArrowWhileAsking::CArrowWhileAsking() : m_bActive(QApplication::overrideCursor() != nullptr)
{
    if (m_bActive) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
}

CArrowWhileAsking::~CArrowWhileAsking()
{
    if (m_bActive) {
        QApplication::restoreOverrideCursor();
    }
}
