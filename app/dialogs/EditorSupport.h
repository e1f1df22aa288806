#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QWidget;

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
