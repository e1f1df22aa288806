/*
 * Builds the About box: the product picture at the top left, the version text beside it and OK
 * underneath, in a grid. The grid's fixed size constraint holds the window to exactly the size its
 * contents need.
 */
#include "app/dialogs/AboutDlg.h"

#include "app/ResourceImages.h"
#include "app/Resources.h"
#include "core/Version.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(IDD, parent)
{
    setWindowTitle(QStringLiteral("About Karvola"));

    QLabel* picture = AddLabel(QString());
    const QPixmap bitmap = LoadBitmap(IDB_PRODUCT);
    // Without the picture the box shows only its text.
    if (!bitmap.isNull())
        picture->setPixmap(bitmap);
    // A bitmap that fails to load leaves the label hidden, so it takes no room in the grid's first
    // column.
    picture->setVisible(!bitmap.isNull());
    // The version the build carries, as --version prints it.
    QLabel* version = AddLabel(QStringLiteral("Karvola Version %1").arg(QString::fromLatin1(KarvolaVersion())));
    QPushButton* ok = AddPushButton(IDOK, QStringLiteral("OK"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(picture, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(version, 0, 1, Qt::AlignTop | Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    grid->addWidget(ok, 1, 1, Qt::AlignRight | Qt::AlignBottom);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}
