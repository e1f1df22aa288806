#include "app/MyLockDown.h"

#include "core/SettingsTable.h"
#include "platform/WebLauncher.h"

#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// The delay in milliseconds; one longer than a timer can run is cut to the longest one.
int UnlockDelayMs(std::uint32_t seconds)
{
    const std::int64_t ms = static_cast<std::int64_t>(seconds) * 1000;
    return static_cast<int>(std::min<std::int64_t>(ms, std::numeric_limits<int>::max()));
}

}  // namespace

CMyLockDown::CMyLockDown() = default;

CMyLockDown::~CMyLockDown() = default;

bool CMyLockDown::Create(QWidget* parent)
{
    if (!parent)
        return false;
    setParent(parent);
    setWindowTitle(QStringLiteral("Timer"));
    setObjectName(QStringLiteral("Timer"));
    hide();
    m_pTimer = new QTimer(this);
    m_pTimer->setObjectName(QStringLiteral("IDT_AUTO_UNLOCK"));
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, [this] { OnTimer(IDT_AUTO_UNLOCK); });
    m_bWindow = true;
    return true;
}

void CMyLockDown::Lock(bool autoUnlock)
{
    // A missing value reads "yes": that is the browser's own default.
    const std::string current = CurrentBrowserExtensionsSwitch();
    // Only the value before the very first lock is remembered, even an empty one.
    if (ReadSettingString(Setting::CurrentBHOEnabled).empty())
        WriteSettingString(Setting::CurrentBHOEnabled, current);
    // Exactly "yes": any other value is left as it is.
    if (current == "yes")
        WriteBrowserExtensionsValue("no");

    if (autoUnlock && m_pTimer && ReadSettingDword(Setting::AutoUnlockBrowser) == 1) {
        // Starting it while it runs starts the period again.
        m_pTimer->start(UnlockDelayMs(ReadSettingDword(Setting::AutoUnlockBrowserTimeSecs)));
        m_nTimer = IDT_AUTO_UNLOCK;
    }
}

void CMyLockDown::Unlock()
{
    const std::string remembered = ReadSettingString(Setting::CurrentBHOEnabled);
    if (!remembered.empty())
        WriteBrowserExtensionsValue(remembered);
}

void CMyLockDown::OnTimer(int id)
{
    if (id != IDT_AUTO_UNLOCK)
        return;
    if (m_pTimer)
        m_pTimer->stop();
    m_nTimer = 0;
    Unlock();
}
