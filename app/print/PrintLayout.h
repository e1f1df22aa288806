#pragma once

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;
class QWidget;

// One printed line: the values of the printed columns from the left; cells beyond the
// printed columns stay empty.
struct PrintRow {
    std::array<QString, 6> cells;
};

// What a print job tells the layout: whether it only previews, and the page being printed.
struct CPrintInfo {
    bool m_bPreview = false;
    int m_nCurPage = 1;
    int m_nMaxPage = 0;  // set by BeginPrinting
};

// Lays rows of text out on printed pages: a header line with title and date over a rule, a
// table with one heading row and one line per row, and a footer rule with the page number.
// All drawing is in the device's pixels, so the margins and gaps below are device units.
// The layout prints what it was handed; it never reads the vault.
//
// A job runs ResetPage, BeginPrinting (makes the fonts and the page geometry), PrintPage for
// each page and EndPrinting (drops the fonts; after a real print, the rows too). Drawing goes
// to any QPainter; its device answers resolution and size.
class CPrintLayout {
public:
    static constexpr int kColumnCount = 6;
    static constexpr int kColumnGap = 25;
    static constexpr int kRuleThickness = 5;

    explicit CPrintLayout(QWidget* view);
    ~CPrintLayout();
    CPrintLayout(const CPrintLayout&) = delete;
    CPrintLayout& operator=(const CPrintLayout&) = delete;

    // Rows. ClearRows overwrites the cells before they go: rows may hold passwords.
    void ClearRows();
    void AddRow(PrintRow row);
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    void SetTitle(const QString& title);
    QString Title() const { return m_strTitle; }
    QString Date() const { return m_strDate; }

    void ComputeColumnWidths();
    // Heading of the n-th printed column, empty outside the printed columns.
    QString GetColumnHeading(int n) const;
    // Cell n (0 to 5) of a row, empty when either index is out of range.
    QString GetCellText(int row, int n) const;

    QRect GetHeadingRect(int n) const;
    QRect GetCellRect(int row, int n) const;
    int GetRowsPerPage() const;
    // Width in device units of the n-th printed column: as wide as its longest text, but
    // never wider than its share of the page once printing began.
    int ColumnWidth(int n) const;

    // (average character width, line height) of a font on the device.
    static QSize MeasureAverageChar(const QPaintDevice& device, const QFont& font);
    std::unique_ptr<QFont> CreatePrintFont(const QPaintDevice& device, const QString& face, int points, int weight,
                                           bool italic) const;

    // The print job's steps.
    void ResetPage();
    void BeginPrinting(QPainter& painter, CPrintInfo& info);
    void PrintPage(QPainter& painter, const CPrintInfo& info);
    void EndPrinting(const CPrintInfo& info);

    // Printed by the commands; not a column.
    int m_bPrintDatabasePassword = 1;
    // Column flags, in column order.
    int m_bCategory = 1;
    int m_bDescription = 1;
    int m_bUsername = 1;
    int m_bPassword = 1;
    int m_bWebSite = 1;
    int m_bNotes = 0;

    // Geometry of the running job (device units); zero between jobs.
    QRect m_rectHeader, m_rectFooter, m_rectBody, m_rectPrintable, m_rectPage;
    QSize m_sizeTitleChar, m_sizeFooterChar, m_sizeBodyChar;
    int m_nMarginLeft = 200;
    int m_nMarginTop = 150;
    int m_nMarginRight = 200;
    int m_nMarginBottom = 150;
    int m_nHeaderLines = 2;
    int m_nFooterLines = 2;
    int m_nColumns = 0;
    int m_nRowsPerPage = 0;
    int m_nPages = 0;
    int m_nRows = 0;

    // Per printed column: its longest text in characters, and whether no cell outgrows the
    // heading.
    std::array<int, kColumnCount> m_nColumnChars{};
    std::array<int, kColumnCount> m_bHeadingWidest{};
    // Per printed column, once printing began: the device width its widest text takes in the
    // font it is drawn in (the heading in the heading font, cells in the body font). Texts of
    // wide letters need more than their length in average characters.
    std::array<int, kColumnCount> m_nColumnTextWidths{};

private:
    // The flags of the six columns in column order.
    std::array<int, kColumnCount> ColumnFlags() const;
    // The width the column's longest text asks for.
    int NaturalColumnWidth(int n) const;
    // Every column's width, as ColumnWidth gives it.
    std::array<int, kColumnCount> ColumnWidths() const;
    // The columns' widths when each asks for wanted[c]: see ColumnWidth.
    std::array<int, kColumnCount> ShareBodyWidth(const std::array<int, kColumnCount>& wanted) const;
    // Measures m_nColumnTextWidths on the job's device with the job's fonts.
    void MeasureColumnTexts(const QPaintDevice& device);
    void DrawHeader(QPainter& painter);
    void DrawBody(QPainter& painter, int page);
    void DrawFooter(QPainter& painter, int page);

    std::vector<PrintRow> m_rows;
    QPointer<QWidget> m_pView;
    QString m_strTitle;
    QString m_strDate;
    std::unique_ptr<QFont> m_pTitleFont, m_pFooterFont, m_pHeadingFont, m_pBodyFont;
};

// Today's date in the locale's short form, as the printed header shows it.
QString PrintDateText();
