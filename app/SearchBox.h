#pragma once

#include <QLineEdit>

class QAction;
class QMenu;

// The search box above the tree. It only reads keys and words: what they do to the tree is
// CTreeSearch's. Escape, Enter and the arrow keys are told apart from typing, and its menu (the
// magnifier at its left, and its context menu) holds "Search passwords and card numbers", off
// until the user turns it on.
class CSearchBox : public QLineEdit {
    Q_OBJECT

public:
    explicit CSearchBox(QWidget* parent = nullptr);
    ~CSearchBox() override;

    // The checkable "Search passwords and card numbers" item.
    QAction* SecretsAction() const { return m_pSecrets; }
    bool SearchesSecrets() const;
    // The menu the magnifier opens.
    QMenu* OptionsMenu() const { return m_pOptions; }

signals:
    // Escape: the user leaves the search.
    void Cancelled();
    // Enter: the user takes the selected match.
    void Accepted();
    // Down (+1) and Up (-1): the next or previous match.
    void Stepped(int step);
    // The secrets item was turned on or off.
    void SecretsToggled(bool on);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QAction* m_pSecrets;
    QMenu* m_pOptions;
};
