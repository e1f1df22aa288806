/*
 * Keeps one lazily made QPrinter for the application and turns its page range into a
 * PrintPageRange. It drives a CPrintLayout through one job: ResetPage, BeginPrinting, each page in
 * range, then EndPrinting.
 */
#include "app/print/PrintJob.h"

#include "app/print/PrintLayout.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

namespace {

QPrinter* g_pPrinter = nullptr;

void DeleteApplicationPrinter()
{
    delete g_pPrinter;
    g_pPrinter = nullptr;
}

}  // namespace

QPrinter& ApplicationPrinter()
{
    if (!g_pPrinter) {
        g_pPrinter = new QPrinter(QPrinter::HighResolution);
        g_pPrinter->setPageOrientation(QPageLayout::Landscape);
        // The printer goes with the application object, before the print system unloads.
        qAddPostRoutine(DeleteApplicationPrinter);
    }
    return *g_pPrinter;
}

PrintPageRange PageRangeOf(const QPrinter& printer)
{
    // All pages, a selection or the current page give {0, 0}, meaning every page.
    if (printer.printRange() != QPrinter::PageRange)
        return {};
    return {printer.fromPage(), printer.toPage()};
}

bool RunPrintJob(QPagedPaintDevice& device, CPrintLayout& layout, bool preview, PrintPageRange range)
{
    layout.ResetPage();
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    CPrintInfo info;
    info.m_bPreview = preview;
    layout.BeginPrinting(painter, info);

    int first = 1;
    int last = info.m_nMaxPage;
    if (range.from > 0) {
        // With 5 pages, a range of 3 to 0 prints 3 to 5, 7 to 9 prints page 5 only, and 4 to 2
        // prints page 4 only.
        first = qBound(1, range.from, info.m_nMaxPage);
        last = qBound(first, range.to > 0 ? range.to : info.m_nMaxPage, info.m_nMaxPage);
    }
    for (int page = first; page <= last; ++page) {
        // The painter's begin already opened the first page.
        if (page > first)
            device.newPage();
        info.m_nCurPage = page;
        layout.PrintPage(painter, info);
    }
    layout.EndPrinting(info);
    return painter.end();
}
