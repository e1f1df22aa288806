// Printing every entry of a vault of 1,000 and 10,000 logon entries into a PDF file, as
// "Print all items" does: the rows taken from the record list, the column widths, and every
// page laid out and painted at the printer's resolution. Part of the main window's
// benchmark program, whose main makes the QApplication on Qt's offscreen platform.

#include "app/MainFrame.h"
#include "app/print/PrintEntries.h"
#include "app/print/PrintJob.h"
#include "app/print/PrintLayout.h"

#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Record texts of `count` logon entries over 40 categories, as the tree rebuild leaves them.
std::vector<std::string> MakeRecords(int count)
{
    std::vector<std::string> records;
    records.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        records.push_back("<Header>Category " + std::to_string(i % 40) + "</Header><Description>Site " + n +
                          "</Description><UserID>user" + n + "@example.com</UserID><Password>pw" + n +
                          "!Xq7</Password><URL>https://www.example.com/login/" + n + "</URL><Notes>Account number " +
                          n + "</Notes>");
    }
    return records;
}

std::unique_ptr<QPrinter> PdfPrinter(const QString& path)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageOrientation(QPageLayout::Landscape);
    return printer;
}

// The whole job: rows from the record list, column widths, every page painted into the PDF.
void BM_PrintAllEntriesToPdf(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("entries.pdf"));
    CMainFrame frame;
    frame.m_records = MakeRecords(static_cast<int>(state.range(0)));
    frame.m_strVaultPath = "/tmp/bench.kvf";
    frame.m_strVaultPassword = "bench password";
    CPrintLayout layout(&frame);
    auto printer = PdfPrinter(path);

    for (auto _ : state) {
        layout.ClearRows();
        PrintAllEntries(frame, layout);
        layout.ComputeColumnWidths();
        if (!RunPrintJob(*printer, layout, false)) {
            state.SkipWithError("cannot write the PDF");
            return;
        }
    }
    state.counters["pages"] = layout.m_nPages;
    state.counters["rows_per_page"] = layout.m_nRowsPerPage;
    state.counters["pdf_kB"] = static_cast<double>(QFileInfo(path).size()) / 1024.0;
}
BENCHMARK(BM_PrintAllEntriesToPdf)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Only taking the rows and measuring the columns, without painting.
void BM_PreparePrintRows(benchmark::State& state)
{
    CMainFrame frame;
    frame.m_records = MakeRecords(static_cast<int>(state.range(0)));
    frame.m_strVaultPassword = "bench password";
    CPrintLayout layout(&frame);
    for (auto _ : state) {
        layout.ClearRows();
        PrintAllEntries(frame, layout);
        layout.ComputeColumnWidths();
        benchmark::DoNotOptimize(layout.m_nColumnChars);
    }
}
BENCHMARK(BM_PreparePrintRows)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
