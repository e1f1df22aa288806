#include "app/dialogs/EditorSupport.h"

#include "core/VaultText.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"

#include <QComboBox>
#include <QStringList>

#include <algorithm>
#include <unordered_set>

void FillCategoryCombo(QComboBox& combo, const std::vector<std::string>* records)
{
    combo.clear();
    if (!records)
        return;
    // One pass with a set of folded names: a vault of many entries names few categories,
    // but every entry names one.
    std::unordered_set<std::string> seen;
    std::vector<std::string> names;
    for (const std::string& record : *records) {
        std::string name(FindTagValue(record, Tag::Header));
        if (seen.insert(FoldCase(name)).second)
            names.push_back(std::move(name));
    }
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
    if (tag.empty())
        return false;
    ShowMessage(parent, QStringLiteral("The text in %1 holds \"%2\", which Karvola uses to mark its fields. "
                                       "Please remove it.")
                            .arg(fieldName, FromVault(tag)));
    return true;
}
