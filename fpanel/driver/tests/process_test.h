#pragma once
// Process tests: each test in a fresh temporary environment that its children
// inherit (LUMITRA_ROOT), the built programs run as children in it, and
// waitUntil in place of sleeping, all from testsupport. Children are killed
// and reaped when their objects go, so a failed test leaves nothing running.

#include "lumitra/testsupport/child_process.h"
#include "lumitra/testsupport/files.h"
#include "lumitra/testsupport/temporary_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lumitra::testing {

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::fileLines;
using testsupport::fileText;
using testsupport::RunResult;
using testsupport::TemporaryRoot;
using testsupport::waitUntil;

class ProcessTest : public ::testing::Test {
protected:
    TemporaryRoot root; // LUMITRA_ROOT while the test runs
    std::filesystem::path outputs;

    void SetUp() override {
        ASSERT_FALSE(root.path().empty());
        // Children with windows (the dial-up stand-in) run without a display.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        outputs = root.path() / "test-output";
        std::filesystem::create_directories(outputs);
    }

    std::unique_ptr<ChildProcess> start(const std::string& program, const std::vector<std::string>& arguments = {}) {
        auto child = std::make_unique<ChildProcess>(program, arguments);
        EXPECT_TRUE(child->started()) << program;
        return child;
    }
    RunResult run(const std::string& program, const std::vector<std::string>& arguments = {}) {
        return testsupport::runToEnd(program, arguments);
    }
};

} // namespace lumitra::testing
