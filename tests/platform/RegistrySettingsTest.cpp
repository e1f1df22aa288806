/*
 * Tests the settings layer that InstallRegistrySettings puts in place. Typed reads and writes of
 * named settings become values under kSettingsKey in the local-machine hive of a RegistryStore
 * file inside a temporary home. Each test installs the backend in SetUp and clears it in TearDown,
 * so no later test inherits it. The tests pin down several rules: reads fall back to defaults when
 * a value is missing, of another type or too long; writes build the key path and fail without the
 * lock; the store path is looked up again on every call.
 */
#include "platform/RegistrySettings.h"

#include "core/SettingsTable.h"
#include "platform/RegistryStore.h"

#include "tests/support/TempHome.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::TempHomeTest;

constexpr auto HKLM = RegistryHive::LocalMachine;

class RegistrySettingsTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // The base setup runs first, so the temporary home exists before the backend is installed.
        InstallRegistrySettings();
    }
    void TearDown() override
    {
        // The global backend is cleared before the base teardown removes the home it was writing
        // into.
        SetSettingsBackend(nullptr);
        TempHomeTest::TearDown();
    }
};

TEST_F(RegistrySettingsTest, WithNoStoreEverySettingReadsItsDefault)
{
    for (const auto& setting : Setting::kAllDword)
        EXPECT_EQ(ReadSettingDword(setting), setting.defaultValue) << setting.name;
    for (const auto& setting : Setting::kAllText)
        EXPECT_EQ(ReadSettingString(setting), setting.defaultValue) << setting.name;
    // The last argument is the caller's buffer length; with no value stored, the caller's fallback
    // comes back rather than the setting's table default.
    EXPECT_EQ(ReadSettingString(Setting::InstallPath.name, "/opt/karvola", 1024), "/opt/karvola");
    // Reading alone must leave the disk untouched.
    EXPECT_FALSE(QFileInfo::exists(StorePath())) << "reading creates no store";
}

TEST_F(RegistrySettingsTest, TheFirstWriteCreatesTheWholeKeyPath)
{
    ASSERT_TRUE(WriteSettingDword(Setting::MinimizeOnClose, 1));
    const RegistryStore store;
    // Each level of the path becomes a key of its own, and each is checked separately.
    for (const char* key :
         {"SOFTWARE", "SOFTWARE\\ORNSWELL", "SOFTWARE\\ORNSWELL\\Karvola", "SOFTWARE\\ORNSWELL\\Karvola\\Settings"})
        EXPECT_TRUE(store.KeyExists(HKLM, key)) << key;
    EXPECT_EQ(store.ReadValue(HKLM, kSettingsKey, "MinimizeOnClose"), RegistryValue::Dword(1));

    ASSERT_TRUE(WriteSettingString(Setting::LastDataPath, "/home/ann/vault.kvf"));
    EXPECT_EQ(store.ReadValue(HKLM, kSettingsKey, "LastDataPath"), RegistryValue::String("/home/ann/vault.kvf"));
    EXPECT_EQ(ReadSettingDword(Setting::MinimizeOnClose), 1u);
    EXPECT_EQ(ReadSettingString(Setting::LastDataPath), "/home/ann/vault.kvf");
}

TEST_F(RegistrySettingsTest, AValueOfAnotherTypeReadsAsTheDefault)
{
    RegistryStore store;
    ASSERT_TRUE(store.WriteValue(HKLM, kSettingsKey, "ClearPassOnMinimize", RegistryValue::String("1")));
    ASSERT_TRUE(store.WriteValue(HKLM, kSettingsKey, "AutoUnlockBrowserTimeSecs", RegistryValue::ExpandString("5")));
    ASSERT_TRUE(store.WriteValue(HKLM, kSettingsKey, "LastHeader", RegistryValue::Dword(5)));
    // 2 and 120 are what these settings read when absent, so a text where a number belongs, even
    // an expandable one, counts as missing.
    EXPECT_EQ(ReadSettingDword(Setting::ClearPassOnMinimize), 2u);
    EXPECT_EQ(ReadSettingDword(Setting::AutoUnlockBrowserTimeSecs), 120u);
    // A number stored under a text setting likewise gives back the caller's fallback.
    EXPECT_EQ(ReadSettingString(Setting::LastHeader.name, "fallback"), "fallback");

    // An expandable text is a text, returned as stored.
    ASSERT_TRUE(store.WriteValue(HKLM, kSettingsKey, "LastDataPath", RegistryValue::ExpandString("%HOME%/v.kvf")));
    EXPECT_EQ(ReadSettingString(Setting::LastDataPath), "%HOME%/v.kvf");
}

