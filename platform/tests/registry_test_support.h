#pragma once
// Shared by the registry tests and their writer process.

#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"
#include "lumitra/testsupport/temporary_root.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumitra::platform::testing {

// The bytes the writer process stores under a value name, so that a reader
// can tell a complete value from a torn one: 500 to 4,500 bytes, depending on
// the name.
inline std::vector<uint8_t> writerData(std::string_view name) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    std::vector<uint8_t> data(500 + hash % 4000);
    for (size_t i = 0; i < data.size(); ++i) {
        hash = hash * 1103515245u + 12345u;
        data[i] = static_cast<uint8_t>(hash >> 16);
    }
    return data;
}

// Where the writer process keeps the value of that name and index: a new
// subkey every 50 values, so that keys are created while others write.
inline std::string writerKeyPath(std::string_view prefix, unsigned index) {
    return "Software\\Writers\\" + std::string(prefix) + std::to_string(index / 50);
}

inline std::string writerValueName(std::string_view prefix, unsigned index) {
    return std::string(prefix) + std::to_string(index);
}

// A fresh environment in a temporary directory, whose registry this process
// uses until the next one is made; removed at the end.
class TemporaryRegistry {
public:
    TemporaryRegistry() : root_(temporaryRoot_.path()) {
        if (root_.empty())
            std::abort();
        use();
    }
    TemporaryRegistry(const TemporaryRegistry&) = delete;
    TemporaryRegistry& operator=(const TemporaryRegistry&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path file() const { return Environment(root_).registryFile(); }
    void use() const { useRegistryOf(Environment(root_)); }

    // Closes this process's connection and opens the store again, so that what
    // follows reads the file, not what this process remembers.
    void reopen() const {
        useRegistryOf(Environment(root_ / "elsewhere"));
        use();
    }

private:
    testsupport::TemporaryRoot temporaryRoot_;
    std::filesystem::path root_;
};

} // namespace lumitra::platform::testing
