#pragma once

#include <optional>
#include <string_view>

#include "core/Settings.h"

// The settings key (HKEY_LOCAL_MACHINE, kSettingsKey) in the registry store. The
// store is opened afresh on every call, so several programs share it and a value
// written by one is read by the next call of another.
class RegistrySettingsBackend : public SettingsBackend {
public:
    // Nothing when the key or the value is missing or the store cannot be read.
    std::optional<StoredSetting> Read(std::string_view name) override;
    // Creates the key path when missing; false leaves the old value.
    bool Write(std::string_view name, const StoredSetting& value) override;
};

// Makes the settings functions of core/Settings.h use the registry store; each
// program calls this once at start-up.
void InstallRegistrySettings();
