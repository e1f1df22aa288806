// The print layout on real PDF pages: what lands where, read back with pdftotext, and the
// rules seen on the rendered page.

#include "AppTestSupport.h"
#include "PdfText.h"

#include "app/print/PrintJob.h"
#include "app/print/PrintLayout.h"
#include "core/Clock.h"

#include <QFontMetrics>
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>

#include <ctime>
#include <memory>
#include <random>

using namespace apptest;

namespace {

constexpr double kPointsPerPixel = 72.0 / 1200.0;  // high resolution PDF: 1200 pixels an inch
const QSizeF kA4Landscape(841.89, 595.28);

// A PDF printer on a page of this size in points, without page margins, so that device
// pixels map straight to page points.
std::unique_ptr<QPrinter> PdfPrinter(const QString& path, const QSizeF& points = kA4Landscape)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setPageSize(QPageSize(points, QPageSize::Point, QStringLiteral("test"), QPageSize::ExactMatch));
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    return printer;
}

// Line heights of the layout's fonts on a 1200 dpi device, and the body's average width.
struct FontSizes {
    int title, footer, body;
};

FontSizes MeasureFonts(const CPrintLayout& layout, const QPrinter& printer)
{
    auto size = [&](const char* face, int points, int weight) {
        return CPrintLayout::MeasureAverageChar(
                   printer, *layout.CreatePrintFont(printer, QString::fromLatin1(face), points, weight, false))
            .height();
    };
    return {size("Arial", 12, 700), size("Arial", 10, 400), size("Times New Roman", 10, 400)};
}

// The height in points of a page whose body holds the heading row and `rows` rows (and
// half a row to spare).
double PageHeightFor(const FontSizes& fonts, int rows)
{
    const int pixels = 150 + 150 + 2 * fonts.title + 2 * fonts.footer + (rows + 1) * fonts.body + fonts.body / 2;
    return pixels * kPointsPerPixel;
}

PrintRow Row(std::initializer_list<QString> cells)
{
    PrintRow row;
    std::size_t i = 0;
    for (const QString& cell : cells)
        row.cells[i++] = cell;
    return row;
}

// Row i of the long list: "Group Row007 u007 p007 w007".
PrintRow NumberedRow(int i)
{
    const QString n = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
    return Row({QStringLiteral("Group"), QStringLiteral("Row") + n, QStringLiteral("u") + n, QStringLiteral("p") + n,
                QStringLiteral("w") + n});
}

class PrintLayoutTest : public AppTest {
protected:
    QString PdfPath() const { return Dir() + QStringLiteral("/layout.pdf"); }

    std::vector<PdfPage> Print(CPrintLayout& layout, QPrinter& printer)
    {
        layout.ComputeColumnWidths();
        EXPECT_TRUE(RunPrintJob(printer, layout, false));
        return ReadPdf(PdfPath());
    }
};

