#include "app/dialogs/VaultFileChooser.h"

#include "core/VaultFile.h"
#include "ui/FileChooser.h"

QString VaultFileFilter()
{
    const QString extension = VaultFileExtension();
    return QStringLiteral("Karvola Files (*.%1)|*.%1|All Files (*.*)|*.*||").arg(extension);
}

QString VaultFileExtension()
{
    return QString::fromLatin1(kVaultFileExtension.data(), static_cast<qsizetype>(kVaultFileExtension.size()));
}

QString VaultFileName(const QString& name)
{
    return name + QLatin1Char('.') + VaultFileExtension();
}

QString NewVaultFileName()
{
    return QStringLiteral("My passwords");
}

std::optional<QString> ChooseVaultFileToOpen(QWidget* parent, const QString& initialName)
{
    return ChooseFileToOpen(parent, VaultFileFilter(), VaultFileExtension(), initialName);
}

std::optional<QString> ChooseVaultFileToSave(QWidget* parent, const QString& initialName)
{
    return ChooseFileToSave(parent, VaultFileFilter(), VaultFileExtension(), initialName);
}
