/*
 * Forwards typed reads and writes of named settings to one installed backend held in a file-scope
 * pointer. A missing backend, a missing value or a value of the wrong kind makes a read return the
 * caller's default and a write return false. The pointer is not owned, so the backend has to
 * outlive every call made while it is installed.
 */
#include "core/Settings.h"

namespace {
SettingsBackend* g_backend = nullptr;
}

void SetSettingsBackend(SettingsBackend* backend)
{
    g_backend = backend;
}

SettingsBackend* GetSettingsBackend()
{
    return g_backend;
}

std::uint32_t ReadSettingDword(std::string_view name, std::uint32_t defaultValue)
{
    if (!g_backend)
        return defaultValue;
    const auto stored = g_backend->Read(name);
    // Both text kinds count as a miss for a number read.
    if (!stored || stored->type != StoredSetting::Type::Dword)
        return defaultValue;
    return stored->dword;
}

bool WriteSettingDword(std::string_view name, std::uint32_t value)
{
    if (!g_backend)
        return false;
    StoredSetting setting;
    setting.type = StoredSetting::Type::Dword;
    setting.dword = value;
    return g_backend->Write(name, setting);
}

std::string ReadSettingString(std::string_view name, std::string_view defaultValue, std::size_t maxBytes)
{
    if (!g_backend)
        return std::string(defaultValue);
    const auto stored = g_backend->Read(name);
    // String and ExpandString are both accepted here; only a Dword falls back to the default.
    if (!stored || stored->type == StoredSetting::Type::Dword)
        return std::string(defaultValue);
    // The stored text ends at its first zero byte; with its terminator it must fit the buffer.
    const std::string_view text(stored->text.data(), stored->text.find('\0') == std::string::npos
                                                         ? stored->text.size()
                                                         : stored->text.find('\0'));
    // With maxBytes 4028 a text of 4027 bytes fits (4027 + 1 = 4028), but one of 4028 bytes
    // returns the default.
    if (text.size() + 1 > maxBytes)
        return std::string(defaultValue);
    return std::string(text);
}

bool WriteSettingString(std::string_view name, std::string_view text)
{
    if (!g_backend)
        return false;
    StoredSetting setting;
    setting.type = StoredSetting::Type::String;
    // Always written as String, even if the value was stored as ExpandString before.
    setting.text = std::string(text);
    return g_backend->Write(name, setting);
}
