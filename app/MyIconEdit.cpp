#include "app/MyIconEdit.h"

#include "app/AppMessages.h"
#include "app/Clipboard.h"
#include "app/CopyFeedback.h"
#include "app/MyButton.h"
#include "app/MyEdit.h"

#include <QFontMetrics>

namespace {

// The gap between the end of the text and the icon.
constexpr int kIconGap = 10;

}  // namespace

CMyIconEdit::CMyIconEdit(QWidget* parent) : QWidget(parent), m_pEdit(new CMyEdit(this))
{
    setWindowTitle(QStringLiteral("MyIconEdit"));
    m_pEdit->SetDlgCtrlID(kFieldId);
    setFocusProxy(m_pEdit);
    PlaceField();
}

CMyIconEdit::~CMyIconEdit() = default;

void CMyIconEdit::Create(unsigned editStyle, const QRect& rect, QWidget* parent)
{
    setParent(parent);
    hide();
    setGeometry(rect);
    m_nID = 1;
    m_pEdit->ApplyStyle(editStyle);
    m_pEdit->show();
    PlaceField();
}

void CMyIconEdit::SetText(const QString& text)
{
    m_pEdit->setText(text);
    // Show the start of a long text, as a fresh field does.
    m_pEdit->setCursorPosition(0);
}

QString CMyIconEdit::GetText() const
{
    return m_pEdit->text();
}

void CMyIconEdit::SetPasswordChar(QChar character)
{
    m_pEdit->SetPasswordChar(character);
}

void CMyIconEdit::SetIcon(int pressedBitmap, int normalBitmap, int width, int height, int action,
                          std::optional<QRect> rect)
{
    DropIcon();

    QRect place;
    if (rect) {
        place = *rect;
    } else {
        // Measured on the real text, so a masked password puts its icon where the shown
        // password would end.
        const int textWidth = QFontMetrics(m_pEdit->font()).horizontalAdvance(m_pEdit->text());
        const int left = m_pEdit->FormattingRect().left() + textWidth + kIconGap;
        place = QRect(left, 0, width, height);
    }

    m_pIcon = new CMyButton(this);
    m_pIcon->Create(QString(), place, this, kIconId);
    m_pIcon->SetPressedBitmap(pressedBitmap);
    m_pIcon->SetNormalBitmap(normalBitmap);
    connect(m_pIcon, &QAbstractButton::clicked, this, &CMyIconEdit::OnIconClicked);
    m_pIcon->show();

    m_nAction = action;
    m_nIconLeft = place.left();
    PlaceField();
}

void CMyIconEdit::RemoveIcon()
{
    DropIcon();
    PlaceField();
}

// The old icon leaves at once but is deleted later: it may be the very button whose press
// is still being handled (a message box shown by its copy runs events).
void CMyIconEdit::DropIcon()
{
    if (!m_pIcon)
        return;
    CMyButton* old = m_pIcon;
    m_pIcon = nullptr;
    old->disconnect(this);
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
}

void CMyIconEdit::SetTip(const QString& text)
{
    if (m_pIcon)
        m_pIcon->SetTip(text);
}

int CMyIconEdit::GetUsedWidth() const
{
    return m_pIcon ? m_nIconLeft + m_pIcon->width() : m_nIconLeft;
}

void CMyIconEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceField();
}

// The field fills the window up to the icon's left edge.
void CMyIconEdit::PlaceField()
{
    const int right = m_pIcon ? m_nIconLeft : width();
    m_pEdit->setGeometry(0, 0, qMax(0, right), height());
}

void CMyIconEdit::OnIconClicked()
{
    switch (m_nAction) {
    case ActionCopyText: {
        // The field's own text, also while it is masked.
        const QString text = m_pEdit->text();
        if (!text.isEmpty() &&
            PutFieldTextOnClipboard(this, text, QStringLiteral("Error, failed to copy text to the clipboard.")) &&
            !m_strCopiedWhat.isEmpty())
            ReportCopied(this, m_strCopiedWhat);
        break;
    }
    case ActionLoadWebSite:
        PostAppMessage(window(), WM_LOAD_WEB_SITE);
        break;
    default:
        break;
    }
}
