#include "app/KarvolaView.h"

#include "app/Fonts.h"
#include "app/KarvolaDoc.h"
#include "core/VaultText.h"
#include "ui/UiText.h"

#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

#include <utility>

namespace {

// A rectangle given by its edges, right and bottom exclusive.
QRect Edges(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

}  // namespace

CKarvolaView::CKarvolaView(CKarvolaDoc* document, QWidget* parent)
    : QAbstractScrollArea(parent), m_pDocument(document)
{
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
    if (m_pDocument)
        connect(m_pDocument, &CKarvolaDoc::UpdateAllViews, this, [this] { OnUpdate(); });
}

CKarvolaView::~CKarvolaView() = default;

CKarvolaDoc* CKarvolaView::GetDocument() const
{
    return m_pDocument;
}

QString CKarvolaView::WelcomeText()
{
    return QStringLiteral(
        "Select 'Create New Database' from the 'File' menu to create a new database or select "
        "'Open Database' from the 'File' menu to load an existing database.");
}

void CKarvolaView::OnInitialUpdate()
{
    SetScrollSizes(QSize(100, 100));
    if (!m_bInitialised) {
        m_bInitialised = true;
        // The entry field controls are created here once they exist.
    }
    OnUpdate();
}

void CKarvolaView::SetRecord(std::string text, bool isCategory)
{
    if (m_pDocument)
        m_pDocument->SetRecord(std::move(text), isCategory);
}

bool CKarvolaView::ShowsEntry() const
{
    return m_pDocument && !m_pDocument->m_strRecord.empty() && !m_pDocument->m_bIsCategory;
}

bool CKarvolaView::GetEntryText(std::string& text) const
{
    if (!ShowsEntry())
        return false;
    text = m_pDocument->m_strRecord;
    return true;
}

bool CKarvolaView::GetUserID(std::string& text) const
{
    if (!ShowsEntry())
        return false;
    text = GetTagValue(m_pDocument->m_strRecord, Tag::UserID);
    return true;
}

bool CKarvolaView::GetPassword(std::string& text) const
{
    if (!ShowsEntry())
        return false;
    text = GetTagValue(m_pDocument->m_strRecord, Tag::Password);
    return true;
}

bool CKarvolaView::GetWebSite(std::string& url, bool& lockDown) const
{
    if (!ShowsEntry())
        return false;
    url = GetTagValue(m_pDocument->m_strRecord, Tag::URL);
    lockDown = FindTagValue(m_pDocument->m_strRecord, Tag::LockDownBrowser) == kFlagTrue;
    return true;
}

void CKarvolaView::SetScrollSizes(const QSize& size)
{
    m_totalSize = size;
    UpdateScrollBars();
    viewport()->update();
}

QPoint CKarvolaView::GetScrollPosition() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void CKarvolaView::OnUpdate()
{
    // Entries get their field controls placed here by the entry layout; with no record or
    // a category only the drawing changes.
    viewport()->update();
}

void CKarvolaView::OnDraw(QPainter& painter)
{
    if (!m_pDocument || m_pDocument->m_strRecord.empty()) {
        DrawWelcome(painter);
    } else if (m_pDocument->m_bIsCategory) {
        DrawCategory(painter);
    }
    // An entry's labels are drawn beside its field controls by the entry layout.
}

void CKarvolaView::DrawWelcome(QPainter& painter)
{
    const QPixmap product(QStringLiteral(":/res/bitmap139.png"));
    if (!product.isNull())
        painter.drawPixmap(20, 10, product);

    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(FaceFont(QString::fromLatin1(kTimesNewRoman), 20, true, true));
    painter.drawText(Edges(100, 20, 500, 60), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     QStringLiteral("Karvola"));
    painter.setFont(FaceFont(QString::fromLatin1(kTimesNewRoman), 12));
    painter.drawText(Edges(100, 60, 500, 200), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     WelcomeText());
}

void CKarvolaView::DrawCategory(QPainter& painter)
{
    const QString heading =
        QStringLiteral("%1 - Category").arg(FromVault(GetTagValue(m_pDocument->m_strRecord, Tag::Header)));
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(FaceFont(QString::fromLatin1(kTimesNewRoman), 12));
    painter.drawText(Edges(100, 20, 500, 200), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     heading);
}

void CKarvolaView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.translate(-GetScrollPosition());
    OnDraw(painter);
}

void CKarvolaView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void CKarvolaView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void CKarvolaView::UpdateScrollBars()
{
    const QSize page = viewport()->size();
    horizontalScrollBar()->setPageStep(page.width());
    verticalScrollBar()->setPageStep(page.height());
    horizontalScrollBar()->setRange(0, qMax(0, m_totalSize.width() - page.width()));
    verticalScrollBar()->setRange(0, qMax(0, m_totalSize.height() - page.height()));
}
