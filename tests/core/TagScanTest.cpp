// The block scans find the same tags as a byte-at-a-time loop wherever the tags lie: at the
// start and end of the text, across the edge of a sixteen-byte block, in the last bytes that
// the block scan leaves to its plain tail.

#include "core/TagScan.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::size_t> TagStartsOneByOne(std::string_view text)
{
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<')
            found.push_back(i);
    }
    return found;
}

std::vector<std::size_t> CandidatesOneByOne(std::string_view text)
{
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (tagscan::MayStartRecordTag(text.data() + i, text.data() + text.size()))
            found.push_back(i);
    }
    return found;
}

std::vector<std::size_t> TagStarts(std::string_view text)
{
    std::vector<std::size_t> found;
    tagscan::ForEachTagStart(text, [&](std::size_t at) {
        found.push_back(at);
        return true;
    });
    return found;
}

std::vector<std::size_t> Candidates(std::string_view text)
{
    std::vector<std::size_t> found;
    tagscan::ForEachRecordTagCandidate(text, [&](std::size_t at) {
        found.push_back(at);
        return true;
    });
    return found;
}

// Every tag form placed at every offset of texts of the lengths around one and two blocks.
TEST(TagScanTest, FindsWhatAPlainLoopFindsAtEveryOffset)
{
    const std::vector<std::string> tags = {"<", "<e", "<E", "</", "</e", "</E", "<entry>", "</Entry>", "<x", "</x"};
    for (const std::size_t length : {0u, 1u, 2u, 3u, 15u, 16u, 17u, 18u, 19u, 31u, 32u, 33u, 34u, 35u, 50u}) {
        for (const std::string& tag : tags) {
            for (std::size_t at = 0; at + tag.size() <= length; ++at) {
                std::string text(length, 'e');
                text.replace(at, tag.size(), tag);
                ASSERT_EQ(TagStarts(text), TagStartsOneByOne(text)) << text;
                ASSERT_EQ(Candidates(text), CandidatesOneByOne(text)) << text;
                // A view that ends inside the tag must not see past its end.
                const std::string_view cut = std::string_view(text).substr(0, at + tag.size() - 1);
                ASSERT_EQ(Candidates(cut), CandidatesOneByOne(cut)) << cut;
            }
        }
    }
}

TEST(TagScanTest, DenseTagsAndEarlyStop)
{
    const std::string text = std::string(40, '<') + "</e<E</E<e" + std::string(20, '<');
    EXPECT_EQ(TagStarts(text), TagStartsOneByOne(text));
    EXPECT_EQ(Candidates(text), CandidatesOneByOne(text));

    // The scan stops at the first hit the caller declines.
    std::vector<std::size_t> seen;
    tagscan::ForEachTagStart(text, [&](std::size_t at) {
        seen.push_back(at);
        return seen.size() < 20;
    });
    EXPECT_EQ(seen.size(), 20u);
    seen.clear();
    tagscan::ForEachRecordTagCandidate(text, [&](std::size_t at) {
        seen.push_back(at);
        return false;
    });
    EXPECT_EQ(seen, std::vector<std::size_t>{CandidatesOneByOne(text).front()});
}

TEST(TagScanTest, TrimmedValue)
{
    struct Case {
        std::string_view value;
        std::string_view trimmed;
    };
    const Case cases[] = {
        {"", ""},
        {" \t\r\n\v\f", ""},
        {"  value", "value"},
        {"\r\nvalue \t \t", "value"},
        {"value\r\n", "value\r\n"},  // only spaces and tabs go at the end
        {"a b", "a b"},
        {"x", "x"},
        {"\t x \t", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tagscan::TrimmedValue(c.value), c.trimmed) << '"' << c.value << '"';
}

}  // namespace
