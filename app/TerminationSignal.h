#pragma once

#include <QObject>

class QSocketNotifier;

// Brings SIGTERM into the event loop. The uninstaller, and the session when it ends, ask
// the program to end with SIGTERM; the program then closes its frame as its Exit command
// does, so the teardown (browser setting restored, placements saved) still runs. The
// signal handler itself only writes one byte to a pipe; a notifier on the other end
// emits terminationRequested on the main thread.
//
// One watcher at a time: while it exists it owns the process's SIGTERM disposition, and
// its destructor puts the previous one back.
class CTerminationSignal : public QObject {
    Q_OBJECT

public:
    explicit CTerminationSignal(QObject* parent = nullptr);
    ~CTerminationSignal() override;

    // False when the pipe or the handler could not be set up; SIGTERM then keeps its
    // previous effect.
    bool IsWatching() const { return m_pNotifier != nullptr; }

signals:
    void terminationRequested();

private:
    void OnReadable();

    QSocketNotifier* m_pNotifier = nullptr;
};
