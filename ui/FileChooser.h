#pragma once

#include <QString>

#include <optional>

class QWidget;

// The file and folder choosers. In the program they are modal Qt file dialogs; while a
// UiScript is installed the script records the request and answers with its next queued path.

// Turns a filter in the pipe form "Karvola Files (*.kvf)|*.kvf|All Files (*.*)|*.*||" into
// Qt's form "Karvola Files (*.kvf);;All Files (*)": each description keeps its text and shows
// the patterns that follow it ("*.*" means every file, "*"); several patterns separated by
// ';' become a space-separated list. A description without patterns is dropped.
QString ConvertFileFilter(const QString& pipeFilter);

// A path with ".<defaultExtension>" appended when its file name holds no '.', is no folder and
// defaultExtension is not empty; otherwise the path unchanged. The save dialog's own rule.
QString WithDefaultExtension(const QString& path, const QString& defaultExtension);

// Asks for an existing file to open. filter is in the pipe form; initialName (a name or a
// path) is preselected. Returns the chosen absolute path, or nothing when the user cancels.
std::optional<QString> ChooseFileToOpen(QWidget* parent, const QString& filter, const QString& defaultExtension,
                                        const QString& initialName);

// Asks for a file to write. The dialog asks before an existing file is chosen; a name typed
// without an extension gets defaultExtension (also for a scripted answer).
std::optional<QString> ChooseFileToSave(QWidget* parent, const QString& filter, const QString& defaultExtension,
                                        const QString& initialName);

// Asks for an existing folder, starting in start. Returns its path or nothing on cancel.
std::optional<QString> ChooseFolder(QWidget* parent, const QString& title, const QString& start);
