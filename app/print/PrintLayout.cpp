#include "app/print/PrintLayout.h"

#include "app/Fonts.h"
#include "core/Clock.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <ctime>

namespace {

struct ColumnInfo {
    const char* heading;
};

constexpr ColumnInfo kColumns[CPrintLayout::kColumnCount] = {
    {"Category"}, {"Description"}, {"Username"}, {"Password"}, {"Web Site"}, {"Notes"},
};

constexpr char kMeasureText[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXY";
constexpr int kMeasureLength = 52;
// The line height used when the body font has none.
constexpr int kFallbackLineHeight = 57;

// a * b / c rounded to the nearest integer.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return 0;
    const long long product = static_cast<long long>(a) * b;
    const long long half = (product >= 0) == (c > 0) ? c / 2 : -c / 2;
    return static_cast<int>((product + half) / c);
}

// Overwrites a text's characters before it goes: printed rows and titles may hold passwords.
void WipeText(QString& text)
{
    text.fill(QChar(u'\0'));
    text.clear();
}

QRect FromEdges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

// Draws text from the top-left of its rectangle on one line, clipped to the rectangle.
void DrawCellText(QPainter& painter, const QRect& rect, const QString& text)
{
    if (text.isEmpty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    // A text longer than its column ends in an ellipsis.
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}

}  // namespace

QString PrintDateText()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(Clock::Now());
    std::tm local{};
    if (!localtime_r(&now, &local))
        return {};
    char buffer[129] = {};
    const std::size_t length = std::strftime(buffer, sizeof buffer - 1, "%x", &local);
    return QString::fromLocal8Bit(buffer, static_cast<qsizetype>(length));
}

CPrintLayout::CPrintLayout(QWidget* view)
    : m_pView(view), m_strTitle(QStringLiteral("Karvola")), m_strDate(PrintDateText())
{
    // The faces the fonts name resolve to installed stand-ins.
    InstallFontSubstitutes();
    // A layout printed before it was ever filled still shows its column headings.
    ComputeColumnWidths();
}

CPrintLayout::~CPrintLayout()
{
    ClearRows();
    WipeText(m_strTitle);
}

void CPrintLayout::ClearRows()
{
    for (PrintRow& row : m_rows) {
        for (QString& cell : row.cells)
            WipeText(cell);
    }
    m_rows.clear();
}

void CPrintLayout::AddRow(PrintRow row)
{
    m_rows.push_back(std::move(row));
}

void CPrintLayout::SetTitle(const QString& title)
{
    WipeText(m_strTitle);
    m_strTitle = title;
}

std::array<int, CPrintLayout::kColumnCount> CPrintLayout::ColumnFlags() const
{
    return {m_bCategory, m_bDescription, m_bUsername, m_bPassword, m_bWebSite, m_bNotes};
}

void CPrintLayout::ComputeColumnWidths()
{
    for (int c = 0; c < kColumnCount; ++c) {
        m_nColumnChars[c] = static_cast<int>(GetColumnHeading(c).size());
        m_bHeadingWidest[c] = 1;
    }
    for (const PrintRow& row : m_rows) {
        for (int c = 0; c < kColumnCount; ++c) {
            const int length = static_cast<int>(row.cells[c].size());
            if (length > m_nColumnChars[c]) {
                m_nColumnChars[c] = length;
                m_bHeadingWidest[c] = 0;
            }
        }
    }
}

QString CPrintLayout::GetColumnHeading(int n) const
{
    if (n < 0)
        return {};
    int printed = 0;
    const std::array<int, kColumnCount> flags = ColumnFlags();
    for (int c = 0; c < kColumnCount; ++c) {
        if (!flags[c])
            continue;
        if (printed == n)
            return QString::fromLatin1(kColumns[c].heading);
        ++printed;
    }
    return {};
}

QString CPrintLayout::GetCellText(int row, int n) const
{
    if (row < 0 || row >= RowCount() || n < 0 || n >= kColumnCount)
        return {};
    return m_rows[static_cast<std::size_t>(row)].cells[n];
}

int CPrintLayout::NaturalColumnWidth(int n) const
{
    // A heading set in bold is measured with the title font, the widest of the fonts.
    const int charWidth = m_bHeadingWidest[n] ? m_sizeTitleChar.width() : m_sizeBodyChar.width();
    // Never narrower than its texts really are, so that a column is only cut where the page
    // has no room for it.
    return qMax(m_nColumnChars[n] * charWidth, m_nColumnTextWidths[n]);
}

