// File > Import...: entries from a browser's or another password manager's export, previewed,
// then written in one go through the vault's write road.

#include "app/MainFrame.h"

#include "app/dialogs/ImportDlg.h"
#include "core/FilePaths.h"
#include "core/ImportPlan.h"
#include "core/SecureWipe.h"
#include "core/VaultText.h"
#include "ui/FileChooser.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Imports entries from an exported password file into the open vault. OnImport makes sure a vault
// is open, lets the user pick a file, refuses oversized or unreadable files, and hands the file's
// bytes and the vault's current text to a preview dialog. After the dialog is accepted, the import
// is planned again inside WriteOpenVault against the text the vault holds at that moment. The
// finishing message reports the added, updated and skipped counts from that last plan.
constexpr const char* kImportFilter = "Password exports (*.csv;*.json;*.xml)|*.csv;*.json;*.xml|All Files (*.*)|*.*||";

}  // namespace

void CMainFrame::OnImport()
{
    const CTreeFocusOnExit focus(this);
    if (!RequireOpenVault(QStringLiteral("Error you must first enter the database password before importing entries."),
                          true))
        return;
    const std::optional<QString> chosen =
        ChooseFileToOpen(this, QString::fromLatin1(kImportFilter), QStringLiteral("csv"), QString());
    if (!chosen)
        return;
    const QFileInfo info(*chosen);
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (info.size() > static_cast<qint64>(kMaxImportFileBytes)) {
        ShowMessage(this, QStringLiteral("The file %1 is larger than 256 MiB; nothing was imported.").arg(*chosen));
        return;
    }
    QFile file(*chosen);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessage(this, QStringLiteral("The file %1 cannot be read: %2.").arg(*chosen, file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    std::string fileBytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));

    // The dialog previews against the vault text as it is now, made from the shown records with
    // its encoding prepared first.
    std::string vaultText = MakeSavedDocument(m_records);
    const bool format2 = m_vaultFormat == VaultFormat::Format2;
    const VaultTextEncoding encoding = PrepareTextForImport(vaultText, format2);
    CImportDlg dialog(ToFileSystem(info.fileName()), std::move(fileBytes), std::move(vaultText), encoding, this);
    if (dialog.DoModal() != IDOK)
        return;

    ImportPlan done;
    bool planned = false;
    const bool saved = WriteOpenVault(
        [&](std::string& current, bool, QString& refusal) -> std::optional<std::string> {
            // The plan is rebuilt from the vault's current text, not the preview's, so entries are
            // checked against whatever another writer may have changed since.
            ImportSettings settings = dialog.Settings();
            settings.encoding = PrepareTextForImport(current, format2);
            ImportResult result = PlanImport(current, dialog.LastRead().entries, settings, true);
            done = result.plan;
            // This marks that the planning callback ran, so a failed save can be told apart from a
            // write that never reached planning.
            planned = true;
            // Any problem found in the new plan sets a refusal that names how many entries no
            // longer fit.
            if (!result.plan.problems.empty())
                refusal = QStringLiteral(
                              "The vault changed meanwhile and %1 entries can no longer go into it; "
                              "nothing was imported.")
                              .arg(result.plan.problems.size());
            return std::move(result.text);
        },
        QStringLiteral("Error, failed to save database... nothing was imported."), true,
        [this] { SaveLastSelection(); });  // the entry shown stays shown in the grown tree
    if (saved)
        ShowMessage(this, QStringLiteral("Imported from %1: %2 entries added, %3 updated, %4 skipped as already there.")
                              .arg(info.fileName())
                              .arg(done.added.size())
                              .arg(done.updated.size())
                              .arg(done.skipped.size()));
    else if (planned && done.problems.empty() && done.added.empty() && done.updated.empty())
        ShowMessage(
            this,
            QStringLiteral("Nothing was imported: every entry of %1 is in the vault already.").arg(info.fileName()));
}
