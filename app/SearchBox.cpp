/*
 * Extends a line edit so that Escape, Enter, Down and Up, pressed with no modifier but the keypad
 * one, become signals instead of edits, while other keys type as usual. One checkable action for
 * searching secrets is shared by the magnifier's options menu and the context menu, so both show
 * the same checked state, and each toggle is passed on as SecretsToggled.
 */
#include "app/SearchBox.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace {

// A magnifier drawn in the text colour, so that it reads on any theme and needs no icon theme.
QIcon MagnifierIcon(const QColor& colour)
{
    // Drawn on a transparent 16 x 16 pixmap: a ring centred near 6,6 and a round-capped handle
    // from 9.5,9.5 to 13.5,13.5 toward the bottom-right.
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.6));
    painter.drawEllipse(QRectF(2.5, 2.5, 7.5, 7.5));
    painter.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(9.5, 9.5), QPointF(13.5, 13.5));
    return QIcon(picture);
}

}  // namespace

CSearchBox::CSearchBox(QWidget* parent)
    : QLineEdit(parent), m_pSecrets(new QAction(QStringLiteral("Search passwords and card numbers"), this)),
      m_pOptions(new QMenu(this))
{
    setObjectName(QStringLiteral("SearchBox"));
    setPlaceholderText(QStringLiteral("Search"));
    setAccessibleName(QStringLiteral("Find entry"));
    setToolTip(
        QStringLiteral("Find entries by words of their description, user name, web site, notes or "
                       "category (Ctrl+F)"));
    setClearButtonEnabled(true);
    // A search is no text to keep: the desktop's input helpers may not learn from it.
    setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);

    m_pSecrets->setCheckable(true);
    m_pSecrets->setChecked(false);
    // Signal to signal: listeners hear the toggle from the box without reaching into its action.
    connect(m_pSecrets, &QAction::toggled, this, &CSearchBox::SecretsToggled);
    m_pOptions->addAction(m_pSecrets);

    // LeadingPosition puts the magnifier at the left edge; the placeholder colour is read once
    // here, so a later palette change leaves the icon as drawn.
    QAction* options = addAction(MagnifierIcon(palette().color(QPalette::PlaceholderText)), QLineEdit::LeadingPosition);
    options->setObjectName(QStringLiteral("SearchOptions"));
    options->setToolTip(QStringLiteral("Search options"));
    // The box shows its actions as icon-only buttons: each is named for a screen reader by
    // what it does.
    for (QObject* shown : options->associatedObjects()) {
        if (auto* button = qobject_cast<QWidget*>(shown); button && button != this)
            button->setAccessibleName(QStringLiteral("Search options"));
    }
    // Qt's own clear-button action is looked up by its internal object name; when no child has
    // that name, the clear button is left unnamed.
    if (QAction* clear = findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"))) {
        for (QObject* shown : clear->associatedObjects()) {
            if (auto* button = qobject_cast<QWidget*>(shown); button && button != this)
                button->setAccessibleName(QStringLiteral("Clear search"));
        }
    }
    // The menu opens under the box's bottom-left corner: the point 0, height() in the box's
    // coordinates, mapped to the screen.
    connect(options, &QAction::triggered, this, [this] { m_pOptions->popup(mapToGlobal(QPoint(0, height()))); });
}

CSearchBox::~CSearchBox() = default;

bool CSearchBox::SearchesSecrets() const
{
    return m_pSecrets->isChecked();
}

void CSearchBox::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is masked out so keypad Enter and keypad arrows count as plain; Shift+Up,
    // for example, is not plain and falls through to the line edit, which selects text.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain) {
        switch (event->key()) {
        case Qt::Key_Escape:
            event->accept();
            emit Cancelled();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            emit Accepted();
            return;
        case Qt::Key_Down:
            event->accept();
            emit Stepped(1);
            return;
        case Qt::Key_Up:
            event->accept();
            emit Stepped(-1);
            return;
        default:
            break;
        }
    }
    // Everything not taken above, typed text and modified keys alike, gets the line edit's normal
    // handling.
    QLineEdit::keyPressEvent(event);
}

void CSearchBox::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    // The standard menu is made anew for each opening and freed once it closes; m_pSecrets stays
    // owned by the box and is only added to it, so it outlives the menu.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    menu->addAction(m_pSecrets);
    menu->popup(event->globalPos());
    event->accept();
}
