#pragma once
// The whole store as text lines, for tests that compare two stores.

#include "lumitra/platform/registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace lumitra::platform::testing {

// Every key and value of the store as lines, read through the key API, in
// enumeration order: what two stores must share to be the same.
inline std::vector<std::string> dumpStore() {
    std::vector<std::string> lines;
    auto dumpKey = [&](auto& self, const RegistryKey& key, const std::string& label) -> void {
        lines.push_back("[" + label + "]");
        for (const auto& [name, value] : key.values()) {
            std::string line = "\"" + name + "\" type " + std::to_string(static_cast<uint32_t>(value.type)) + ":";
            for (uint8_t byte : value.data) {
                char hex[4];
                std::snprintf(hex, sizeof hex, " %02x", byte);
                line += hex;
            }
            lines.push_back(line);
        }
        for (const std::string& name : key.subkeyNames()) {
            auto subkey = key.openSubkey(name);
            ASSERT_TRUE(subkey) << name;
            self(self, *subkey, label + "\\" + name);
        }
    };
    for (Hive hive : {Hive::LocalMachine, Hive::CurrentUser}) {
        auto root = RegistryKey::open(hive, "");
        if (!root) {
            ADD_FAILURE() << "hive cannot be opened";
            return lines;
        }
        dumpKey(dumpKey, *root, std::string(hiveName(hive)));
    }
    return lines;
}

} // namespace lumitra::platform::testing
