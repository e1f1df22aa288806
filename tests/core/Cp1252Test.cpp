#include "core/Cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, EveryByteRoundTripsThroughUtf8)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = Cp1252ToUtf8(all);
    const auto back = Utf8ToCp1252(utf8);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
}

TEST(Cp1252, MapsTheCodePageCharacters)
{
    struct Case {
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {"\x80", "\xE2\x82\xAC"},    // euro sign
        {"\x81", "\xC2\x81"},        // undefined byte keeps its C1 control
        {"\x9F", "\xC5\xB8"},        // Y with diaeresis
        {"caf\xE9", "caf\xC3\xA9"},  // Latin-1 range
        {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1252ToUtf8(c.bytes), c.utf8);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.bytes);
    }
}

TEST(Cp1252, RefusesWhatTheCodePageCannotHold)
{
    const std::string refused[] = {
        "\xCE\xA9",          // Greek capital omega
        "\xF0\x9F\x94\x91",  // key emoji, outside the BMP
        "\xC3",              // truncated sequence
        "\xC0\xAF",          // overlong encoding of '/'
        "\xED\xA0\x80",      // surrogate half
        "\xFF",              // not UTF-8 at all
    };
    for (const auto& text : refused)
        EXPECT_FALSE(Utf8ToCp1252("ok " + text).has_value()) << text;
}
