#pragma once

#include <QObject>

class QDBusServiceWatcher;

// Follows the StatusNotifier host on the session bus as it comes and goes, and says when one
// arrives. Qt decides once per process whether such a host exists (the first time an icon is
// made or the question is asked) and keeps that answer; where the host is the only kind of
// notification area there is (Wayland), the icon is therefore made only once this watcher has
// seen a host. Without a session bus it watches nothing.
class CTrayHostWatcher : public QObject {
    Q_OBJECT

public:
    explicit CTrayHostWatcher(QObject* parent = nullptr);
    ~CTrayHostWatcher() override;

    // Whether a host was registered when last looked.
    bool HostPresent() const { return m_bPresent; }

signals:
    // A host registered where none was before.
    void hostAppeared();

private slots:
    void Check();

private:
    QDBusServiceWatcher* m_pWatcher = nullptr;
    bool m_bPresent = false;
};
