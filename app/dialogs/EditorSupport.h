#pragma once

#include <QObject>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QWidget;
class CDialog;

// What the entry and category editors share.

// Fills a category combo box from a record list: every record's category name once, names
// that differ only in letter case counting as one (the first form stays), sorted ignoring
// case as a sorted list shows them. No list leaves the box empty.
void FillCategoryCombo(QComboBox& combo, const std::vector<std::string>* records);

// True when value holds a tag of the vault format, after telling the user so:
// "The text in <fieldName> holds "<tag>", which Karvola uses to mark its fields. Please
// remove it." A value holding one would split or misread its record when the vault is read
// again, so an editor that gets true keeps its dialog open and saves nothing.
bool RefuseVaultMarkup(QWidget* parent, std::string_view value, const QString& fieldName);

// Notes whether the user changed any of an editor's boxes since Watch: text typed or generated,
// a choice made, a box ticked, a date picked. Escape then asks before the changes go.
class CEditorChanges : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Watches the controls with these ids from now on (call once the boxes show their values).
    void Watch(const CDialog& dialog, std::initializer_list<int> ids);
    bool Any() const { return m_bChanged; }

private:
    void Changed() { m_bChanged = true; }
    bool m_bChanged = false;
};

// Escape or closing an editor whose boxes were changed: "Discard the changes you made to this
// entry?" (Yes, No). True when the editor may close.
bool MayDiscardEditorChanges(QWidget* parent, const CEditorChanges& changes);
