#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Settings.h"

// The one table of every persistent setting: its name in the settings key, its
// kind and its default. Code reads and writes settings through these constants,
// so a name or a default is spelled in one place only.

// A number setting, stored as REG_DWORD.
struct DwordSetting {
    std::string_view name;
    std::uint32_t defaultValue;
};

// A text setting, stored as REG_SZ.
struct TextSetting {
    std::string_view name;
    std::string_view defaultValue;
};

namespace Setting {
// Closing the main window: ask whether to hide or end; or hide at once.
inline constexpr DwordSetting AskCloseOrHide{"AskCloseOrHide", 1};
inline constexpr DwordSetting MinimizeOnClose{"MinimizeOnClose", 0};
inline constexpr DwordSetting ClearClipOnClose{"ClearClipOnClose", 1};
inline constexpr DwordSetting MinimizeOnStart{"MinimizeOnStart", 0};
inline constexpr DwordSetting StartWhenWindowsStarts{"StartWhenWindowsStarts", 0};
// 1 forgets the vault password at once on hiding, 2 after ClearPassOnMinimizeTimeMins.
inline constexpr DwordSetting ClearPassOnMinimize{"ClearPassOnMinimize", 2};
inline constexpr DwordSetting ClearPassOnMinimizeTimeMins{"ClearPassOnMinimizeTimeMins", 15};
// 1: the vault password is forgotten when the session locks, the screen saver comes on or the
// machine goes to sleep.
inline constexpr DwordSetting ClearPassOnScreenSaver{"ClearPassOnScreenSaver", 1};
// Seconds after which a copied secret is taken off the clipboard while it is still there; 0
// leaves it.
inline constexpr DwordSetting ClearClipboardTimeSecs{"ClearClipboardTimeSecs", 10};
inline constexpr DwordSetting PopupOnWebMenu{"PopupOnWebMenu", 1};
inline constexpr DwordSetting AutoHideAppWhenLoadURL{"AutoHideAppWhenLoadURL", 0};
inline constexpr DwordSetting AutoUnlockBrowser{"AutoUnlockBrowser", 1};
inline constexpr DwordSetting AutoUnlockBrowserTimeSecs{"AutoUnlockBrowserTimeSecs", 120};
inline constexpr DwordSetting DefaultPassNeverExpires{"DefaultPassNeverExpires", 0};
inline constexpr DwordSetting DefaultPassExpireInDays{"DefaultPassExpireInDays", 30};
inline constexpr DwordSetting DontShowExpireDlg{"DontShowExpireDlg", 0};
inline constexpr DwordSetting DontShowLockDownWarning{"DontShowLockDownWarning", 0};
// The main window's last rectangle: left, top, right, bottom.
inline constexpr DwordSetting MainWndX1{"MainWndX1", 0};
inline constexpr DwordSetting MainWndY1{"MainWndY1", 0};
inline constexpr DwordSetting MainWndX2{"MainWndX2", 0};
inline constexpr DwordSetting MainWndY2{"MainWndY2", 0};
// The popup details window's last rectangle: left, top, right, bottom.
inline constexpr DwordSetting PopupX1{"PopupX1", 0};
inline constexpr DwordSetting PopupY1{"PopupY1", 0};
inline constexpr DwordSetting PopupX2{"PopupX2", 0};
inline constexpr DwordSetting PopupY2{"PopupY2", 0};

// Argon2id figures for the key of a new or re-keyed format-2 vault; values below the
// defaults count as the defaults.
inline constexpr DwordSetting VaultKeyIterations{"VaultKeyIterations", 3};
inline constexpr DwordSetting VaultKeyMemoryKiB{"VaultKeyMemoryKiB", 65536};

inline constexpr TextSetting LastDataPath{"LastDataPath", ""};
inline constexpr TextSetting LastHeader{"LastHeader", ""};
inline constexpr TextSetting LastDescription{"LastDescription", ""};
inline constexpr TextSetting PassExcludeChars{"PassExcludeChars", ""};
// The browser's own extension setting as it was before the first lock-down.
inline constexpr TextSetting CurrentBHOEnabled{"CurrentBHOEnabled", ""};
// The install folder. Only the uninstaller reads it, with a default and a maximum
// length of its own: read it with ReadSettingString(InstallPath.name, ...).
inline constexpr TextSetting InstallPath{"InstallPath", ""};
// Scheme and host of the maker's web site, where the online help page lives.
inline constexpr TextSetting OnlineHelpHost{"OnlineHelpHost", "https://www.ornswell.example"};
// "legacy": "Create New Database" writes the legacy vault format, for vaults shared with older
// programs; anything else gives format 2.
inline constexpr TextSetting VaultFormat{"VaultFormat", ""};

inline constexpr std::array kAllDword{
    AskCloseOrHide,
    MinimizeOnClose,
    ClearClipOnClose,
    MinimizeOnStart,
    StartWhenWindowsStarts,
    ClearPassOnMinimize,
    ClearPassOnMinimizeTimeMins,
    ClearPassOnScreenSaver,
    ClearClipboardTimeSecs,
    PopupOnWebMenu,
    AutoHideAppWhenLoadURL,
    AutoUnlockBrowser,
    AutoUnlockBrowserTimeSecs,
    DefaultPassNeverExpires,
    DefaultPassExpireInDays,
    DontShowExpireDlg,
    DontShowLockDownWarning,
    MainWndX1,
    MainWndY1,
    MainWndX2,
    MainWndY2,
    PopupX1,
    PopupY1,
    PopupX2,
    PopupY2,
    VaultKeyIterations,
    VaultKeyMemoryKiB,
};

inline constexpr std::array kAllText{
    LastDataPath,      LastHeader,  LastDescription, PassExcludeChars,
    CurrentBHOEnabled, InstallPath, OnlineHelpHost,  VaultFormat,
};
}  // namespace Setting

inline std::uint32_t ReadSettingDword(const DwordSetting& setting)
{
    return ReadSettingDword(setting.name, setting.defaultValue);
}

inline bool WriteSettingDword(const DwordSetting& setting, std::uint32_t value)
{
    return WriteSettingDword(setting.name, value);
}

// Read with the main program's maximum: a text of kSettingTextMax bytes or more
// reads as the default.
inline std::string ReadSettingString(const TextSetting& setting)
{
    return ReadSettingString(setting.name, setting.defaultValue, kSettingTextMax);
}

inline bool WriteSettingString(const TextSetting& setting, std::string_view text)
{
    return WriteSettingString(setting.name, text);
}
