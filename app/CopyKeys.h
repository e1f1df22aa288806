#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPointer>

class QWidget;

// Makes the window's copy keys do what its Edit menu says wherever the keyboard focus is in
// that window: Ctrl+C copies the user name and Ctrl+P the password. Text boxes, the tree and
// other controls would otherwise take the keys for themselves (copying their own text,
// printing). A text box with selected text keeps its ordinary Ctrl+C: the user asked to copy
// what they selected.
class CCopyKeys : public QObject {
    Q_OBJECT

public:
    // Watches the keys of window for as long as both exist.
    explicit CCopyKeys(QWidget* window);

    // The keys this guard claims for the window's commands.
    static QKeySequence CopyUserNameKey();
    static QKeySequence CopyPasswordKey();
    // Whether widget shows text of which some is selected (the text box's own copy applies).
    static bool HasSelectedText(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_pWindow;
};
