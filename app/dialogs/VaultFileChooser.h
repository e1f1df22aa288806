#pragma once

#include <QString>

#include <optional>

class QWidget;

// The one file chooser for vault files: every dialog that asks for a vault, a backup or a
// restore target goes through it, so all offer the same filter and extension.

// "Karvola Files (*.kvf)|*.kvf|All Files (*.*)|*.*||", in the pipe form the choosers take.
QString VaultFileFilter();
// "kvf": what a typed name without an extension gets.
QString VaultFileExtension();
// A file name for a vault: "name.kvf".
QString VaultFileName(const QString& name);
// The name first proposed for a new vault: "My passwords".
QString NewVaultFileName();
// Where a vault named without a folder goes, and where the vault choosers start: the user's
// documents folder (the home folder where the desktop names none).
QString VaultFolder();
// The absolute path of a new vault typed as path: a name without a folder, or a relative path,
// lies in VaultFolder(); a file name without an extension gets the vault's. An empty path stays
// empty. A vault must never land in whatever folder the program happened to start in.
QString NewVaultPath(const QString& path);
// What the open and create dialogs' choosers propose: NewVaultFileName() in VaultFolder().
QString NewVaultFileProposal();

// Asks for an existing vault file, initialName (a name or a path) preselected. The chosen
// absolute path, or nothing when the user cancels.
std::optional<QString> ChooseVaultFileToOpen(QWidget* parent, const QString& initialName);
// Asks for a vault file to write, initialName proposed; a name typed without an extension
// gets the vault's.
std::optional<QString> ChooseVaultFileToSave(QWidget* parent, const QString& initialName);
