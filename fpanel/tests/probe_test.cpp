// The panel's serial checks against the terminal simulator on a real
// pseudo-terminal: the start-up check, `PanelProbe` with its trace file,
// `SetProtocol`, the model lookup and the link agent's console; and the
// tool commands.

#include "lumitra/devicelink/port_channel.h"
#include "lumitra/devicelink/trace.h"
#include "lumitra/facts/link_agent.h"
#include "lumitra/facts/registry.h"
#include "lumitra/fpanel/panel_probe.h"
#include "lumitra/fpanel/tool_launcher.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"
#include "lumitra/platform/serial.h"
#include "lumitra/platform/windows.h"
#include "lumitra/testsupport/files.h"
#include "process_root.h"
#include "termsim_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace lumitra::fpanel {
namespace {

using namespace std::chrono_literals;
using testing::installTerminal;
using testing::processRoot;
using testsupport::fileText;

// A window nobody handles, standing for another program's window.
class SilentWindow : public platform::WindowHandler {
public:
    // Commands are accepted and dropped, setControl is refused, and there is no control text and
    // no control list, so the window does nothing but carry the title it is published under.
    platform::WindowError command(int) override { return platform::WindowError::None; }
    std::optional<std::string> controlText(const platform::ControlAddress&) override { return std::nullopt; }
    platform::WindowError setControl(const platform::ControlAddress&, std::string_view) override {
        return platform::WindowError::Refused;
    }
    std::vector<platform::ControlInfo> controls() override { return {}; }
    void activate() override {}
    void close() override {}
};

// CleanRegistryTest's SetUp runs first and empties the registry; this fixture then also drops any
// trace, so each test reads only the lines its own calls write.
class FpanelProbe : public testing::CleanRegistryTest {
protected:
    void SetUp() override {
        CleanRegistryTest::SetUp();
        // The trace is closed before it is removed, so a trace left open by an earlier test in the
        // same process cannot carry lines into this one.
        devicelink::closeTraceFile();
        std::filesystem::remove(tracePath());
    }
    void TearDown() override { devicelink::closeTraceFile(); }

    // The simulator as COM2 of the process's environment, a QBX320D
    // installed on it.
    void startTerminal(std::vector<std::string> arguments = {}) {
        // Appended after the caller's arguments, so every start puts the simulator on COM2,
        // whatever faults or options come first.
        arguments.insert(arguments.end(), {"--com", "COM2"});
        termsim::Launch launch;
        launch.arguments = arguments;
        // The simulator gets the same root as this process, so both see one registry and one
        // drive_c.
        launch.environment = {{"LUMITRA_ROOT", processRoot().string()}};
        std::string error;
        terminal = termsim::Simulator::start(launch, &error);
        // A failed ASSERT here only leaves this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(terminal) << error;
        installTerminal("320", "COM2");
    }

    // The trace lives under the process root's drive_c, so the fixture's SetUp can remove it
    // between tests.
    static std::filesystem::path tracePath() { return processRoot() / "drive_c" / "ttt.ttt"; }
    static std::string traceText() { return fileText(tracePath()); }

    std::unique_ptr<termsim::Simulator> terminal;
    PanelModel model;
};

// ---- The start-up check --------------------------------------------------------

TEST_F(FpanelProbe, StartupCheckHearsTheTerminal) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    int window = 0;
    const StartupCheck check = runStartupCheck(&window);
    EXPECT_TRUE(check.portOpened);
    EXPECT_TRUE(check.answered);
    // The channel is closed again: the port can be had.
    EXPECT_TRUE(platform::SerialPort::open("COM2"));
    EXPECT_TRUE(terminal->awaitValue("line", "closed"));
}

TEST_F(FpanelProbe, StartupCheckOfASilentTerminalHearsNothing) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    // With the simulator silenced the port still opens, so the two flags fail apart: portOpened
    // stays true while answered is false.
    ASSERT_TRUE(terminal->fault("silence on"));
    int window = 0;
    const StartupCheck check = runStartupCheck(&window);
    EXPECT_TRUE(check.portOpened);
    EXPECT_FALSE(check.answered);
}

TEST_F(FpanelProbe, StartupCheckCannotOpenAPortHeldElsewhereOrUnknown) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    int window = 0;
    {
        auto holder = platform::SerialPort::open("COM2");
        ASSERT_TRUE(holder);
        EXPECT_FALSE(runStartupCheck(&window).portOpened);
    }
    platform::deleteRegistryKey(platform::Hive::CurrentUser, facts::kSettingsKey);
    EXPECT_FALSE(runStartupCheck(&window).portOpened);
}

// ---- PanelProbe ----------------------------------------------------------------