TEST_F(PrintLayoutTest, RowsFlowOverPagesBelowTheHeaderAndHeadings)
{
    CPrintLayout layout(nullptr);
    const FontSizes fonts = MeasureFonts(layout, *PdfPrinter(PdfPath()));
    auto printer = PdfPrinter(PdfPath(), QSizeF(kA4Landscape.width(), PageHeightFor(fonts, 50)));
    for (int i = 0; i < 120; ++i)
        layout.AddRow(NumberedRow(i));

    layout.ComputeColumnWidths();
    ASSERT_TRUE(RunPrintJob(*printer, layout, true));
    // The print database password flag is no column.
    EXPECT_EQ(layout.m_nColumns, 5);
    EXPECT_EQ(layout.m_nRowsPerPage, 50);
    EXPECT_EQ(layout.m_nPages, 3);

    const std::vector<PdfPage> pages = ReadPdf(PdfPath());
    ASSERT_EQ(pages.size(), 3u);
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p + 1);
        const PdfPage& page = pages[static_cast<std::size_t>(p)];
        const std::vector<PdfLine> lines = page.Lines();
        const int rowsHere = p < 2 ? 50 : 20;
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(rowsHere + 3));

        // Header: title at the left margin, date ending at the right margin.
        const PdfLine& header = lines.front();
        EXPECT_EQ(header.words.front().text, QStringLiteral("Karvola"));
        EXPECT_NEAR(header.words.front().xMin, 200 * kPointsPerPixel, 1.0);
        EXPECT_EQ(header.words.back().text, layout.Date());
        EXPECT_NEAR(header.words.back().xMax, page.width - 200 * kPointsPerPixel, 1.0);

        EXPECT_EQ(lines[1].Text(), QStringLiteral("Category Description Username Password Web Site"));
        const double headingTop = lines[1].y;
        for (int r = 0; r < rowsHere; ++r) {
            const int row = 50 * p + r;
            const PdfLine& line = lines[static_cast<std::size_t>(r + 2)];
            const QString n = QStringLiteral("%1").arg(row, 3, 10, QLatin1Char('0'));
            EXPECT_EQ(line.Text(), QStringLiteral("Group Row%1 u%1 p%1 w%1").arg(n));
            EXPECT_NEAR(line.y - headingTop, (r + 1) * fonts.body * kPointsPerPixel, 0.5) << row;
        }

        const PdfLine& footer = lines.back();
        EXPECT_EQ(footer.Text(), QStringLiteral("Page %1 of 3").arg(p + 1));
        EXPECT_NEAR(footer.words.back().xMax, page.width - 200 * kPointsPerPixel, 1.0);
    }
    // A preview keeps its rows for the print that may follow.
    EXPECT_EQ(layout.RowCount(), 120);
}

TEST_F(PrintLayoutTest, RulesRunUnderTheTitleAndAboveThePageNumber)
{
    CPrintLayout layout(nullptr);
    auto printer = PdfPrinter(PdfPath());
    const FontSizes fonts = MeasureFonts(layout, *printer);
    layout.AddRow(NumberedRow(1));
    ASSERT_EQ(Print(layout, *printer).size(), 1u);

    // Rendered at 144 dots an inch: 2 dots a point.
    const QString png = Dir() + QStringLiteral("/rules");
    ASSERT_EQ(QProcess::execute(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-png"),
                                 QStringLiteral("-singlefile"), PdfPath(), png}),
              0);
    const QImage image(png + QStringLiteral(".png"));
    ASSERT_FALSE(image.isNull());
    const double dotsPerPixel = 2 * kPointsPerPixel;
    // Rows where a dark line spans the printable width.
    std::vector<int> ruleRows;
    const int left = static_cast<int>(200 * dotsPerPixel) + 2;
    const int right = image.width() - left;
    for (int y = 0; y < image.height(); ++y) {
        int dark = 0;
        for (int x = left; x < right; ++x)
            dark += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
        if (dark == right - left)
            ruleRows.push_back(y);
    }
    ASSERT_FALSE(ruleRows.empty());
    const double headerRule = (150 + 3 * fonts.title / 2) * dotsPerPixel;
    const int pageHeight = static_cast<int>(std::lround(kA4Landscape.height() * 1200 / 72));
    const double footerRule = (pageHeight - 150 - 2 * fonts.footer + fonts.title / 2) * dotsPerPixel;
    EXPECT_NEAR(ruleRows.front(), headerRule, 1.5);
    EXPECT_NEAR(ruleRows.back(), footerRule, 1.5);
    // Two rules, each under a point thick: no other line crosses the page.
    for (const int y : ruleRows)
        EXPECT_TRUE(std::abs(y - headerRule) < 2 || std::abs(y - footerRule) < 2) << y;
}

