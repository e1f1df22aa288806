#pragma once

#include "core/VaultKey.h"

#include <QString>

#include <memory>
#include <string_view>

class QWidget;

// Deriving a format-2 vault's key in the window. Figures above what this user's settings give
// a new key were chosen by whoever wrote the file: the user is told how long the derivation may
// take and may decline before any work starts. The derivation runs on a worker thread; its first
// `showProgressAfterMs` pass as a short command does, under the wait cursor, and after them a
// busy progress dialog keeps the window drawing and its Cancel abandons the derivation at once
// (Argon2id cannot be interrupted: the thread runs on, and the key it makes is wiped when it
// ends). Nothing when no key was derived: `declined` then tells a refusal or a cancel from a lack
// of memory. `vaultName` names the file in the texts.
std::unique_ptr<VaultKey> DeriveVaultKeyInWindow(QWidget* parent, const QString& vaultName, std::string_view password,
                                                 const VaultSalt& salt, KdfFigures figures, bool& declined,
                                                 int showProgressAfterMs = 1000);
