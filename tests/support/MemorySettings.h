#pragma once

#include "core/Settings.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace testsupport {

// A settings store held in memory; tests read and change its values directly.
class MemorySettings : public SettingsBackend {
public:
    std::optional<StoredSetting> Read(std::string_view name) override
    {
        const auto found = values.find(std::string(name));
        if (found == values.end())
            return std::nullopt;
        return found->second;
    }
    bool Write(std::string_view name, const StoredSetting& value) override
    {
        values[std::string(name)] = value;
        return true;
    }

    std::map<std::string, StoredSetting> values;
};

}  // namespace testsupport
