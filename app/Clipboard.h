#pragma once

#include <QString>

#include <string>

class QClipboard;
class QWidget;

// The one way text goes to the clipboard, and the one way it is taken off again.
//
// Text put there is marked as a secret ("x-kde-passwordManagerHint" = "secret" beside the
// plain text), which desktop clipboard managers honour by keeping it out of their history.
//
// When the clipboard cannot be used (the platform offers none, or it refuses the new
// content), failureMessage is shown in an OK box with owner as its parent, the clipboard is
// left as it was and the result is false.

// textBytes are vault bytes (Windows-1252).
bool PutTextOnClipboard(QWidget* owner, const std::string& textBytes, const QString& failureMessage);

// The same for text that a field shows (which may hold what was typed there).
bool PutFieldTextOnClipboard(QWidget* owner, const QString& text, const QString& failureMessage);

// Empties the clipboard, whatever it holds (and the selection where the platform has one).
bool EmptyClipboard(QWidget* owner, const QString& failureMessage);

// The same on a given clipboard; null stands for a platform without one. For tests.
bool PutFieldTextOnClipboard(QClipboard* clipboard, QWidget* owner, const QString& text, const QString& failureMessage);
bool EmptyClipboard(QClipboard* clipboard, QWidget* owner, const QString& failureMessage);

// The format that carries the hint, and its value.
inline constexpr const char* kPasswordManagerHintFormat = "x-kde-passwordManagerHint";
inline constexpr const char* kPasswordManagerHintSecret = "secret";