TEST_F(PrintLayoutTest, ColumnsAreAsWideAsTheirLongestTextInItsFont)
{
    CPrintLayout layout(nullptr);
    layout.m_bPassword = layout.m_bWebSite = 0;
    auto printer = PdfPrinter(PdfPath());
    // Category: no value outgrows the heading. Description: a value longer than it.
    layout.AddRow(Row({QStringLiteral("ab"), QString(30, QLatin1Char('x')), QStringLiteral("Usr")}));
    layout.AddRow(Row({QStringLiteral("Personal"), QStringLiteral("y"), QStringLiteral("Username")}));
    layout.ComputeColumnWidths();
    // A value as long as its heading leaves the heading the widest.
    EXPECT_EQ(layout.m_nColumnChars[0], 8);
    EXPECT_EQ(layout.m_bHeadingWidest[0], 1);
    EXPECT_EQ(layout.m_nColumnChars[1], 30);
    EXPECT_EQ(layout.m_bHeadingWidest[1], 0);
    EXPECT_EQ(layout.m_bHeadingWidest[2], 1);

    const std::vector<PdfPage> pages = Print(layout, *printer);
    ASSERT_EQ(pages.size(), 1u);
    // Average widths measured here, independently of the layout: the title font (bold 12 point
    // sans serif) for a heading that is widest, the body font (10 point serif) otherwise.
    auto averageWidth = [](const char* face, int pixels, bool bold) {
        QFont font(QString::fromLatin1(face));
        font.setPixelSize(pixels);
        font.setBold(bold);
        return QFontMetrics(font).horizontalAdvance(
                   QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXY")) /
               52;
    };
    const int titleAverage = averageWidth("Liberation Sans", 200, true);
    const int bodyAverage = averageWidth("Liberation Serif", 167, false);
    const PdfPage& page = pages.front();
    const PdfWord* description = page.Find(QStringLiteral("Description"));
    const PdfWord* username = page.Find(QStringLiteral("Username"));
    ASSERT_TRUE(description && username);
    EXPECT_NEAR(description->xMin, (200 + 8 * titleAverage + 25) * kPointsPerPixel, 0.7);
    EXPECT_NEAR(username->xMin, (200 + 8 * titleAverage + 25 + 30 * bodyAverage + 25) * kPointsPerPixel, 0.7);
}

// A text far longer than the page is cut with an ellipsis inside its column's share of
// the page; the columns after it still print, and short columns keep their own widths.
TEST_F(PrintLayoutTest, AVeryLongTextIsCutAndTheOtherColumnsStayOnThePage)
{
    const int lengths[] = {200, 100000};
    for (const int length : lengths) {
        SCOPED_TRACE(length);
        CPrintLayout layout(nullptr);
        auto printer = PdfPrinter(PdfPath());
        layout.AddRow(Row({QStringLiteral("Mail"), QString(length, QLatin1Char('d')), QStringLiteral("joe"),
                           QStringLiteral("pw1"), QStringLiteral("site.example")}));
        const std::vector<PdfPage> pages = Print(layout, *printer);
        ASSERT_EQ(pages.size(), 1u);
        const std::vector<PdfLine> lines = pages.front().Lines();
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[1].Text(), QStringLiteral("Category Description Username Password Web Site"));
        const PdfLine& row = lines[2];
        ASSERT_EQ(row.words.size(), 5u) << row.Text().left(200).toStdString();
        EXPECT_TRUE(row.words[1].text.endsWith(QChar(0x2026))) << row.words[1].text.left(40).toStdString();
        EXPECT_EQ(row.words[2].text, QStringLiteral("joe"));
        EXPECT_EQ(row.words[3].text, QStringLiteral("pw1"));
        EXPECT_EQ(row.words[4].text, QStringLiteral("site.example"));
        const double right = pages.front().width - 200 * kPointsPerPixel;
        for (const PdfWord& word : row.words)
            EXPECT_LE(word.xMax, right + 0.5) << word.text.left(20).toStdString();
        // The short columns keep the widths their texts ask for; the long one takes the rest.
        for (int n : {0, 2, 3, 4}) {
            const int natural = layout.m_nColumnChars[n] * (layout.m_bHeadingWidest[n] ? layout.m_sizeTitleChar.width()
                                                                                       : layout.m_sizeBodyChar.width());
            EXPECT_EQ(layout.ColumnWidth(n), natural) << n;
        }
        const int sum = layout.ColumnWidth(0) + layout.ColumnWidth(1) + layout.ColumnWidth(2) + layout.ColumnWidth(3) +
                        layout.ColumnWidth(4) + 4 * CPrintLayout::kColumnGap;
        EXPECT_LE(sum, layout.m_rectBody.width());
        EXPECT_GE(sum, layout.m_rectBody.width() - 5);
    }
}

