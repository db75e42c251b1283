#pragma once
// The environment of an in-process test binary, testsupport's fresh
// temporary root for the whole process, and a fixture that clears the
// registry values the panel reads, so each test starts from the same registry
// also when several run in one process.

#include "lumitra/testsupport/temporary_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

namespace lumitra::fpanel::testing {

// The root of this test process's environment (testsupport's).
inline const std::filesystem::path& processRoot() { return testsupport::temporaryRoot(); }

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
