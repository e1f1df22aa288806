#pragma once

#include <functional>

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QDBusMessage;

// The moments the desktop session goes out of the user's hands, heard on D-Bus: the screen
// saver comes on (org.freedesktop.ScreenSaver or org.gnome.ScreenSaver ActiveChanged(true) on
// the session bus), logind locks this program's own session (its Lock signal, or its
// LockedHint turning true), or logind prepares the machine for sleep (PrepareForSleep(true) on
// the system bus). Each emits Locked. Unlocking, waking and the screen saver going off emit
// nothing.
//
// Where there is no bus, or no service on it that says these things, nothing is heard and
// nothing is reported: that is a normal desktop, not an error.
class SessionEvents : public QObject {
    Q_OBJECT

public:
    // Listens on the session and system buses of the environment, where they are there.
    explicit SessionEvents(QObject* parent = nullptr);
    // Listens on the given connections; a connection that is not connected is left alone.
    SessionEvents(const QDBusConnection& sessionBus, const QDBusConnection& systemBus, QObject* parent = nullptr);
    ~SessionEvents() override;

    // The object path of this program's logind session once it is known; empty before, and
    // for good where logind does not know it.
    QString SessionPath() const { return m_sessionPath; }
    // The search for the session has ended, found or not.
    bool SessionLookupDone() const { return m_lookupDone; }

signals:
    void Locked();

private slots:
    void OnScreenSaverActiveChanged(bool active);
    void OnPrepareForSleep(bool start);
    void OnSessionLock();
    void OnSessionPropertiesChanged(const QString& interfaceName, const QVariantMap& changed,
                                    const QStringList& invalidated);

private:
    void ListenOnSessionBus();
    void ListenOnSystemBus();
    // Asks logind for the session of this process, then by $XDG_SESSION_ID.
    void LookUpSession();
    void LookUpSessionById();
    // Asks logind's manager for a session by `method`; the session found is listened to,
    // else `otherwise` runs.
    void AskLogin1ForSession(const QString& method, const QVariant& argument, const std::function<void()>& otherwise);
    void OnSessionFound(const QString& path);
    void LookupEnded();

    QDBusConnection m_sessionBus;
    QDBusConnection m_systemBus;
    QString m_sessionPath;
    bool m_lookupDone = false;
    // The session's lock state as last heard, so that only its turning true counts.
    bool m_lockedHint = false;
};
