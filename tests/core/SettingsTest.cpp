/*
 * Checks the settings table and the functions that read and write it. The first test requires the
 * number and text tables to list exactly the names and defaults below, each name once and in only
 * one kind. The fixture tests install an in-memory backend through SetSettingsBackend before each
 * test and remove it afterwards. They check that reads give the table default until a value is
 * written, that writes store under the setting's name and kind, and that text over the limit reads
 * back empty. The last test checks that with no backend, reads give defaults and writes fail.
 */
#include "core/SettingsTable.h"

#include "tests/support/MemorySettings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Every setting the programs keep, with its default, as the product defines them.
const std::map<std::string, std::uint32_t> kExpectedNumbers = {
    {"AskCloseOrHide", 1},
    {"MinimizeOnClose", 0},
    {"ClearClipOnClose", 1},
    {"MinimizeOnStart", 0},
    {"StartWhenWindowsStarts", 0},
    {"ClearPassOnMinimize", 2},
    {"ClearPassOnMinimizeTimeMins", 15},
    {"PopupOnWebMenu", 1},
    {"AutoHideAppWhenLoadURL", 0},
    {"AutoUnlockBrowser", 1},
    {"AutoUnlockBrowserTimeSecs", 120},
    {"DefaultPassNeverExpires", 0},
    {"DefaultPassExpireInDays", 30},
    {"DontShowExpireDlg", 0},
    {"DontShowLockDownWarning", 0},
    {"MainWndX1", 0},
    {"MainWndY1", 0},
    {"MainWndX2", 0},
    {"MainWndY2", 0},
    {"PopupX1", 0},
    {"PopupY1", 0},
    {"PopupX2", 0},
    {"PopupY2", 0},
    {"VaultKeyIterations", 3},
    {"VaultKeyMemoryKiB", 65536},
    {"ClearPassOnScreenSaver", 1},
    {"ClearClipboardTimeSecs", 10},
};
// The text settings and their defaults, most of them empty.
const std::map<std::string, std::string> kExpectedTexts = {
    {"LastDataPath", ""},
    {"LastHeader", ""},
    {"LastDescription", ""},
    {"PassExcludeChars", ""},
    {"CurrentBHOEnabled", ""},
    {"InstallPath", ""},
    {"OnlineHelpHost", "https://www.ornswell.example"},
    {"VaultFormat", ""},
};

TEST(SettingsTable, ListsEverySettingOnceWithItsDefault)
{
    std::map<std::string, std::uint32_t> numbers;
    // emplace returns false when a name repeats, which flags a setting listed twice.
    for (const auto& setting : Setting::kAllDword)
        EXPECT_TRUE(numbers.emplace(setting.name, setting.defaultValue).second) << "twice: " << setting.name;
    EXPECT_EQ(numbers, kExpectedNumbers);

    std::map<std::string, std::string> texts;
    for (const auto& setting : Setting::kAllText) {
        EXPECT_TRUE(texts.emplace(setting.name, setting.defaultValue).second) << "twice: " << setting.name;
        // No name may be both a number setting and a text setting.
        EXPECT_FALSE(numbers.count(std::string(setting.name))) << "both kinds: " << setting.name;
    }
    EXPECT_EQ(texts, kExpectedTexts);
}

class SettingsTableAccess : public ::testing::Test {
protected:
    void SetUp() override { SetSettingsBackend(&m_backend); }
    // Clears the global backend so that later tests do not reach this fixture's destroyed member.
    void TearDown() override { SetSettingsBackend(nullptr); }
    testsupport::MemorySettings m_backend;
};

TEST_F(SettingsTableAccess, ReadsGiveTheTableDefaultAndWritesUseTheNameAndKind)
{
    EXPECT_EQ(ReadSettingDword(Setting::AutoUnlockBrowserTimeSecs), 120u);
    ASSERT_TRUE(WriteSettingDword(Setting::AutoUnlockBrowserTimeSecs, 45));
    ASSERT_EQ(m_backend.values.count("AutoUnlockBrowserTimeSecs"), 1u);
    EXPECT_EQ(m_backend.values["AutoUnlockBrowserTimeSecs"].type, StoredSetting::Type::Dword);
    EXPECT_EQ(ReadSettingDword(Setting::AutoUnlockBrowserTimeSecs), 45u);

    ASSERT_TRUE(WriteSettingString(Setting::LastHeader, "Banks"));
    EXPECT_EQ(m_backend.values["LastHeader"].type, StoredSetting::Type::String);
    EXPECT_EQ(ReadSettingString(Setting::LastHeader), "Banks");
    // Each kind reads only its own type.
    EXPECT_EQ(ReadSettingString(TextSetting{"AutoUnlockBrowserTimeSecs", "text"}), "text");
    EXPECT_EQ(ReadSettingDword(DwordSetting{"LastHeader", 9}), 9u);
}

TEST_F(SettingsTableAccess, TextIsReadWithTheMainProgramsMaximum)
{
    const std::string fits(kSettingTextMax - 1, 'x');
    ASSERT_TRUE(WriteSettingString(Setting::LastDataPath, fits));
    EXPECT_EQ(ReadSettingString(Setting::LastDataPath), fits);
    // A text of kSettingTextMax characters is accepted by the write but reads back as an empty
    // string.
    ASSERT_TRUE(WriteSettingString(Setting::LastDataPath, fits + "x"));
    EXPECT_EQ(ReadSettingString(Setting::LastDataPath), "");
}

TEST(SettingsTableNoStore, ReadsGiveDefaultsAndWritesFail)
{
    // This test has no fixture, so it clears any backend itself.
    SetSettingsBackend(nullptr);
    EXPECT_EQ(ReadSettingDword(Setting::ClearPassOnMinimize), 2u);
    EXPECT_FALSE(WriteSettingDword(Setting::ClearPassOnMinimize, 1));
    EXPECT_FALSE(WriteSettingString(Setting::LastHeader, "x"));
}

}  // namespace
