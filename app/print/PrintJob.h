#pragma once

class CPrintLayout;
class QPagedPaintDevice;
class QPrinter;

// The application's one set of printer settings, shared by printing, preview and Print
// Setup: made on first use, high resolution (device units are the printer's pixels), in
// landscape. Where no printer is installed it prints to a PDF file.
QPrinter& ApplicationPrinter();

// The pages a job prints: all of them, or the range from to (1-based, inclusive).
struct PrintPageRange {
    int from = 0;  // 0: every page
    int to = 0;
};
// The range a printer's settings ask for.
PrintPageRange PageRangeOf(const QPrinter& printer);

// Runs one print job of a layout on a paged device: BeginPrinting, every page of the range
// and EndPrinting. A preview keeps the layout's rows; a print drops them. False when the
// device could not be opened for painting (nothing was printed then).
bool RunPrintJob(QPagedPaintDevice& device, CPrintLayout& layout, bool preview, PrintPageRange range = {});
