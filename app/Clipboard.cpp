#include "app/Clipboard.h"

#include "ui/MessageBox.h"
#include "ui/UiText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

bool Fail(QWidget* owner, const QString& failureMessage)
{
    ShowMessage(owner, failureMessage);
    return false;
}

// Whether the clipboard holds any text.
bool HoldsText(const QClipboard& clipboard, QClipboard::Mode mode)
{
    const QMimeData* data = clipboard.mimeData(mode);
    return data && data->hasText() && !data->text().isEmpty();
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

    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QString::fromLatin1(kPasswordManagerHintFormat), QByteArray(kPasswordManagerHintSecret));
    // Only the clipboard: a secret is never offered as the selection that a middle click pastes.
    clipboard->setMimeData(data, QClipboard::Clipboard);

    // Read back: a platform that refuses the change says so only by keeping its old content.
    const QMimeData* now = clipboard->mimeData(QClipboard::Clipboard);
    if (!now || !now->hasFormat(QString::fromLatin1(kPasswordManagerHintFormat)) || now->text() != text)
        return Fail(owner, failureMessage);
    return true;
}

bool EmptyClipboard(QClipboard* clipboard, QWidget* owner, const QString& failureMessage)
{
    if (!clipboard)
        return Fail(owner, failureMessage);

    clipboard->clear(QClipboard::Clipboard);
    if (clipboard->supportsSelection())
        clipboard->clear(QClipboard::Selection);

    if (HoldsText(*clipboard, QClipboard::Clipboard))
        return Fail(owner, failureMessage);
    return true;
}
