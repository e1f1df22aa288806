#pragma once

#include <QWidget>

class QTimer;

// Locks the web browser down while the user types a password into a web site: the browser's
// extension switch in the store goes from "yes" (or missing: the browser's default) to "no",
// the value found at the first lock is remembered in CurrentBHOEnabled (across runs), and
// restoring writes that value back.
// The object's invisible window (text "Timer", id 1, a child of the main frame) owns the
// one-shot timer that restores the browser a while after a site was opened.
class CMyLockDown : public QWidget {
    Q_OBJECT

public:
    static constexpr int IDT_AUTO_UNLOCK = 11;
    static constexpr int kWindowId = 1;

    CMyLockDown();
    ~CMyLockDown() override;

    // Makes the invisible child window of parent that the timer runs on; false when there
    // is no parent to hold it.
    bool Create(QWidget* parent);
    bool HasWindow() const { return m_bWindow; }

    // Remembers the browser's value when none is remembered yet, switches extensions off
    // when they are on, and with autoUnlock (and AutoUnlockBrowser 1) starts, or starts
    // again, the timer that restores the browser after AutoUnlockBrowserTimeSecs.
    void Lock(bool autoUnlock);
    // Writes the remembered value back, when one is remembered.
    void Unlock();
    // A timer of this window ran out.
    void OnTimer(int id);

    // Id of the running unlock timer, 0 when none runs.
    int m_nTimer = 0;
    // The user was told that their browser cannot be locked down; opening sites tells once.
    bool m_bToldNotProtected = false;
    // The unlock timer, so that tests can read its period and run it out; null without a window.
    QTimer* AutoUnlockTimer() const { return m_pTimer; }

private:
    QTimer* m_pTimer = nullptr;
    bool m_bWindow = false;
};
