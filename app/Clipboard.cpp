/*
 * Puts text on the system clipboard with a secret-hint format beside it, verifies the change by
 * reading it back, and tells the one CClipboardClearer about it. The clearer never stores text: it
 * keeps HMAC-SHA256 digests under a random 32-byte key drawn per process. It decides whether
 * content is still this program's by hashing what the clipboard now holds and comparing the
 * digests. A single-shot timer calls ClearNow, while TakeLastCopyOff works from a separate
 * last-copy digest that does not depend on the timer. The focus rules of Wayland decide both when
 * current content can be trusted and how clearing is done.
 */
#include "app/Clipboard.h"

#include "core/SettingsTable.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageAuthenticationCode>
#include <QMimeData>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// Returns false so callers can return its result directly; the box appears only for a non-empty
// message.
bool Fail(QWidget* owner, const QString& failureMessage)
{
    if (!failureMessage.isEmpty())
        ShowMessage(owner, failureMessage);
    return false;
}

// Whether the clipboard holds any text.
bool HoldsText(const QClipboard& clipboard, QClipboard::Mode mode)
{
    const QMimeData* data = clipboard.mimeData(mode);
    // An empty text counts as holding none.
    return data && data->hasText() && !data->text().isEmpty();
}

bool OnWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// A Wayland client learns what another program copied only while it has the keyboard focus.
bool UnfocusedOnWayland()
{
    return OnWayland() && QGuiApplication::focusWindow() == nullptr;
}

bool Owns(const QClipboard& clipboard, QClipboard::Mode mode)
{
    return mode == QClipboard::Selection ? clipboard.ownsSelection() : clipboard.ownsClipboard();
}

int SecondsToMs(std::uint32_t seconds)
{
    // Computed in 64 bits because 1000 times a large seconds value overflows int. For example,
    // 4,000,000 s gives 4,000,000,000 ms, which is clamped to 2147483647.
    const std::int64_t ms = static_cast<std::int64_t>(seconds) * 1000;
    return static_cast<int>(std::min<std::int64_t>(ms, std::numeric_limits<int>::max()));
}

}  // namespace

bool PutTextOnClipboard(QWidget* owner, const std::string& textBytes, const QString& failureMessage)
{
    return PutFieldTextOnClipboard(owner, FromVault(textBytes), failureMessage);
}

bool PutFieldTextOnClipboard(QWidget* owner, const QString& text, const QString& failureMessage)
{
    return PutFieldTextOnClipboard(QGuiApplication::clipboard(), owner, text, failureMessage);
}

bool EmptyClipboard(QWidget* owner, const QString& failureMessage)
{
    return EmptyClipboard(QGuiApplication::clipboard(), owner, failureMessage);
}

bool PutFieldTextOnClipboard(QClipboard* clipboard, QWidget* owner, const QString& text, const QString& failureMessage)
{
    if (!clipboard)
        return Fail(owner, failureMessage);

    // setMimeData hands ownership of the QMimeData to the clipboard.
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QString::fromLatin1(kPasswordManagerHintFormat), QByteArray(kPasswordManagerHintSecret));
    // Only the clipboard: a secret is never offered as the selection that a middle click pastes.
    clipboard->setMimeData(data, QClipboard::Clipboard);

    // Read back: a platform that refuses the change says so only by keeping its old content.
    const QMimeData* now = clipboard->mimeData(QClipboard::Clipboard);
    // Both the hint format and the exact text must have come back; otherwise the copy counts as
    // refused.
    if (!now || !now->hasFormat(QString::fromLatin1(kPasswordManagerHintFormat)) || now->text() != text)
        return Fail(owner, failureMessage);
    // The clearer hears of the copy only after the clipboard was verified.
    CClipboardClearer::Instance()->SecretCopied(clipboard, text);
    return true;
}

bool EmptyClipboard(QClipboard* clipboard, QWidget* owner, const QString& failureMessage)
{
    if (!clipboard)
        return Fail(owner, failureMessage);

    // Both places are cleared, but only the clipboard is checked afterwards.
    clipboard->clear(QClipboard::Clipboard);
    if (clipboard->supportsSelection())
        clipboard->clear(QClipboard::Selection);

    if (HoldsText(*clipboard, QClipboard::Clipboard))
        return Fail(owner, failureMessage);
    CClipboardClearer::Instance()->Forget();
    return true;
}

// --- Taking secrets off again. ---

CClipboardClearer* CClipboardClearer::Instance()
{
    // The QPointer notices if the instance is deleted, so a later call makes a fresh one, parented
    // to the application.
    static QPointer<CClipboardClearer> instance;
    if (!instance)
        instance = new CClipboardClearer(QCoreApplication::instance());
    return instance;
}

