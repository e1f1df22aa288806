/*
 * Registers the installer's Qt resource bundle on first use and serves its icon, logo and licence
 * text from it, then draws and places the pieces of the shared header band. Each resource getter
 * calls InitInstallerResources first, so callers need no set-up order. The placement helpers
 * create widgets parented to the dialog and let the dialog's PlaceControl position them.
 */
#include "setup/HeaderBand.h"

#include "ui/Dialog.h"

#include <QFile>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <mutex>

// Outside any namespace, as the resource initialiser requires.
static void InitInstallResource()
{
    Q_INIT_RESOURCE(install);
}

namespace {

// Where Times New Roman is not installed, Liberation Serif (same metrics) stands in.
QFont TimesFont(int points)
{
    // The font substitution is registered on the first call only; later calls just build the font.
    static std::once_flag once;
    std::call_once(
        once, [] { QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")); });
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(points);
    return font;
}

}  // namespace

void InitInstallerResources()
{
    static std::once_flag once;
    std::call_once(once, InitInstallResource);
}

QIcon InstallerIcon()
{
    InitInstallerResources();
    QIcon icon;
    for (const char* size : {"16", "32", "48", "256"})
        icon.addFile(QStringLiteral(":/install/icon%1.png").arg(QLatin1String(size)));
    return icon;
}

QPixmap InstallerLogo(const QSize& size)
{
    InitInstallerResources();
    const QPixmap logo(QStringLiteral(":/install/logo.png"));
    // If the logo resource is missing, the null pixmap is returned as is rather than scaled.
    if (logo.isNull())
        return logo;
    return logo.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QString LicenceText(int maxLength)
{
    InitInstallerResources();
    QFile file(QStringLiteral(":/install/licence.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A file that cannot be opened gives an empty string; otherwise the whole file is read and
    // cut, e.g. maxLength 100 keeps the first 100 UTF-16 units.
    return QString::fromUtf8(file.readAll()).left(maxLength);
}

void PaintHeaderBand(QPainter& painter, const QWidget& window, const QString& header, const QString& note)
{
    painter.fillRect(QRect(0, 0, window.width(), kHeaderBandHeight), Qt::white);
    painter.setPen(Qt::black);  // the band is white whatever the colour scheme
    painter.setFont(TimesFont(14));
    // A QRect built from two points includes both corners, so this box is 370 by 90 pixels; no
    // word-wrap flag is given.
    painter.drawText(QRect(QPoint(10, 10), QPoint(379, 99)), Qt::AlignLeft | Qt::AlignTop, header);
    if (!note.isEmpty()) {
        painter.setFont(TimesFont(12));
        painter.drawText(QRect(QPoint(10, 100), QPoint(474, 287)), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         note);
    }
}

void PlaceHeaderLogo(CDialog& dialog, int id, const QRect& dialogUnits)
{
    auto* logo = new QLabel(&dialog);
    dialog.PlaceControl(id, logo, dialogUnits);
    // Scaling happens after PlaceControl so that logo->size() is the placed size.
    logo->setPixmap(InstallerLogo(logo->size()));
    logo->setAlignment(Qt::AlignCenter);
}

void PlaceSeparatorLine(CDialog& dialog, const QRect& dialogUnits)
{
    auto* line = new QFrame(&dialog);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    dialog.PlaceControl(IDC_STATIC, line, dialogUnits);
}