// Passwords of wide letters need more than their length in average characters: while the page
// has room, they print whole.
TEST_F(PrintLayoutTest, PasswordsPrintWholeWhileThePageHasRoom)
{
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    std::mt19937 random(16);
    for (const int length : {16, 40}) {
        SCOPED_TRACE(length);
        CPrintLayout layout(nullptr);
        auto printer = PdfPrinter(PdfPath());
        // Random ones as a generator makes them; at 16 characters also the widest letters, which
        // at 40 need more than a page's width beside the other columns.
        QStringList passwords;
        if (length == 16)
            passwords = {QString(length, QLatin1Char('W')), QString(length, QLatin1Char('M'))};
        while (passwords.size() < 12) {
            QString password;
            for (int i = 0; i < length; ++i)
                password += alphabet.at(static_cast<qsizetype>(random() % static_cast<unsigned>(alphabet.size())));
            passwords.append(password);
        }
        for (const QString& password : passwords)
            layout.AddRow(
                Row({QStringLiteral("Web sites"), QStringLiteral("GitHub"), QStringLiteral("ann.example@example.org"),
                     password, QStringLiteral("https://github.com/login")}));
        const std::vector<PdfPage> pages = Print(layout, *printer);
        ASSERT_EQ(pages.size(), 1u);
        const std::vector<PdfLine> lines = pages.front().Lines();
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(passwords.size()) + 3);
        for (qsizetype i = 0; i < passwords.size(); ++i) {
            const PdfLine& row = lines[static_cast<std::size_t>(i) + 2];
            ASSERT_EQ(row.words.size(), 6u) << row.Text().toStdString();
            EXPECT_EQ(row.words[4].text, passwords[i]);
            EXPECT_EQ(row.words[5].text, QStringLiteral("https://github.com/login"));
        }
    }
}

// A long web site of narrow letters asks for more room by its length than its letters take:
// where that room is all the password needs to print whole, the site gives it up.
TEST_F(PrintLayoutTest, ColumnsOfNarrowLettersGiveUpTheirSpareRoom)
{
    CPrintLayout layout(nullptr);
    auto printer = PdfPrinter(PdfPath());
    const QString site = QStringLiteral("https://") + QString(90, QLatin1Char('i')) + QStringLiteral(".example");
    const QString password = QStringLiteral("Q7mWz9KxB2vN8pLr4TgY6hJd3FsC5aXe1UoM0iZqW8bVn2Rk");
    layout.AddRow(Row({QStringLiteral("Web sites"), QStringLiteral("GitHub"), QStringLiteral("ann.example@example.org"),
                       password, site}));
    const std::vector<PdfPage> pages = Print(layout, *printer);
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<PdfLine> lines = pages.front().Lines();
    ASSERT_GE(lines.size(), 3u);
    const PdfLine& row = lines[2];
    ASSERT_EQ(row.words.size(), 6u) << row.Text().toStdString();
    EXPECT_EQ(row.words[4].text, password);
    EXPECT_EQ(row.words[5].text, site);
}

TEST_F(PrintLayoutTest, WithoutRowsOnePageCarriesHeaderHeadingsAndFooter)
{
    CPrintLayout layout(nullptr);
    layout.m_bDescription = layout.m_bWebSite = 0;
    auto printer = PdfPrinter(PdfPath());
    const std::vector<PdfPage> pages = Print(layout, *printer);
    EXPECT_EQ(layout.m_nPages, 0);
    ASSERT_EQ(pages.size(), 1u);
    const QStringList lines = pages.front().LineTexts();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Karvola "))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("Category Username Password"));
    EXPECT_EQ(lines[2], QStringLiteral("Page 1 of 1"));

    // A layout never filled (a pane's Ctrl+P before any print) prints its headings too.
    CPrintLayout fresh(nullptr);
    ASSERT_TRUE(RunPrintJob(*printer, fresh, false));
    const std::vector<PdfPage> freshPages = ReadPdf(PdfPath());
    ASSERT_EQ(freshPages.size(), 1u);
    EXPECT_EQ(freshPages.front().LineTexts().value(1),
              QStringLiteral("Category Description Username Password Web Site"));
}

