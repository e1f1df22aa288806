/*
 * Asks the user for files and folders, or lets the installed UiScript answer instead. Without a
 * script, each chooser builds a QFileDialog. SetUpFileDialog applies the filter (converted from
 * pipe form by ConvertFileFilter) and the preselected name. RunFileDialog then forces Qt's own
 * dialog, runs it modally and returns the absolute path of the first selection. For saves, the
 * script's answer goes through WithDefaultExtension, since only a real dialog appends the suffix
 * itself.
 */
#include "ui/FileChooser.h"

#include "ui/UiScript.h"
#include "ui/WaitCursor.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

QString ConvertFileFilter(const QString& pipeFilter)
{
    QStringList parts = pipeFilter.split(QLatin1Char('|'));
    // Trailing empty parts from the closing "||" are dropped; "A|*.a||" splits into "A", "*.a",
    // "", "" and keeps only the first two.
    while (!parts.isEmpty() && parts.last().trimmed().isEmpty()) {
        parts.removeLast();
    }
    // Qt reads the patterns from the last parentheses of a description; the pipe form keeps
    // them apart, so a description's own "(*.*)" is replaced by the real patterns.
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QStringList filters;
    // Parts are read as description/pattern pairs; a last description without a pattern part fails
    // i + 1 < size and is ignored.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& part : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            QString pattern = part.trimmed();
            if (pattern == QLatin1String("*.*")) {
                pattern = QStringLiteral("*");
            }
            // Empty and repeated patterns are skipped, so "*.kvf; *.kvf;" yields just "*.kvf".
            if (!pattern.isEmpty() && !patterns.contains(pattern)) {
                patterns.append(pattern);
            }
        }
        // A pair whose pattern part held nothing usable is dropped entirely rather than producing
        // an empty "()" filter.
        if (patterns.isEmpty()) {
            continue;
        }
        QString description = parts.at(i).trimmed();
        description.remove(trailingPatterns);
        const QString patternList = patterns.join(QLatin1Char(' '));
        // With no description left, the patterns serve as one: "|*.a;*.b" becomes "*.a *.b (*.a
        // *.b)".
        if (description.isEmpty()) {
            description = patternList;
        }
        filters.append(description + QStringLiteral(" (") + patternList + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

QString WithDefaultExtension(const QString& path, const QString& defaultExtension)
{
    QString extension = defaultExtension.trimmed();
    // Every leading dot is removed, so ".kvf", "..kvf" and "kvf" all lead to "name.kvf".
    while (extension.startsWith(QLatin1Char('.'))) {
        extension.remove(0, 1);
    }
    const QFileInfo info(path);
    // The same rule as Qt's file dialog, so a scripted answer ends where a typed one would.
    if (extension.isEmpty() || info.fileName().isEmpty() || info.fileName().contains(QLatin1Char('.')) ||
        info.isDir()) {
        return path;
    }
    // Example: "report" with "kvf" gives "report.kvf", while "report.txt", an empty name or an
    // existing folder is returned unchanged.
    return path + QLatin1Char('.') + extension;
}

namespace {

// Qt's own file dialog everywhere: it appends the default extension before it asks about
// replacing a file, so the question always names the file that will be written.
std::optional<QString> RunFileDialog(QFileDialog& dialog)
{
    // On the offscreen platform with no script and no permission, the chooser is not shown and
    // counts as cancelled.
    if (UiScript::RefuseUnscriptedModal(QStringLiteral("a file or folder chooser"))) {
        return std::nullopt;
    }
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    CArrowWhileAsking arrow;
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList chosen = dialog.selectedFiles();
    // An accepted dialog with no selection, or an empty first entry, is treated like a cancel.
    if (chosen.isEmpty() || chosen.first().isEmpty()) {
        return std::nullopt;
    }
    return QFileInfo(chosen.first()).absoluteFilePath();
}

void SetUpFileDialog(QFileDialog& dialog, const QString& filter, const QString& initialName)
{
    const QString qtFilter = ConvertFileFilter(filter);
    if (!qtFilter.isEmpty()) {
        // The ";;"-joined string is split back into a list because setNameFilters takes one entry
        // per filter.
        dialog.setNameFilters(qtFilter.split(QStringLiteral(";;")));
    }
    if (!initialName.isEmpty()) {
        dialog.selectFile(initialName);
    }
}

}  // namespace

std::optional<QString> ChooseFileToOpen(QWidget* parent, const QString& filter, const QString& defaultExtension,
                                        const QString& initialName)
{
    if (UiScript* script = UiScript::Current()) {
        // With a script installed, no dialog is made at all; the request is recorded with an empty
        // title and the script's queued path or cancel is returned.
        return script->AnswerChooser(
            {UiScript::ChooserKind::OpenFile, QString(), filter, defaultExtension, initialName, std::nullopt});
    }
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    SetUpFileDialog(dialog, filter, initialName);
    return RunFileDialog(dialog);
}

std::optional<QString> ChooseFileToSave(QWidget* parent, const QString& filter, const QString& defaultExtension,
                                        const QString& initialName)
{
    if (UiScript* script = UiScript::Current()) {
        const auto answer = script->AnswerChooser(
            {UiScript::ChooserKind::SaveFile, QString(), filter, defaultExtension, initialName, std::nullopt});
        if (!answer) {
            return std::nullopt;
        }
        // A scripted cancel stays a cancel; only a chosen path gets the default extension.
        return WithDefaultExtension(*answer, defaultExtension);
    }
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultExtension);
    SetUpFileDialog(dialog, filter, initialName);
    // The dialog itself appends the extension, before it asks about replacing a file.
    return RunFileDialog(dialog);
}

std::optional<QString> ChooseFolder(QWidget* parent, const QString& title, const QString& start)
{
    if (UiScript* script = UiScript::Current()) {
        return script->AnswerChooser({UiScript::ChooserKind::Folder, title, QString(), QString(), start, std::nullopt});
    }
    QFileDialog dialog(parent, title, start);
    dialog.setFileMode(QFileDialog::Directory);
    // Only folders are listed, matching the Directory file mode.
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    return RunFileDialog(dialog);
}
