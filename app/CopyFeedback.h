#pragma once

#include <QString>

class QWidget;

// What the status bar says after a copy: what went to the clipboard and, when the clipboard
// is emptied after a delay, when ("Password copied; it will be cleared in 10 s"). Never the
// copied text itself.
QString CopiedMessage(const QString& what);

// Shows CopiedMessage in the status bar of the main window that holds `from`, for as long as
// the copy stays on the clipboard; nothing for a window without a status bar.
void ReportCopied(QWidget* from, const QString& what);