TEST_F(FpanelProbe, ProbeOfAnAnsweringTerminalTracesItsSteps) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    // On success the trace runs from the port names to "End Debug", the terminal is left at
    // protocol 0, and the model is filled in from the code "320".
    EXPECT_TRUE(PanelProbe(model));
    EXPECT_EQ(traceText(), "PortName=COM2\nAttachedTo=COM2\nsetupcom success\nEnd Debug\n");
    EXPECT_EQ(terminal->get("protocol"), "0");
    EXPECT_EQ(model.modelNumber, 8);
    EXPECT_EQ(model.driverDeviceName, "\\\\.\\XQBXMODM");
}

TEST_F(FpanelProbe, ProbeNeedsOkWithinTheSixBytesItReads) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    // Noise in front of "\r\nOK\r\n": with two bytes "OK" is still among
    // the first six, with three it is not.
    const std::pair<const char*, bool> cases[] = {{"garbage 2", true}, {"garbage 3", false}, {"overlong 8", true}};
    for (auto [fault, answered] : cases) {
        // "clear" drops the previous case's fault, so the faults do not stack from one iteration
        // to the next.
        ASSERT_TRUE(terminal->fault("clear"));
        ASSERT_TRUE(terminal->fault(fault));
        EXPECT_EQ(PanelProbe(model), answered) << fault;
        // The trace is not removed between iterations, yet the third case expects no "read Fail"
        // after the second case wrote one, so each probe must start the trace anew.
        EXPECT_EQ(traceText().find("read Fail") != std::string::npos, !answered) << fault << ": " << traceText();
    }
}

TEST_F(FpanelProbe, ASilentTerminalFailsTheProbeInsteadOfBlockingIt) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    ASSERT_TRUE(terminal->fault("silence on"));
    EXPECT_FALSE(PanelProbe(model));
    // The probe returns false with the trace ending at "read Fail" and no "End Debug", rather than
    // waiting forever for a reply.
    EXPECT_EQ(traceText(), "PortName=COM2\nAttachedTo=COM2\nsetupcom success\nread Fail\n");
    // The port was released.
    EXPECT_TRUE(platform::SerialPort::open("COM2"));
}

TEST_F(FpanelProbe, ProbeOfAPortHeldElsewhereFailsAtSetup) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    // The holder keeps COM2 open for the whole test, so the probe gets as far as tracing the port
    // names and then fails at "SetupCom fail".
    auto holder = platform::SerialPort::open("COM2");
    ASSERT_TRUE(holder);
    EXPECT_FALSE(PanelProbe(model));
    EXPECT_EQ(traceText(), "PortName=COM2\nAttachedTo=COM2\nSetupCom fail\n");
}

TEST_F(FpanelProbe, ProbeWithoutAKnownTerminalFailsAtTheLookup) {
    // No terminal is installed and the fixture has emptied the registry, so the lookup fails
    // before any port step is traced, and the model keeps its zero and empty defaults.
    EXPECT_FALSE(PanelProbe(model));
    EXPECT_EQ(traceText(), "ret111:GetComId\n");
    EXPECT_EQ(model.modelNumber, 0);
    EXPECT_TRUE(model.driverDeviceName.empty());
    // A code that is set but matches no model gives the same single trace line as having no code
    // at all.
    testing::setPanelValue(facts::kConnectedTaValue, "999");
    EXPECT_FALSE(PanelProbe(model));
    EXPECT_EQ(traceText(), "ret111:GetComId\n");
}

TEST_F(FpanelProbe, WhileTheLinkAgentRunsTheProbePassesWithoutThePort) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    ASSERT_TRUE(terminal->fault("silence on"));
    // Publishing a window under the QBX320D agent's title is enough for the probe to pass
    // untraced; the simulator, though silenced, receives zero bytes, so the port is never touched.
    platform::PublishedWindow agent(std::string(facts::kAgentTitleQbx320d), std::make_shared<SilentWindow>());
    EXPECT_TRUE(LinkAgentRunning(8));
    EXPECT_TRUE(PanelProbe(model));
    EXPECT_EQ(traceText(), "");
    EXPECT_EQ(terminal->get("received"), "0");
}

TEST_F(FpanelProbe, TheAgentsTitleFollowsTheModel) {
    // Model 9 and model 8 each have a title of their own; every other number, including 0, falls
    // back to the same title.
    const std::pair<int, std::string_view> titles[] = {
        {9, "qbxbacp"}, {8, "xqbxbacp"}, {7, "sqbxbacp"}, {5, "sqbxbacp"}, {6, "sqbxbacp"}, {0, "sqbxbacp"}};
    for (auto [number, title] : titles)
        EXPECT_EQ(linkAgentTitleFor(number), title) << number;
    // A window under the fallback title counts as the agent for model 7 but not for model 9, whose
    // title differs.
    platform::PublishedWindow agent(std::string(facts::kAgentTitleOther), std::make_shared<SilentWindow>());
    EXPECT_TRUE(LinkAgentRunning(7));
    EXPECT_FALSE(LinkAgentRunning(9));
}

// ---- SetProtocol ---------------------------------------------------------------