CClipboardClearer::CClipboardClearer(QObject* parent) : QObject(parent)
{
    m_pTimer = new QTimer(this);
    m_pTimer->setObjectName(QStringLiteral("ClearClipboardTimer"));
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &CClipboardClearer::ClearNow);

    m_key.resize(32);
    // Fills the 32 bytes as eight 32-bit words from the system generator.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(m_key.data()),
                                         reinterpret_cast<quint32*>(m_key.data() + m_key.size()));
}

CClipboardClearer::~CClipboardClearer() = default;

QByteArray CClipboardClearer::Digest(const QString& text) const
{
    QByteArray bytes = text.toUtf8();
    QByteArray digest = QMessageAuthenticationCode::hash(bytes, m_key, QCryptographicHash::Sha256);
    // The UTF-8 copy of the secret is zeroed, so only the digest survives this call.
    bytes.fill('\0');
    return digest;
}

void CClipboardClearer::SecretCopied(QClipboard* clipboard, const QString& text)
{
    // Earlier state is dropped first, even when clipboard is null.
    Forget();
    if (!clipboard)
        return;
    m_pClipboard = clipboard;
    // The last-copy digest is set before the seconds check. With 0 seconds the timer is not armed
    // and IsArmed stays false, but TakeLastCopyOff can still remove the text.
    m_lastCopyDigest = Digest(text);
    const std::uint32_t seconds = ReadSettingDword(Setting::ClearClipboardTimeSecs);
    if (seconds == 0)
        return;
    m_digest = Digest(text);
    m_pTimer->start(SecondsToMs(seconds));
}

void CClipboardClearer::Forget()
{
    m_pTimer->stop();
    m_digest.clear();
    m_lastCopyDigest.clear();
    m_pClipboard.clear();
}

bool CClipboardClearer::HoldsLastCopy() const
{
    // False when nothing was copied or the clipboard object is gone.
    return !m_lastCopyDigest.isEmpty() && m_pClipboard && Holds(QClipboard::Clipboard, m_lastCopyDigest);
}

bool CClipboardClearer::TakeLastCopyOff()
{
    // Copied first because Forget clears the member.
    const QByteArray digest = m_lastCopyDigest;
    const bool cleared = !digest.isEmpty() && m_pClipboard && ClearWhereHeld(digest);
    if (cleared) {
        Forget();
        emit Cleared();
    }
    return cleared;
}

bool CClipboardClearer::Holds(QClipboard::Mode mode, const QByteArray& digest) const
{
    // What an unfocused Wayland client reads is the last it was shown, perhaps long replaced;
    // only its own data is known to be current.
    if (!Owns(*m_pClipboard, mode) && UnfocusedOnWayland())
        return false;
    const QMimeData* data = m_pClipboard->mimeData(mode);
    return data && data->hasText() && Digest(data->text()) == digest;
}

void CClipboardClearer::Clear(QClipboard::Mode mode)
{
    m_pClipboard->clear(mode);
    // Outside an unfocused Wayland session, Qt's clear is all that is done.
    if (!UnfocusedOnWayland())
        return;
    // Qt drops its own data, which ends the compositor's offer of it; where the compositor also
    // wants the focus for an explicit clearing, wl-copy gets it the way it gets it for copying.
    const QString wlCopy = QStandardPaths::findExecutable(QStringLiteral("wl-copy"));
    if (wlCopy.isEmpty())
        return;
    QStringList arguments{QStringLiteral("--clear")};
    if (mode == QClipboard::Selection)
        arguments.prepend(QStringLiteral("--primary"));
    // Started detached; its result is neither awaited nor checked.
    QProcess::startDetached(wlCopy, arguments);
}

bool CClipboardClearer::ClearNow()
{
    // A firing after Forget, or after the clipboard object was destroyed, only resets state.
    if (!IsArmed() || !m_pClipboard) {
        Forget();
        return false;
    }
    const bool cleared = ClearWhereHeld(m_digest);
    // The secret is forgotten whether or not anything matched.
    Forget();
    if (cleared)
        emit Cleared();
    return cleared;
}

bool CClipboardClearer::ClearWhereHeld(const QByteArray& digest)
{
    bool cleared = false;
    // The clipboard is checked before the selection, and each is cleared independently when it
    // still holds the digest's text.
    for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        if (mode == QClipboard::Selection && !m_pClipboard->supportsSelection())
            continue;
        if (Holds(mode, digest)) {
            Clear(mode);
            cleared = true;
        }
    }
    return cleared;
}