TEST_F(PrintLayoutTest, APageWithoutRoomForARowPrintsOneRowOnEach)
{
    CPrintLayout layout(nullptr);
    const FontSizes fonts = MeasureFonts(layout, *PdfPrinter(PdfPath()));
    // Room for the heading row and half a row.
    auto printer = PdfPrinter(PdfPath(), QSizeF(kA4Landscape.width(), PageHeightFor(fonts, 0)));
    for (int i = 0; i < 3; ++i)
        layout.AddRow(NumberedRow(i));
    const std::vector<PdfPage> pages = Print(layout, *printer);
    EXPECT_EQ(layout.m_nRowsPerPage, 1);
    ASSERT_EQ(pages.size(), 3u);
    for (int p = 0; p < 3; ++p) {
        const QStringList lines = pages[static_cast<std::size_t>(p)].LineTexts();
        EXPECT_TRUE(lines.contains(QStringLiteral("Group Row00%1 u00%1 p00%1 w00%1").arg(p))) << p;
    }
    // A printed job lets its rows go.
    EXPECT_EQ(layout.RowCount(), 0);
}

TEST_F(PrintLayoutTest, TheDateIsTheDayTheLayoutWasMade)
{
    std::tm made{};
    made.tm_year = 105;
    made.tm_mon = 0;
    made.tm_mday = 10;
    made.tm_hour = 12;
    made.tm_isdst = -1;
    const std::time_t moment = std::mktime(&made);
    char expected[64] = {};
    std::strftime(expected, sizeof expected, "%x", &made);

    Clock::Pin(std::chrono::system_clock::from_time_t(moment));
    CPrintLayout layout(nullptr);
    Clock::Pin(std::chrono::system_clock::from_time_t(moment + 400 * 24 * 3600));
    auto printer = PdfPrinter(PdfPath());
    const std::vector<PdfPage> pages = Print(layout, *printer);
    Clock::Pin(std::nullopt);

    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages.front().Lines().front().words.back().text, QString::fromLocal8Bit(expected));
}

TEST(PrintLayoutColumns, HeadingsAreThoseOfThePrintedColumnsInOrder)
{
    struct Case {
        std::array<int, 6> flags;  // Category, Description, Username, Password, Web Site, Notes
        QStringList headings;
    };
    const Case cases[] = {
        {{1, 0, 1, 1, 0, 0}, {"Category", "Username", "Password"}},
        {{0, 1, 0, 0, 1, 1}, {"Description", "Web Site", "Notes"}},
        {{1, 1, 1, 1, 1, 1}, {"Category", "Description", "Username", "Password", "Web Site", "Notes"}},
        {{0, 0, 0, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        CPrintLayout layout(nullptr);
        layout.m_bCategory = c.flags[0];
        layout.m_bDescription = c.flags[1];
        layout.m_bUsername = c.flags[2];
        layout.m_bPassword = c.flags[3];
        layout.m_bWebSite = c.flags[4];
        layout.m_bNotes = c.flags[5];
        QStringList headings;
        for (int n = 0; n < 6; ++n) {
            if (!layout.GetColumnHeading(n).isEmpty())
                headings << layout.GetColumnHeading(n);
        }
        EXPECT_EQ(headings, c.headings);
        EXPECT_TRUE(layout.GetColumnHeading(static_cast<int>(c.headings.size())).isEmpty());
        EXPECT_TRUE(layout.GetColumnHeading(-1).isEmpty());
    }

    CPrintLayout layout(nullptr);
    layout.AddRow(Row({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(layout.GetCellText(0, 1), QStringLiteral("b"));
    EXPECT_TRUE(layout.GetCellText(1, 0).isEmpty());
    EXPECT_TRUE(layout.GetCellText(0, 6).isEmpty());
    EXPECT_TRUE(layout.GetCellText(-1, 0).isEmpty());
}

}  // namespace