TEST_F(FpanelProbe, SetProtocolSendsAtbAndIsNotTracedOnSuccess) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    // The trace is opened by hand so that any trace lines SetProtocol wrote would show; on success
    // none of them is "End Debug".
    devicelink::createTraceFile(kTraceFilePath);
    EXPECT_TRUE(SetProtocol(5, model));
    EXPECT_EQ(terminal->get("protocol"), "5");
    EXPECT_TRUE(SetProtocol(0, model));
    EXPECT_EQ(terminal->get("protocol"), "0");
    EXPECT_EQ(traceText().find("End Debug"), std::string::npos);
    // Only 5 and 0 are shown to succeed; 3 is refused.
    EXPECT_FALSE(SetProtocol(3, model));
}

TEST_F(FpanelProbe, SetProtocolUsesTheSecondDeviceInstance) {
    ASSERT_NO_FATAL_FAILURE(startTerminal());
    // Pointing the instance key ending 0001 at COM3 makes SetProtocol fail and leaves the terminal
    // at protocol 0. The probe, which still reaches COM2, evidently goes by the other instance.
    auto instance1 = platform::RegistryKey::open(platform::Hive::LocalMachine, "Enum\\KORVANIS\\SQBX320D\\0001");
    ASSERT_TRUE(instance1);
    ASSERT_TRUE(instance1->set("PORTNAME", platform::RegistryValue::string("COM3")));
    EXPECT_FALSE(SetProtocol(5, model));
    EXPECT_EQ(terminal->get("protocol"), "0");
    EXPECT_TRUE(PanelProbe(model));
}

// ---- The model lookup ----------------------------------------------------------

TEST_F(FpanelProbe, ModelLookupGivesTheModelNumberAndDriverDevice) {
    struct Row {
        const char* code;
        int number;
        const char* device;
    };
    const Row rows[] = {{"330", 9, "\\\\.\\SQBXMODM"},
                        {"320", 8, "\\\\.\\XQBXMODM"},
                        {"310", 7, "\\\\.\\QBXMODEM"},
                        {"190", 5, "\\\\.\\IQBXMODM"},
                        {"150", 6, "\\\\.\\DQBXMODM"}};
    for (const Row& row : rows) {
        testing::setPanelValue(facts::kConnectedTaValue, row.code);
        PanelModel looked;
        lookUpModel(looked);
        EXPECT_EQ(looked.modelNumber, row.number) << row.code;
        EXPECT_EQ(looked.driverDeviceName, row.device) << row.code;
    }
    // An unknown code leaves the model as it was.
    PanelModel known{.modelNumber = 9, .hardwareKey = "k", .driverDeviceName = "\\\\.\\SQBXMODM"};
    for (const char* unknown : {"3300", "999", ""}) {
        testing::setPanelValue(facts::kConnectedTaValue, unknown);
        lookUpModel(known);
        EXPECT_EQ(known.modelNumber, 9) << unknown;
        EXPECT_EQ(known.driverDeviceName, "\\\\.\\SQBXMODM") << unknown;
    }
}

// ---- Tools ---------------------------------------------------------------------

TEST(FpanelToolCommands, ConfigurationFromThePanelsDirectoryTheOthersFromSqbxisdn) {
    // The cut is at the last backslash; a path with no backslash comes back unchanged.
    EXPECT_EQ(directoryOf("C:\\SQBXISDN\\FPANEL.EXE"), "C:\\SQBXISDN");
    EXPECT_EQ(directoryOf("Z:\\work\\bin\\fpanel"), "Z:\\work\\bin");
    EXPECT_EQ(directoryOf("fpanel"), "fpanel");

    // Only 1039 depends on the panel's directory; 1040, 1042 and 1043 are fixed paths under
    // c:\sqbxisdn, while 1041 and 1044 map to no program.
    const std::pair<int, std::optional<std::string>> table[] = {
        {1039, "D:\\PANEL\\Sqbxdset.EXE"},   {1040, "c:\\sqbxisdn\\wload30d.EXE"},
        {1041, std::nullopt},                {1042, "c:\\sqbxisdn\\drvpurge.EXE"},
        {1043, "c:\\sqbxisdn\\qbxcheck.EXE"}, {1044, std::nullopt},
    };
    for (const auto& [button, command] : table)
        EXPECT_EQ(toolCommandFor(button, "D:\\PANEL"), command) << button;
    EXPECT_EQ(configurationCommandFor("D:\\PANEL"), "D:\\PANEL\\sqbxdset.EXE");
}

TEST(FpanelToolCommands, TheUnusedButtonAndAMissingToolStartNothing) {
    // This plain TEST has no registry fixture; removing the tools directory makes 1042's program
    // missing, and launchTool reports false instead of starting anything.
    EXPECT_FALSE(launchTool(1041));
    std::filesystem::remove_all(processRoot() / "drive_c" / "SQBXISDN");
    EXPECT_FALSE(launchTool(1042));
}

} // namespace
} // namespace lumitra::fpanel