void CPrintLayout::MeasureColumnTexts(const QPaintDevice& device)
{
    m_nColumnTextWidths.fill(0);
    if (!m_pHeadingFont || !m_pBodyFont)
        return;
    // Measured to the fraction and rounded up: a column as wide as the rounded width of its
    // text could be a fraction too narrow for it, and the text would be cut.
    const QFontMetricsF heading(*m_pHeadingFont, &device);
    const QFontMetricsF body(*m_pBodyFont, &device);
    const auto width = [](const QFontMetricsF& metrics, const QString& text) {
        return static_cast<int>(std::ceil(metrics.horizontalAdvance(text))) + 1;
    };
    for (int n = 0; n < m_nColumns; ++n)
        m_nColumnTextWidths[n] = width(heading, GetColumnHeading(n));
    for (const PrintRow& row : m_rows) {
        for (int n = 0; n < m_nColumns; ++n) {
            if (!row.cells[n].isEmpty())
                m_nColumnTextWidths[n] = qMax(m_nColumnTextWidths[n], width(body, row.cells[n]));
        }
    }
}

auto CPrintLayout::ShareBodyWidth(const std::array<int, kColumnCount>& wanted) const -> std::array<int, kColumnCount>
{
    // The columns share the body's width: those narrower than an even share of what is left
    // keep their own width, the others get an even share of the rest. One long text thus never
    // pushes the columns after it off the page.
    std::array<int, kColumnCount> widths = wanted;
    std::array<bool, kColumnCount> settled{};
    int room = m_rectBody.width() - kColumnGap * (m_nColumns - 1);
    int open = m_nColumns;
    for (bool changed = true; changed && open > 0;) {
        changed = false;
        const int share = qMax(room, 0) / open;
        for (int c = 0; c < m_nColumns; ++c) {
            if (!settled[c] && wanted[c] <= share) {
                settled[c] = true;
                room -= wanted[c];
                --open;
                changed = true;
            }
        }
    }
    for (int c = 0; c < m_nColumns; ++c) {
        if (!settled[c])
            widths[c] = qMax(room, 0) / qMax(open, 1);
    }
    return widths;
}

auto CPrintLayout::ColumnWidths() const -> std::array<int, kColumnCount>
{
    std::array<int, kColumnCount> natural{};
    for (int c = 0; c < kColumnCount; ++c)
        natural[c] = NaturalColumnWidth(c);
    if (m_rectBody.width() <= 0)
        return natural;
    std::array<int, kColumnCount> tight = natural;
    for (int c = 0; c < m_nColumns; ++c) {
        // What the column's texts really need, where they were measured.
        if (m_nColumnTextWidths[c] > 0)
            tight[c] = qMin(m_nColumnTextWidths[c], natural[c]);
    }
    const auto cutsText = [&](const std::array<int, kColumnCount>& widths) {
        for (int c = 0; c < m_nColumns; ++c) {
            if (widths[c] < tight[c])
                return true;
        }
        return false;
    };
    // Each column at its natural width where that fits. Where it would cut a text that fits
    // once the other columns give up their spare room, they do: only what cannot fit is cut.
    const std::array<int, kColumnCount> roomy = ShareBodyWidth(natural);
    if (!cutsText(roomy))
        return roomy;
    const std::array<int, kColumnCount> close = ShareBodyWidth(tight);
    return cutsText(close) ? roomy : close;
}

int CPrintLayout::ColumnWidth(int n) const
{
    if (n < 0 || n >= kColumnCount)
        return 0;
    return ColumnWidths()[static_cast<std::size_t>(n)];
}

QRect CPrintLayout::GetHeadingRect(int n) const
{
    // The widths are worked out once for the whole row of headings.
    const std::array<int, kColumnCount> widths = ColumnWidths();
    int left = m_rectBody.left() + kColumnGap * n;
    for (int c = 0; c < qMin(n, kColumnCount); ++c)
        left += widths[static_cast<std::size_t>(c)];
    const int own = n >= 0 && n < kColumnCount ? widths[static_cast<std::size_t>(n)] : 0;
    const int right = qMin(m_rectBody.left() + m_rectBody.width(), left + own);
    const int top = m_rectBody.top();
    return FromEdges(left, top, right, top + m_sizeBodyChar.height());
}

