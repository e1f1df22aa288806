/*
 * Adapts the registry store to the settings backend. Each Read and Write opens a RegistryStore at
 * its default path and converts between the store's value types and StoredSetting's, mapping each
 * of the three kinds to its namesake.
 */
#include "platform/RegistrySettings.h"

#include "platform/RegistryStore.h"

namespace {

StoredSetting::Type ToSettingType(RegistryType type)
{
    switch (type) {
    case RegistryType::Dword:
        return StoredSetting::Type::Dword;
    case RegistryType::ExpandString:
        return StoredSetting::Type::ExpandString;
    case RegistryType::String:
        break;
    }
    // A value outside the listed cases is treated as a String.
    return StoredSetting::Type::String;
}

RegistryType ToRegistryType(StoredSetting::Type type)
{
    switch (type) {
    case StoredSetting::Type::Dword:
        return RegistryType::Dword;
    case StoredSetting::Type::ExpandString:
        return RegistryType::ExpandString;
    case StoredSetting::Type::String:
        break;
    }
    return RegistryType::String;
}

}  // namespace

std::optional<StoredSetting> RegistrySettingsBackend::Read(std::string_view name)
{
    const auto value = RegistryStore().ReadValue(RegistryHive::LocalMachine, kSettingsKey, name);
    if (!value)
        return std::nullopt;
    StoredSetting setting;
    setting.type = ToSettingType(value->type);
    // Both fields are copied whatever the type; the caller looks at the one the type names.
    setting.dword = value->dword;
    setting.text = value->text;
    return setting;
}

bool RegistrySettingsBackend::Write(std::string_view name, const StoredSetting& setting)
{
    RegistryValue value;
    value.type = ToRegistryType(setting.type);
    // Only the field the type uses is set; the other keeps RegistryValue's default.
    if (value.type == RegistryType::Dword)
        value.dword = setting.dword;
    else
        value.text = setting.text;
    return RegistryStore().WriteValue(RegistryHive::LocalMachine, kSettingsKey, name, value);
}

void InstallRegistrySettings()
{
    // A function-local static, so the pointer handed on stays valid for the rest of the program.
    static RegistrySettingsBackend backend;
    SetSettingsBackend(&backend);
}
