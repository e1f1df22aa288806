#include "core/IdIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Many more ids than the index expected, so that it grows several times: every id keeps its
// value, a second insert of an id is refused and keeps the first value, and absent ids (one
// differing only in its last letter among them) are not found.
TEST(IdIndex, KeepsEveryIdThroughGrowthAndRefusesASecondInsert)
{
    std::vector<std::string> ids;
    for (int i = 0; i < 5000; ++i)
        ids.push_back("id-" + std::to_string(i * 7919));
    IdIndex index(4);
    for (std::size_t i = 0; i < ids.size(); ++i)
        ASSERT_TRUE(index.Insert(ids[i], static_cast<std::uint32_t>(i))) << ids[i];
    EXPECT_EQ(index.Size(), ids.size());
    EXPECT_FALSE(index.Insert(ids[42], 7));
    EXPECT_EQ(index.Size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        ASSERT_EQ(index.Find(ids[i]), i) << ids[i];
    for (const std::string absent : {"", "id-", "id-1", "id-79191", "id-7919x"})
        EXPECT_EQ(index.Find(absent), IdIndex::kNone) << absent;
    EXPECT_TRUE(index.Contains("id-7919"));
}
