#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The product's persistent settings: named values under one key of the settings
// store, read at the moment they are needed with a default from the caller, and
// never cached. The store itself lives in the platform layer; it plugs in here as
// a SettingsBackend, so the core reads settings without knowing where they live.

// Settings key shared by the three programs, under HKEY_LOCAL_MACHINE.
inline constexpr std::string_view kSettingsKey = "SOFTWARE\\ORNSWELL\\Karvola\\Settings";
// Text settings of the main program are read with this many bytes, terminating zero included.
inline constexpr std::size_t kSettingTextMax = 4028;

// A value as the store holds it. Text values are bytes; REG_EXPAND_SZ text is
// returned as stored, never expanded.
struct StoredSetting {
    enum class Type { Dword, String, ExpandString } type = Type::Dword;
    std::uint32_t dword = 0;
    std::string text;
};

class SettingsBackend {
public:
    virtual ~SettingsBackend() = default;
    // The value `name` under the settings key, or nothing when the key or the value is missing.
    virtual std::optional<StoredSetting> Read(std::string_view name) = 0;
    // Creates the key path when missing; true when the value was written.
    virtual bool Write(std::string_view name, const StoredSetting& value) = 0;
};

// Installs the store that the functions below use (not owned). With none
// installed every read gives its default and every write fails.
void SetSettingsBackend(SettingsBackend* backend);
SettingsBackend* GetSettingsBackend();

std::uint32_t ReadSettingDword(std::string_view name, std::uint32_t defaultValue);
bool WriteSettingDword(std::string_view name, std::uint32_t value);
// maxBytes counts the terminating zero, as the store's buffer does: a text of
// maxBytes - 1 bytes still fits, a longer one reads as the default.
std::string ReadSettingString(std::string_view name, std::string_view defaultValue,
                              std::size_t maxBytes = kSettingTextMax);
bool WriteSettingString(std::string_view name, std::string_view text);