QRect CPrintLayout::GetCellRect(int row, int n) const
{
    const QRect heading = GetHeadingRect(n);
    const int lineHeight = m_sizeBodyChar.height();
    const int rowsPerPage = qMax(m_nRowsPerPage, 1);
    const int top = m_rectBody.top() + lineHeight * ((row % rowsPerPage) + 1);
    return QRect(heading.left(), top, heading.width(), lineHeight);
}

int CPrintLayout::GetRowsPerPage() const
{
    const int lineHeight = m_sizeBodyChar.height() != 0 ? m_sizeBodyChar.height() : kFallbackLineHeight;
    // A body too low for one row under the headings still prints one row on each page.
    return qMax((m_rectBody.height() - lineHeight) / lineHeight, 1);
}

QSize CPrintLayout::MeasureAverageChar(const QPaintDevice& device, const QFont& font)
{
    const QFontMetrics metrics(font, &device);
    const int width = metrics.horizontalAdvance(QString::fromLatin1(kMeasureText));
    return QSize(width / kMeasureLength, metrics.height());
}

std::unique_ptr<QFont> CPrintLayout::CreatePrintFont(const QPaintDevice& device, const QString& face, int points,
                                                     int weight, bool italic) const
{
    auto font = std::make_unique<QFont>(m_pView ? m_pView->font() : QFont());
    if (points == 0) {
        // The size of the view's own font.
        const QFont base = m_pView ? m_pView->font() : QFont();
        const QScreen* screen = QGuiApplication::primaryScreen();
        const int screenDpi = screen ? qRound(screen->logicalDotsPerInchY()) : 96;
        points = base.pointSize() > 0 ? base.pointSize() : MulDiv(base.pixelSize(), 72, screenDpi);
    }
    // Sized in the device's pixels, as the layout measures and draws in them.
    font->setPixelSize(qMax(MulDiv(points, device.logicalDpiY(), 72), 1));
    font->setWeight(static_cast<QFont::Weight>(weight));
    font->setItalic(italic);
    if (!face.isEmpty())
        font->setFamily(face);
    return font;
}

void CPrintLayout::ResetPage()
{
    m_rectHeader = m_rectFooter = m_rectBody = m_rectPrintable = m_rectPage = QRect();
    m_sizeTitleChar = m_sizeFooterChar = m_sizeBodyChar = QSize();
    m_nColumns = m_nRowsPerPage = m_nPages = m_nRows = 0;
    m_nColumnTextWidths.fill(0);
    m_pTitleFont.reset();
    m_pFooterFont.reset();
    m_pHeadingFont.reset();
    m_pBodyFont.reset();
    m_nMarginLeft = 200;
    m_nMarginTop = 150;
    m_nMarginRight = 200;
    m_nMarginBottom = 150;
    m_nHeaderLines = 2;
    m_nFooterLines = 2;
}

void CPrintLayout::BeginPrinting(QPainter& painter, CPrintInfo& info)
{
    const QPaintDevice& device = *painter.device();
    const QString arial = QStringLiteral("Arial");
    m_pTitleFont = CreatePrintFont(device, arial, 12, 700, false);
    m_pFooterFont = CreatePrintFont(device, arial, 10, 400, false);
    m_pHeadingFont = CreatePrintFont(device, arial, 9, 700, false);
    m_pBodyFont = CreatePrintFont(device, QString::fromLatin1(kTimesNewRoman), 10, 400, false);

    m_sizeTitleChar = MeasureAverageChar(device, *m_pTitleFont);
    m_sizeFooterChar = MeasureAverageChar(device, *m_pFooterFont);
    m_sizeBodyChar = MeasureAverageChar(device, *m_pBodyFont);

    const int width = device.width();
    const int height = device.height();
    m_rectPage = QRect(0, 0, width, height);
    m_rectPrintable = FromEdges(m_nMarginLeft, m_nMarginTop, width - m_nMarginRight, height - m_nMarginBottom);
    const int printableRight = m_rectPrintable.left() + m_rectPrintable.width();
    const int printableBottom = m_rectPrintable.top() + m_rectPrintable.height();
    const int headerHeight = m_nHeaderLines * m_sizeTitleChar.height();
    const int footerHeight = m_nFooterLines * m_sizeFooterChar.height();
    m_rectHeader =
        FromEdges(m_rectPrintable.left(), m_rectPrintable.top(), printableRight, m_rectPrintable.top() + headerHeight);
    m_rectFooter = FromEdges(m_rectPrintable.left(), printableBottom - footerHeight, printableRight, printableBottom);
    m_rectBody = FromEdges(m_rectPrintable.left(), m_rectPrintable.top() + headerHeight, printableRight,
                           printableBottom - footerHeight);

    m_nRows = RowCount();
    m_nColumns = 0;
    for (const int flag : ColumnFlags())
        m_nColumns += flag ? 1 : 0;
    MeasureColumnTexts(device);
    m_nRowsPerPage = GetRowsPerPage();
    m_nPages = (m_nRows + m_nRowsPerPage - 1) / m_nRowsPerPage;
    // A job without rows still prints its one page of header, headings and footer.
    info.m_nMaxPage = qMax(m_nPages, 1);
}

