/*
 * Checks that CapsLockLedState scans a folder holding one subfolder per LED and reports Caps Lock
 * as on when any capslock LED reads a positive number. It reports off when the capslock LEDs read
 * zero or a value it cannot parse, and it reports no answer when there is no capslock LED or no
 * folder at all. Each table case runs in a fresh temporary folder.
 */
#include "platform/KeyboardLeds.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

// A folder laid out as the kernel shows its LEDs: one folder per LED with a brightness file.
void AddLed(const QDir& leds, const QString& name, const QByteArray& brightness)
{
    // ASSERT in a void helper returns only from the helper, so a failed setup is reported but the
    // calling test still runs its check.
    ASSERT_TRUE(leds.mkpath(name));
    QFile file(leds.filePath(name + QStringLiteral("/brightness")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(brightness);
}

TEST(KeyboardLeds, CapsLockIsOnWhenAnyKeyboardLightsItsLed)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> leds;
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {"no LEDs at all", {}, std::nullopt},
        {"no Caps Lock LED", {{"input3::numlock", "1\n"}, {"input3::scrolllock", "1\n"}}, std::nullopt},
        {"off", {{"input3::capslock", "0\n"}, {"input3::numlock", "1\n"}}, false},
        {"on", {{"input3::capslock", "1\n"}}, true},
        {"full brightness", {{"input3::capslock", "255"}}, true},
        {"one keyboard of two", {{"input3::capslock", "0\n"}, {"input7::capslock", "1\n"}}, true},
        {"unreadable value", {{"input3::capslock", "on\n"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new temporary folder per case keeps one case's LEDs out of the next, and it is removed
        // when the loop body ends.
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QDir leds(folder.path());
        for (const auto& [name, brightness] : c.leds)
            AddLed(leds, QString::fromLatin1(name), QByteArray(brightness));
        // An empty optional means "no answer", which is distinct from false: a folder without a
        // capslock LED must not claim the light is off.
        EXPECT_EQ(CapsLockLedState(folder.path()), c.expected);
    }
}

TEST(KeyboardLeds, MissingFolderTellsNothing)
{
    EXPECT_EQ(CapsLockLedState(QStringLiteral("/nonexistent/leds")), std::nullopt);
}

}  // namespace