TEST_F(RegistrySettingsTest, TextOfTheMaximumLengthOrMoreReadsAsTheDefault)
{
    // One byte short of kSettingTextMax is the longest text that reads back with the default
    // buffer; one byte more and the default returns.
    const std::string fits(kSettingTextMax - 1, 'p');
    ASSERT_TRUE(WriteSettingString(Setting::PassExcludeChars, fits));
    EXPECT_EQ(ReadSettingString(Setting::PassExcludeChars), fits);

    ASSERT_TRUE(WriteSettingString(Setting::PassExcludeChars, fits + "p"));
    EXPECT_EQ(ReadSettingString(Setting::PassExcludeChars.name, "default"), "default");
    // The text is still there, whole, for a reader with a larger buffer.
    EXPECT_EQ(ReadSettingString(Setting::PassExcludeChars.name, "", kSettingTextMax + 1), fits + "p");
}

TEST_F(RegistrySettingsTest, EveryNonZeroByteRoundTrips)
{
    std::string bytes;
    // Bytes 1 to 255 in order; the zero byte is left out of this round trip.
    for (int c = 1; c < 256; ++c)
        bytes += static_cast<char>(c);
    ASSERT_TRUE(WriteSettingString(Setting::LastDescription, bytes));
    EXPECT_EQ(ReadSettingString(Setting::LastDescription), bytes);
}

TEST_F(RegistrySettingsTest, LastWriteWinsAndOtherSettingsStay)
{
    ASSERT_TRUE(WriteSettingDword(Setting::PopupX1, 10));
    ASSERT_TRUE(WriteSettingDword(Setting::PopupY1, 20));
    ASSERT_TRUE(WriteSettingDword(Setting::PopupX1, 30));
    EXPECT_EQ(ReadSettingDword(Setting::PopupX1), 30u);
    EXPECT_EQ(ReadSettingDword(Setting::PopupY1), 20u);
    // Only two names are listed, sorted, so rewriting PopupX1 replaced its value instead of adding
    // a second entry.
    EXPECT_EQ(RegistryStore().ValueNames(HKLM, kSettingsKey), (std::vector<std::string>{"PopupX1", "PopupY1"}));
}

TEST_F(RegistrySettingsTest, AFailedWriteReturnsFalseAndKeepsTheOldValue)
{
    ASSERT_TRUE(WriteSettingDword(Setting::DontShowExpireDlg, 1));
    // The first write left a lock file beside the store; removing it makes room for a folder of
    // the same name.
    ASSERT_TRUE(QFile::remove(StorePath() + ".lock"));
    ASSERT_TRUE(QDir().mkpath(StorePath() + ".lock"));  // the lock cannot be taken
    EXPECT_FALSE(WriteSettingDword(Setting::DontShowExpireDlg, 0));
    // The refused write left the stored 1 in place.
    EXPECT_EQ(ReadSettingDword(Setting::DontShowExpireDlg), 1u);
}

TEST_F(RegistrySettingsTest, AnotherProgramSeesAWriteAtOnceAndTheUninstallResetsAll)
{
    ASSERT_TRUE(WriteSettingDword(Setting::StartWhenWindowsStarts, 1));
    // Another program writes through its own store object; nothing is cached here.
    ASSERT_TRUE(RegistryStore().WriteValue(HKLM, kSettingsKey, "InstallPath", RegistryValue::String("/opt/k")));
    EXPECT_EQ(ReadSettingString(Setting::InstallPath), "/opt/k");

    // Deleting the tree above the settings key drops every setting, so reads fall back to 0 and
    // empty text, while the key above that tree stays.
    ASSERT_TRUE(RegistryStore().DeleteKeyTree(HKLM, "SOFTWARE\\ORNSWELL\\Karvola"));
    EXPECT_EQ(ReadSettingDword(Setting::StartWhenWindowsStarts), 0u);
    EXPECT_EQ(ReadSettingString(Setting::InstallPath), "");
    EXPECT_TRUE(RegistryStore().KeyExists(HKLM, "SOFTWARE\\ORNSWELL"));
}

TEST_F(RegistrySettingsTest, TheStoreFollowsTheEnvironmentAtEachCall)
{
    ASSERT_TRUE(WriteSettingDword(Setting::MinimizeOnStart, 1));
    // The backend resolves the store from the environment at each call. The read below therefore
    // meets a new, empty store and gets 0, the write of 7 goes there, and the first file keeps its
    // 1.
    qputenv("KARVOLA_REGISTRY", (Home() + "/other/registry").toLocal8Bit());
    EXPECT_EQ(ReadSettingDword(Setting::MinimizeOnStart), 0u);
    ASSERT_TRUE(WriteSettingDword(Setting::MinimizeOnStart, 7));
    EXPECT_EQ(RegistryStore(StorePath()).ReadValue(HKLM, kSettingsKey, "MinimizeOnStart"), RegistryValue::Dword(1));
}

}  // namespace