void CPrintLayout::PrintPage(QPainter& painter, const CPrintInfo& info)
{
    if (!m_pTitleFont)
        return;  // no job is running
    DrawHeader(painter);
    DrawBody(painter, info.m_nCurPage);
    DrawFooter(painter, info.m_nCurPage);
}

void CPrintLayout::DrawHeader(QPainter& painter)
{
    const QFont previous = painter.font();
    painter.setFont(*m_pTitleFont);
    const int lineHeight = m_sizeTitleChar.height();
    const int ruleTop = m_rectHeader.top() + (3 * lineHeight) / 2;
    painter.fillRect(QRect(m_rectHeader.left(), ruleTop, m_rectHeader.width(), kRuleThickness), Qt::black);
    const QRect line(m_rectHeader.left(), m_rectHeader.top(), m_rectHeader.width(), lineHeight);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_strTitle);
    painter.drawText(line, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, m_strDate);
    painter.setFont(previous);
}

void CPrintLayout::DrawBody(QPainter& painter, int page)
{
    const QFont previous = painter.font();
    painter.setFont(*m_pHeadingFont);
    // Column rectangles are the same on every line; only their top moves.
    std::array<QRect, kColumnCount> columns;
    for (int n = 0; n < m_nColumns; ++n) {
        columns[n] = GetHeadingRect(n);
        DrawCellText(painter, columns[n], GetColumnHeading(n));
    }

    painter.setFont(*m_pBodyFont);
    const int first = m_nRowsPerPage * (page - 1);
    const int end = qMin(m_nRows, first + m_nRowsPerPage);
    const int lineHeight = m_sizeBodyChar.height();
    for (int row = qMax(first, 0); row < end; ++row) {
        const PrintRow& cells = m_rows[static_cast<std::size_t>(row)];
        const int top = m_rectBody.top() + lineHeight * ((row % m_nRowsPerPage) + 1);
        for (int n = 0; n < m_nColumns; ++n)
            DrawCellText(painter, QRect(columns[n].left(), top, columns[n].width(), lineHeight), cells.cells[n]);
    }
    painter.setFont(previous);
}

void CPrintLayout::DrawFooter(QPainter& painter, int page)
{
    const QFont previous = painter.font();
    painter.setFont(*m_pFooterFont);
    // The rule sits half a title line below the footer's top.
    const int ruleTop = m_rectFooter.top() + m_sizeTitleChar.height() / 2;
    painter.fillRect(QRect(m_rectFooter.left(), ruleTop, m_rectFooter.width(), kRuleThickness), Qt::black);
    const int lineHeight = m_sizeFooterChar.height();
    const QRect line(m_rectFooter.left(), m_rectFooter.top() + m_rectFooter.height() - lineHeight, m_rectFooter.width(),
                     lineHeight);
    painter.drawText(line, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine,
                     QStringLiteral("Page %1 of %2").arg(page).arg(qMax(m_nPages, 1)));
    painter.setFont(previous);
}

void CPrintLayout::EndPrinting(const CPrintInfo& info)
{
    m_pTitleFont.reset();
    m_pFooterFont.reset();
    m_pHeadingFont.reset();
    m_pBodyFont.reset();
    // A preview keeps its rows, so that its Print button prints what was shown.
    if (!info.m_bPreview)
        ClearRows();
}
