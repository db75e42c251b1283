#pragma once
// The link agent's process tests: each in a fresh environment with the driver
// stand-in, stand-in windows that record the commands they are sent, and the
// agent, all as child processes.

#include "process_test.h"

#include "lumitra/facts/registry.h"
#include "lumitra/platform/device.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"

#include <algorithm>

namespace lumitra::testing {

class AgentTest : public ProcessTest {
protected:
    platform::Environment environment() const { return platform::Environment(root.path()); }

    std::filesystem::path driverLog() const { return root.path() / "run" / "vmodemd.log"; }
    std::vector<std::string> logLines() const { return fileLines(driverLog()); }
    bool hasLogLine(const std::string& line) const {
        auto lines = logLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    bool awaitLogLine(const std::string& line) {
        return waitUntil([&] { return hasLogLine(line); });
    }

    // The driver stand-in, serving once its control device answers.
    std::unique_ptr<ChildProcess> startDriver(const std::vector<std::string>& options = {}) {
        std::vector<std::string> arguments{"serve"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        auto driver = start("vmodemd", arguments);
        platform::Environment here = environment();
        EXPECT_TRUE(waitUntil([&] { return platform::Device::open("\\\\.\\VMODEMD", here) != nullptr; }))
            << driver->standardError();
        return driver;
    }

    // The agent, once the driver has its registration.
    std::unique_ptr<ChildProcess> startAgent() {
        auto registrations = [&] {
            auto lines = logLines();
            return std::count(lines.begin(), lines.end(), "0x00220007 register-agent SQBXMODM");
        };
        auto before = registrations();
        auto agent = start("qbxbacp");
        EXPECT_TRUE(waitUntil([&] { return registrations() > before || !agent->running(); }));
        EXPECT_TRUE(agent->running()) << "the agent ended early";
        return agent;
    }

    // A window with the title that records every command it is sent in a
    // file of the test's output folder.
    std::unique_ptr<ChildProcess> startRecordingWindow(std::string_view titleText, const std::string& file) {
        const std::string title(titleText);
        auto window = start("qbxbacp_test_window", {"publish", title, (outputs / file).string()});
        EXPECT_EQ(run("qbxbacp_test_window", {"wait", title}).status, 0) << title;
        return window;
    }
    std::vector<std::string> recorded(const std::string& file) const { return fileLines(outputs / file); }
    std::vector<std::string> awaitRecorded(const std::string& file, size_t count) {
        waitUntil([&] { return recorded(file).size() >= count; });
        return recorded(file);
    }

    // Delivers a driver event to the agent.
    void deliver(uint32_t event) {
        RunResult result = run("vmodemd", {"event", std::to_string(event), "--to", "agent"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out.find(": 1 agent,") != std::string::npos, true) << result.out;
    }

    // "Connected TA" in the environment's registry; nothing removes it.
    void setConnectedTa(const std::optional<std::string>& modelCode) {
        platform::useRegistryOf(environment());
        auto key = platform::RegistryKey::create(platform::Hive::CurrentUser, facts::kSettingsKey);
        ASSERT_TRUE(key);
        if (modelCode)
            ASSERT_TRUE(key->set(facts::kConnectedTaValue, platform::RegistryValue::string(*modelCode)));
        else
            key->deleteValue(facts::kConnectedTaValue);
    }
};

} // namespace lumitra::testing
