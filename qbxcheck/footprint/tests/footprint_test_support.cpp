/*
 * Test helpers that build registry keys under the LocalMachine hive and files at Windows paths
 * resolved through the current platform environment, and read files back.
 */
#include "footprint_test_support.h"

#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace lumitra::footprint::testing {

namespace fs = std::filesystem;
using platform::Hive;
using platform::RegistryKey;
using platform::RegistryValue;

// ASSERT_TRUE returns only from this helper, so a key that cannot be made skips its values while
// the calling test goes on.
void makeKey(std::string_view path, std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    auto key = RegistryKey::create(Hive::LocalMachine, path);
    ASSERT_TRUE(key) << path;
    for (const auto& [name, text] : values)
        ASSERT_TRUE(key->set(name, RegistryValue::string(text))) << path << " " << name;
}

bool keyExists(std::string_view path) {
    return RegistryKey::open(Hive::LocalMachine, path).has_value();
}

fs::path hostPath(std::string_view windowsPath) {
    return platform::Environment::current().resolve(windowsPath).value();
}

fs::path writeFile(std::string_view windowsPath, std::string_view content) {
    const fs::path path = hostPath(windowsPath);
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the content is written before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace lumitra::footprint::testing
