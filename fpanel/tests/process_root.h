#pragma once
// The environment of an in-process test binary: a fresh temporary root for
// the whole process (LUMITRA_ROOT, set before anything uses it), removed at
// the end, and a fixture that clears the registry values the panel reads, so
// each test starts from the same registry also when several run in one
// process.

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

namespace lumitra::fpanel::testing {

// The root of this test process's environment.
const std::filesystem::path& processRoot();

// Clears HKEY_CURRENT_USER\Software\Lumitra ISDN and the terminals' hardware
// keys before each test.
class CleanRegistryTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// "Connected TA" and both device instances of the model's hardware key, as
// the terminal's installation leaves them: "PORTNAME" = port in both,
// "AttachedTo" = port in instance 0.
void installTerminal(std::string_view modelCode, std::string_view port);
void setPanelValue(std::string_view name, std::string_view text);

} // namespace lumitra::fpanel::testing
