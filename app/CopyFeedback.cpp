#include "app/CopyFeedback.h"

#include "core/SettingsTable.h"

#include <QMainWindow>
#include <QStatusBar>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <limits>

QString CopiedMessage(const QString& what)
{
    // The delay the clipboard clearer reads at the moment of the copy.
    const std::uint32_t seconds = ReadSettingDword(Setting::ClearClipboardTimeSecs);
    if (seconds == 0)
        return QStringLiteral("%1 copied").arg(what);
    return QStringLiteral("%1 copied; it will be cleared in %2 s").arg(what).arg(seconds);
}

void ReportCopied(QWidget* from, const QString& what)
{
    if (!from)
        return;
    auto* frame = qobject_cast<QMainWindow*>(from->window());
    QStatusBar* bar = frame ? frame->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!bar)
        return;
    // The message goes when the clipboard is emptied; with no clearing it stays until the next.
    const std::uint32_t seconds = ReadSettingDword(Setting::ClearClipboardTimeSecs);
    constexpr std::uint32_t kLongestTimeout = std::numeric_limits<int>::max() / 1000;
    const int timeout = seconds == 0 ? 0 : static_cast<int>(std::min(seconds, kLongestTimeout) * 1000);
    bar->showMessage(CopiedMessage(what), timeout);
}
