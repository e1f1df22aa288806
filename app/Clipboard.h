#pragma once

#include <QByteArray>
#include <QClipboard>
#include <QObject>
#include <QPointer>
#include <QString>

#include <string>

class QTimer;
class QWidget;

// The one way text goes to the clipboard, and the one way it is taken off again.
//
// Text put there is marked as a secret ("x-kde-passwordManagerHint" = "secret" beside the
// plain text), which desktop clipboard managers honour by keeping it out of their history,
// and is taken off again by CClipboardClearer after ClearClipboardTimeSecs.
//
// When the clipboard cannot be used (the platform offers none, or it refuses the new
// content), failureMessage is shown in an OK box with owner as its parent, the clipboard is
// left as it was and the result is false. An empty failureMessage shows nothing.

// textBytes are vault bytes (Windows-1252).
bool PutTextOnClipboard(QWidget* owner, const std::string& textBytes, const QString& failureMessage);

// The same for text that a field shows (which may hold what was typed there).
bool PutFieldTextOnClipboard(QWidget* owner, const QString& text, const QString& failureMessage);

// Empties the clipboard, whatever it holds (and the selection where the platform has one).
bool EmptyClipboard(QWidget* owner, const QString& failureMessage);

// The same on a given clipboard; null stands for a platform without one. For tests.
bool PutFieldTextOnClipboard(QClipboard* clipboard, QWidget* owner, const QString& text, const QString& failureMessage);
bool EmptyClipboard(QClipboard* clipboard, QWidget* owner, const QString& failureMessage);

// The format that carries the hint, and its value.
inline constexpr const char* kPasswordManagerHintFormat = "x-kde-passwordManagerHint";
inline constexpr const char* kPasswordManagerHintSecret = "secret";

// Takes a copied secret back off the clipboard: ClearClipboardTimeSecs after it was copied
// (0: never), or at once when the vault is forgotten or the program ends. The clipboard and
// the X11 selection are each cleared only while they still hold the secret: text another
// program put there since is left alone.
//
// Only a digest of the secret is kept, under a key drawn for this run, never the text.
//
// On Wayland a program without the keyboard focus may be refused a change of the clipboard;
// there the clearer also runs "wl-copy --clear" when wl-clipboard is installed.
class CClipboardClearer : public QObject {
    Q_OBJECT

public:
    // The program's one clearer, made on first use and gone with the application.
    static CClipboardClearer* Instance();

    explicit CClipboardClearer(QObject* parent = nullptr);
    ~CClipboardClearer() override;

    // text was just put on clipboard: remembers it and starts the timer as ClearClipboardTimeSecs
    // says (a copy before is forgotten; with 0 nothing is remembered).
    void SecretCopied(QClipboard* clipboard, const QString& text);
    // Takes the remembered secret off wherever it still is, now; true when something was
    // cleared. The secret is forgotten either way and the timer stops.
    bool ClearNow();
    // The clipboard was emptied some other way: nothing is left to take off.
    void Forget();
    // The user's "Empty Password from Clipboard": takes the text this program copied last off
    // the clipboard (and the selection) where it still is, whatever ClearClipboardTimeSecs
    // says; text another program put there since stays. True when something was taken off.
    bool TakeLastCopyOff();
    // Whether the clipboard still holds the text this program copied last.
    bool HoldsLastCopy() const;

    // Whether a secret waits to be taken off, and the timer that takes it off.
    bool IsArmed() const { return !m_digest.isEmpty(); }
    QTimer* Timer() const { return m_pTimer; }

signals:
    // A secret was taken off the clipboard or the selection.
    void Cleared();

private:
    QByteArray Digest(const QString& text) const;
    bool Holds(QClipboard::Mode mode) const { return Holds(mode, m_digest); }
    bool Holds(QClipboard::Mode mode, const QByteArray& digest) const;
    void Clear(QClipboard::Mode mode);
    // Takes the text of digest off wherever it still is; true when something was taken off.
    bool ClearWhereHeld(const QByteArray& digest);

    QTimer* m_pTimer = nullptr;
    QPointer<QClipboard> m_pClipboard;
    QByteArray m_key;
    QByteArray m_digest;
    // The text copied last, whether or not the timer takes it off, for TakeLastCopyOff.
    QByteArray m_lastCopyDigest;
};
