#pragma once

// Reads a printed PDF back: the words of each page with their boxes (pdftotext -bbox, in
// points from the page's top-left), grouped into lines.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>
#include <vector>

namespace apptest {

struct PdfWord {
    double xMin, yMin, xMax, yMax;
    QString text;
};

struct PdfLine {
    double y;                    // top of the line's first word
    std::vector<PdfWord> words;  // left to right
    QString Text() const
    {
        QStringList texts;
        for (const PdfWord& word : words)
            texts << word.text;
        return texts.join(QLatin1Char(' '));
    }
};

struct PdfPage {
    double width = 0, height = 0;
    std::vector<PdfWord> words;

    // Words whose tops lie within half a point of each other make one line; lines top down.
    std::vector<PdfLine> Lines() const
    {
        std::vector<PdfWord> sorted = words;
        std::sort(sorted.begin(), sorted.end(), [](const PdfWord& a, const PdfWord& b) {
            return std::abs(a.yMin - b.yMin) > 0.5 ? a.yMin < b.yMin : a.xMin < b.xMin;
        });
        std::vector<PdfLine> lines;
        for (const PdfWord& word : sorted) {
            if (lines.empty() || std::abs(lines.back().y - word.yMin) > 0.5)
                lines.push_back({word.yMin, {}});
            lines.back().words.push_back(word);
        }
        return lines;
    }
    QStringList LineTexts() const
    {
        QStringList texts;
        for (const PdfLine& line : Lines())
            texts << line.Text();
        return texts;
    }
    // The first word with this text, or null.
    const PdfWord* Find(const QString& text) const
    {
        for (const PdfWord& word : words) {
            if (word.text == text)
                return &word;
        }
        return nullptr;
    }
};

// What pdftotext writes for a PDF file in the given mode; empty when it cannot read the file.
inline QString PdfToText(const QString& mode, const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {mode, path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The pages of a PDF file; empty when pdftotext cannot read it.
inline std::vector<PdfPage> ReadPdf(const QString& path)
{
    const QString html = PdfToText(QStringLiteral("-bbox"), path);

    static const QRegularExpression pageTag(QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)">)re"));
    static const QRegularExpression wordTag(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<PdfPage> pages;
    const QStringList chunks = html.split(QStringLiteral("</page>"));
    for (const QString& chunk : chunks) {
        const QRegularExpressionMatch page = pageTag.match(chunk);
        if (!page.hasMatch())
            continue;
        PdfPage parsed;
        parsed.width = page.captured(1).toDouble();
        parsed.height = page.captured(2).toDouble();
        for (auto it = wordTag.globalMatch(chunk, page.capturedEnd()); it.hasNext();) {
            const QRegularExpressionMatch word = it.next();
            parsed.words.push_back({word.captured(1).toDouble(), word.captured(2).toDouble(),
                                    word.captured(3).toDouble(), word.captured(4).toDouble(),
                                    QTextDocumentFragment::fromHtml(word.captured(5)).toPlainText()});
        }
        pages.push_back(std::move(parsed));
    }
    return pages;
}

// The text of each page as pdftotext lays it out, one entry a line, runs of spaces made one,
// empty lines left out: for pages the printing system may have turned.
inline std::vector<QStringList> ReadPdfLayoutLines(const QString& path)
{
    std::vector<QStringList> pages;
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QStringList pageTexts = PdfToText(QStringLiteral("-layout"), path).split(QLatin1Char('\f'));
    if (!pageTexts.isEmpty() && pageTexts.last().trimmed().isEmpty())
        pageTexts.removeLast();
    for (const QString& pageText : pageTexts) {
        QStringList lines;
        for (const QString& line : pageText.split(QLatin1Char('\n'))) {
            const QString simple = line.trimmed().replace(spaces, QStringLiteral(" "));
            if (!simple.isEmpty())
                lines << simple;
        }
        pages.push_back(lines);
    }
    return pages;
}

}  // namespace apptest
