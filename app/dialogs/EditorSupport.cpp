/*
 * Backs the entry and category editors with three helpers and a change tracker. FillCategoryCombo
 * turns a record list into the category box's choices, RefuseVaultMarkup stops a save whose text
 * would hold a vault tag, and CEditorChanges listens to chosen controls so that
 * MayDiscardEditorChanges can ask before a changed editor closes. The tracker only hears signals
 * from controls handed to Watch, so anything set in the boxes before that call never counts as a
 * change.
 */
#include "app/dialogs/EditorSupport.h"

#include "core/VaultText.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"

#include "ui/Dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>

#include <algorithm>
#include <unordered_set>

void FillCategoryCombo(QComboBox& combo, const std::vector<std::string>* records)
{
    // The box is cleared first so a second call replaces its items rather than adding to them; a
    // null list stops here with the box empty.
    combo.clear();
    if (!records)
        return;
    // One pass with a set of folded names: a vault of many entries names few categories,
    // but every entry names one.
    std::unordered_set<std::string> seen;
    std::vector<std::string> names;
    for (const std::string& record : *records) {
        std::string name(FindTagValue(record, Tag::Header));
        // insert(...).second is true only for the first spelling of a folded name, so "Bank"
        // followed by "BANK" keeps "Bank" alone.
        if (seen.insert(FoldCase(name)).second)
            names.push_back(std::move(name));
    }
    // Compares folded copies, so "apple" sorts before "Banana" even though 'B' comes before 'a' in
    // byte order.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return FoldCase(a) < FoldCase(b); });
    QStringList items;
    items.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& name : names)
        items.push_back(FromVault(name));
    combo.addItems(items);
}

bool RefuseVaultMarkup(QWidget* parent, std::string_view value, const QString& fieldName)
{
    const std::string_view tag = FindVaultMarkup(value);
    // An empty view means no tag was found, and nothing is shown.
    if (tag.empty())
        return false;
    ShowMessage(parent, QStringLiteral("The text in %1 holds \"%2\", which Karvola uses to mark its fields. "
                                       "Please remove it.")
                            .arg(fieldName, FromVault(tag)));
    return true;
}

void CEditorChanges::Watch(const CDialog& dialog, std::initializer_list<int> ids)
{
    for (const int id : ids) {
        QWidget* control = dialog.GetDlgItem(id);
        // Each control is tried against these kinds in turn; an id with no control, or a control
        // of none of these kinds, is left unwatched.
        if (auto* line = qobject_cast<QLineEdit*>(control))
            connect(line, &QLineEdit::textChanged, this, &CEditorChanges::Changed);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
            connect(plain, &QPlainTextEdit::textChanged, this, &CEditorChanges::Changed);
        else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            // Both signals are needed: choosing an item moves the index, while typing into an
            // editable box changes only its text.
            connect(combo, &QComboBox::currentIndexChanged, this, &CEditorChanges::Changed);
            connect(combo, &QComboBox::editTextChanged, this, &CEditorChanges::Changed);
        } else if (auto* date = qobject_cast<QDateTimeEdit*>(control))
            connect(date, &QDateTimeEdit::dateTimeChanged, this, &CEditorChanges::Changed);
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            connect(button, &QAbstractButton::toggled, this, &CEditorChanges::Changed);
    }
}

bool MayDiscardEditorChanges(QWidget* parent, const CEditorChanges& changes)
{
    // With no change the question is never asked; otherwise only Yes lets the editor close.
    return !changes.Any() || ShowMessage(parent, QStringLiteral("Discard the changes you made to this entry?"),
                                         MessageButtons::YesNo) == IDYES;
}
