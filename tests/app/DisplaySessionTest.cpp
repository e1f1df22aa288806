// Which display platform the program asks Qt for, from what the session names.

#include "app/DisplaySession.h"

#include <gtest/gtest.h>

namespace {

struct PlatformCase {
    const char* requested;
    const char* waylandDisplay;
    const char* chosen;  // "" leaves the environment as it is
};

TEST(DisplaySessionTest, WaylandWhereADisplayIsNamedX11ElsewhereAndTheUsersChoiceStands)
{
    const PlatformCase cases[] = {
        {"", "wayland-0", "wayland;xcb"},
        {"", "/run/user/1000/wayland-1", "wayland;xcb"},
        {"", "", "xcb"},
        {"xcb", "wayland-0", ""},
        {"offscreen", "", ""},
        {"wayland", "", ""},
    };
    for (const PlatformCase& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.requested) + " | " + testCase.waylandDisplay);
        EXPECT_EQ(ChooseDisplayPlatform(testCase.requested, testCase.waylandDisplay), QByteArray(testCase.chosen));
    }
}

}  // namespace
