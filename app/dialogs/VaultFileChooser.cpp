/*
 * Derives the vault filter, names and folders from kVaultFileExtension and the user's documents
 * folder. It hands filter and extension to the generic choosers, so every vault chooser behaves
 * the same way.
 */
#include "app/dialogs/VaultFileChooser.h"

#include "core/VaultFile.h"
#include "ui/FileChooser.h"

#include <QDir>
#include <QStandardPaths>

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

QString NewVaultFileProposal()
{
    return QDir(VaultFolder()).filePath(NewVaultFileName());
}

QString VaultFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty documents location falls back to the home folder.
    return documents.isEmpty() ? QDir::homePath() : documents;
}

QString NewVaultPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir(VaultFolder()).filePath(path);
    // cleanPath removes "." and ".." parts, so "sub/../x" becomes VaultFolder()/x; a name without
    // an extension then gets the vault's extension.
    return WithDefaultExtension(QDir::cleanPath(absolute), VaultFileExtension());
}

std::optional<QString> ChooseVaultFileToOpen(QWidget* parent, const QString& initialName)
{
    return ChooseFileToOpen(parent, VaultFileFilter(), VaultFileExtension(), initialName);
}

std::optional<QString> ChooseVaultFileToSave(QWidget* parent, const QString& initialName)
{
    return ChooseFileToSave(parent, VaultFileFilter(), VaultFileExtension(), initialName);
}
