#pragma once

#include <QCoreApplication>
#include <QEvent>

// The program's own window messages. Each keeps its message number and travels as a posted
// QEvent whose type is QEvent::User plus that number; wParam and lParam ride along.

inline constexpr int WM_USER = 0x0400;
inline constexpr int WM_STARTUP_STEP = WM_USER + 1;       // tree view ready: open or create a vault
inline constexpr int WM_TRAY_NOTIFY = WM_USER + 2;        // mouse on the notification-area icon
inline constexpr int WM_ACTIVATE_INSTANCE = WM_USER + 3;  // a second copy asked to be shown
inline constexpr int WM_LOAD_WEB_SITE = WM_USER + 4;      // the web-site field's icon was pressed

// The event type that carries a message.
constexpr QEvent::Type AppEventType(int message)
{
    return static_cast<QEvent::Type>(QEvent::User + message);
}

class AppMessageEvent : public QEvent {
public:
    AppMessageEvent(int message, quintptr wParam = 0, qintptr lParam = 0)
        : QEvent(AppEventType(message)), m_nMessage(message), m_wParam(wParam), m_lParam(lParam)
    {
    }

    int Message() const { return m_nMessage; }
    quintptr WParam() const { return m_wParam; }
    qintptr LParam() const { return m_lParam; }

private:
    int m_nMessage;
    quintptr m_wParam;
    qintptr m_lParam;
};

// The message number an event carries, or 0 when it is none of ours.
inline int AppMessageOf(const QEvent* event)
{
    const int type = static_cast<int>(event->type()) - static_cast<int>(QEvent::User);
    return (type > WM_USER && type <= WM_LOAD_WEB_SITE) ? type : 0;
}

// Posts a message to a window; it is handled when the event loop next runs.
inline void PostAppMessage(QObject* target, int message, quintptr wParam = 0, qintptr lParam = 0)
{
    QCoreApplication::postEvent(target, new AppMessageEvent(message, wParam, lParam));
}
