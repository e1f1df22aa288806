// Deleting works on the vault text as it is in the file now, found by its text, so that what
// another program changed meanwhile stays.

#include "core/VaultEdits.h"
#include "core/VaultText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

const std::string kCurrent =
    "<Version>1.1</Version>"
    "<Entry><Header>Bank</Header><Description>Chase</Description></Entry>"
    "<Entry><Header>Mail</Header><Description>Work</Description></Entry>"
    "<Entry><Header>mail</Header><Description>Home</Description></Entry>"
    "<Entry><Header>Synced</Header><Description>From laptop</Description></Entry>";

bool Holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(EditsOnCurrentFileTest, RemovingARecordFindsItByItsTextAndKeepsItsCategory)
{
    const std::optional<std::string> removed =
        RemoveRecordFromText(kCurrent, "<Header>Bank</Header><Description>Chase</Description>");
    ASSERT_TRUE(removed);
    EXPECT_TRUE(IsVaultText(*removed));
    EXPECT_FALSE(Holds(*removed, "Chase"));
    // The last entry of Bank leaves Bank behind, empty; everything else stays.
    EXPECT_TRUE(Holds(*removed, "<Entry><Header>Bank</Header></Entry>"));
    for (const char* kept : {"Work", "Home", "From laptop"})
        EXPECT_TRUE(Holds(*removed, kept)) << kept;

    // Gone from the file, or changed there: nothing to remove.
    EXPECT_FALSE(RemoveRecordFromText(kCurrent, "<Header>Bank</Header><Description>Amex</Description>"));
    EXPECT_FALSE(RemoveRecordFromText(kCurrent, "<Header>Bank</Header><Description>Chase</Description><X>1</X>"));
}

TEST(EditsOnCurrentFileTest, RemovingACategoryTakesItsExactNameOnly)
{
    const std::optional<std::string> removed = RemoveCategoryFromText(kCurrent, "Mail");
    ASSERT_TRUE(removed);
    EXPECT_TRUE(IsVaultText(*removed));
    EXPECT_FALSE(Holds(*removed, "Work"));
    for (const char* kept : {"Home", "Chase", "From laptop"})
        EXPECT_TRUE(Holds(*removed, kept)) << kept;

    EXPECT_FALSE(RemoveCategoryFromText(kCurrent, "Letters"));
}

}  // namespace
