// Finding the terminal in the registry and testing its port, each test in a
// fresh environment with a real pseudo-terminal behind the COM port.

#include <gtest/gtest.h>

#include "lumitra/devicelink/devicelink.h"
#include "lumitra/platform/registry.h"
#include "lumitra/platform/serial.h"
#include "test_support.h"

namespace lumitra::devicelink {
namespace {

using namespace test;
using platform::Hive;
using platform::RegistryKey;

// Each test gets a fresh TestEnvironment, so registry values and trace files do not carry over
// between tests.
class DeviceLinkPortLookup : public testing::Test {
protected:
    TestEnvironment environment;
};

TEST_F(DeviceLinkPortLookup, ModelLookupFindsEveryModelAndItsKey) {
    // Each table entry's code, set as Connected TA, must map back to its own model and hardware
    // key.
    for (const TerminalModelInfo& info : kTerminalModels) {
        SCOPED_TRACE(std::string(info.name));
        setConnectedTa(info.code);
        std::string hardwareKey = "untouched";
        EXPECT_EQ(ModelLookup(hardwareKey), info.model);
        EXPECT_EQ(hardwareKey, info.hardwareKey);
    }
}

TEST_F(DeviceLinkPortLookup, ModelLookupLeavesTheKeyAloneWhenNothingMatches) {
    // Three digits of no model; a fourth character that does not fit the
    // 4-byte read; an empty value.
    for (std::string_view code : {"400", "3300", "320 ", ""}) {
        SCOPED_TRACE(testing::PrintToString(std::string(code)));
        setConnectedTa(code);
        std::string hardwareKey = "untouched";
        EXPECT_EQ(ModelLookup(hardwareKey), TerminalModel::Unknown);
        // The output key is written only when a model matches.
        EXPECT_EQ(hardwareKey, "untouched");
    }
}

TEST_F(DeviceLinkPortLookup, ModelLookupCreatesAMissingSettingsKey) {
    // Even with no settings key at all, the lookup yields Unknown and leaves the key created in
    // the current user's hive.
    std::string hardwareKey;
    EXPECT_EQ(ModelLookup(hardwareKey), TerminalModel::Unknown);
    EXPECT_TRUE(RegistryKey::open(Hive::CurrentUser, kSettingsKey).has_value());
}

TEST_F(DeviceLinkPortLookup, GetComIdReadsEachValueIntoItsOwnBuffer) {
    setInstanceValue(TerminalModel::QBX320D, 0, "PORTNAME", "COM1");
    setInstanceValue(TerminalModel::QBX320D, 0, "AttachedTo", "COM1-attached-1");  // 15 bytes: fits
    std::string key = instanceKey(findModelInfo(TerminalModel::QBX320D)->hardwareKey, 0);

    // The second argument asks for AttachedTo as well; when it is false, AttachedTo stays empty
    // and its length does not matter, as the 16-byte case below shows.
    auto id = GetComId(key, true);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->portName, "COM1");
    EXPECT_EQ(id->attachedTo, "COM1-attached-1");

    auto withoutAttachedTo = GetComId(key, false);
    ASSERT_TRUE(withoutAttachedTo);
    EXPECT_EQ(withoutAttachedTo->attachedTo, "");

    setInstanceValue(TerminalModel::QBX320D, 0, "AttachedTo", "COM1-attached-16");  // 16 bytes: does not
    // A 16-byte AttachedTo fails the whole lookup when that value is asked for.
    EXPECT_FALSE(GetComId(key, true));
    EXPECT_TRUE(GetComId(key, false));
}

TEST_F(DeviceLinkPortLookup, GetComIdTracesWhatItReadsAndWhatIsMissing) {
    environment.openTraceFile();
    setInstanceValue(TerminalModel::QBX310D, 0, "PORTNAME", "COM3");
    std::string key = instanceKey(findModelInfo(TerminalModel::QBX310D)->hardwareKey, 0);

    // Instance 0 has PORTNAME but no AttachedTo, so this call traces PortName and then RegQuery
    // fail.
    EXPECT_FALSE(GetComId(key, true));
    // A key that does not exist traces RegOpen fail.
    EXPECT_FALSE(GetComId("Enum\\NOBODY\\0000", true));
    // Tracing::Off suppresses the trace lines, so this third call adds nothing to the expected
    // text.
    EXPECT_FALSE(GetComId(key, true, Tracing::Off));
    EXPECT_EQ(environment.traceText(), "PortName=COM3\nRegQuery fail\nRegOpen fail\n");
}

TEST_F(DeviceLinkPortLookup, LocateTerminalPortReadsTheInstanceOfTheConnectedModel) {
    installTerminal(TerminalModel::QBX330DX, "COM3");
    setInstanceValue(TerminalModel::QBX330DX, 1, "PORTNAME", "COM1");
    // No test open: nothing needs to be behind the port.
    auto first = LocateTerminalPort(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->model, TerminalModel::QBX330DX);
    EXPECT_EQ(first->hardwareKey, "Enum\\KORVANIS\\SQBX3X0D\\000");
    EXPECT_EQ(first->portName, "COM3");
    EXPECT_EQ(first->attachedTo, "COM3");
    // The index is zero-based from AttachedTo: COM3 gives 2.
    EXPECT_EQ(first->portIndex, 2);
    // deviceName builds the device path from the port name.
    EXPECT_EQ(first->deviceName(), "\\\\.\\COM3");

    // Instance 1 has no "AttachedTo", so no index either.
    auto second = LocateTerminalPort(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->portName, "COM1");
    EXPECT_EQ(second->attachedTo, "");
    EXPECT_EQ(second->portIndex, -1);

    // An "AttachedTo" beyond COM4 leaves the index unknown.
    setInstanceValue(TerminalModel::QBX330DX, 0, "AttachedTo", "COM7");
    EXPECT_EQ(LocateTerminalPort(0)->portIndex, -1);

    setConnectedTa("999");
    // An unknown Connected TA gives no port at all.
    EXPECT_FALSE(LocateTerminalPort(0));
}

TEST_F(DeviceLinkPortLookup, SetAttachedToWritesTheChosenPort) {
    setInstanceValue(TerminalModel::QBX330DX, 0, "PORTNAME", "COM2");
    std::string key = instanceKey(findModelInfo(TerminalModel::QBX330DX)->hardwareKey, 0);
    environment.openTraceFile();

    // Index 3 is written as COM4: the stored name is the index plus one.
    ASSERT_TRUE(SetAttachedTo(key, 3));
    auto stored = RegistryKey::open(Hive::LocalMachine, key)->query("AttachedTo");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, platform::ValueType::String);
    // The stored length includes the terminating zero.
    EXPECT_EQ(stored->data, (std::vector<uint8_t>{'C', 'O', 'M', '4', 0}));

    // No port known yet, or no such port: nothing is written.
    EXPECT_FALSE(SetAttachedTo(key, -1));
    // Index 4 is rejected just like -1, and the earlier COM4 value stays in place.
    EXPECT_FALSE(SetAttachedTo(key, 4));
    EXPECT_EQ(instanceValue(TerminalModel::QBX330DX, 0, "AttachedTo"), "COM4");
    // The key is opened, never created.
    EXPECT_FALSE(SetAttachedTo("Enum\\NOBODY\\0000", 0));
    EXPECT_FALSE(RegistryKey::open(Hive::LocalMachine, "Enum\\NOBODY\\0000"));
    // PORTNAME of the real instance is left alone by the failed writes.
    EXPECT_EQ(instanceValue(TerminalModel::QBX330DX, 0, "PORTNAME"), "COM2");

    // Only the successful write and the failed open are traced; the rejected indexes leave no
    // line.
    EXPECT_EQ(environment.traceText(), "Set AttachedTo=COM4\nRegOpen fail\n");
}

// CheckCom with the terminal simulator on the line.
class DeviceLinkCheckCom : public DeviceLinkPortLookup {
protected:
    void SetUp() override {
        std::string error;
        // Every CheckCom test runs against the terminal simulator, and setup fails the test if the
        // simulator cannot start.
        simulator = startSimulator({}, &error);
        ASSERT_TRUE(simulator) << error;
    }

    std::unique_ptr<termsim::Simulator> simulator;
};

TEST_F(DeviceLinkCheckCom, ReturnsThePortNameIndexAndHardwareKey) {
    // Instance 1's "PORTNAME" must be there, whatever it says.
    installTerminal(TerminalModel::QBX320D, "COM2");
    setInstanceValue(TerminalModel::QBX320D, 1, "PORTNAME", "COM9");
    environment.openTraceFile();

    // CheckCom reads PORTNAME and AttachedTo from instance 0, then PORTNAME from instance 1, and
    // traces them in that order before its timing line.
    auto port = CheckCom();
    ASSERT_TRUE(port);
    EXPECT_EQ(port->model, TerminalModel::QBX320D);
    EXPECT_EQ(port->portName, "COM2");
    EXPECT_EQ(port->attachedTo, "COM2");
    EXPECT_EQ(port->portIndex, 1);
    EXPECT_EQ(port->hardwareKey, "Enum\\KORVANIS\\SQBX320D\\000");
    std::string traces = environment.traceText();
    EXPECT_TRUE(traces.starts_with("PortName=COM2\nAttachedTo=COM2\nPortName=COM9\ncheckCom delay="))
        << traces;
    // The test open has released the port again.
    EXPECT_NE(platform::SerialPort::open("COM2"), nullptr);
}

TEST_F(DeviceLinkCheckCom, OpensPortNameButTestsAndIndexesAttachedTo) {
    installTerminal(TerminalModel::QBX150D, "COM1");
    setInstanceValue(TerminalModel::QBX150D, 0, "AttachedTo", "COM4");
    mapPort("COM4", simulator->device());  // COM1 is not mapped at all

    // PORTNAME is what gets reported, but the test open goes to AttachedTo's port, the only mapped
    // one here; COM4 gives index 3.
    auto port = CheckCom();
    ASSERT_TRUE(port);
    EXPECT_EQ(port->portName, "COM1");
    EXPECT_EQ(port->attachedTo, "COM4");
    EXPECT_EQ(port->portIndex, 3);
}

// One way of breaking the registry set-up, together with the exact trace CheckCom must leave.
struct CheckComFailure {
    const char* name;
    std::function<void()> breakIt;
    const char* trace;
};

TEST_F(DeviceLinkCheckCom, FailsWhenAnythingIsMissing) {
    // The trace shows which stage failed: ret111 for the model or instance 0, ret222 for instance
    // 1, and ret333 when the attached port cannot be tested.
    const std::vector<CheckComFailure> failures{
        {"no Connected TA", [] { platform::RegistryKey::create(Hive::CurrentUser, kSettingsKey)->deleteValue(kConnectedTaValue); },
         "ret111:GetComId\n"},
        {"four-character Connected TA", [] { setConnectedTa("3200"); }, "ret111:GetComId\n"},
        {"unknown model", [] { setConnectedTa("999"); }, "ret111:GetComId\n"},
        {"no instance 0", [] { platform::deleteRegistryKey(Hive::LocalMachine, "Enum\\KORVANIS\\SQBX320D\\0000"); },
         "RegOpen fail\nret111:GetComId\n"},
        {"no AttachedTo",
         [] { RegistryKey::open(Hive::LocalMachine, "Enum\\KORVANIS\\SQBX320D\\0000")->deleteValue("AttachedTo"); },
         "PortName=COM2\nRegQuery fail\nret111:GetComId\n"},
        {"no instance 1", [] { platform::deleteRegistryKey(Hive::LocalMachine, "Enum\\KORVANIS\\SQBX320D\\0001"); },
         "PortName=COM2\nAttachedTo=COM2\nRegOpen fail\nret222GetCommID\n"},
        {"instance 1 without PORTNAME",
         [] { RegistryKey::open(Hive::LocalMachine, "Enum\\KORVANIS\\SQBX320D\\0001")->deleteValue("PORTNAME"); },
         "PortName=COM2\nAttachedTo=COM2\nRegQuery fail\nret222GetCommID\n"},
        {"AttachedTo names an unmapped port", [] { setInstanceValue(TerminalModel::QBX320D, 0, "AttachedTo", "COM3"); },
         "PortName=COM2\nAttachedTo=COM3\nPortName=COM2\nret333\n"},
        {"AttachedTo is no port", [] { setInstanceValue(TerminalModel::QBX320D, 0, "AttachedTo", "LPT1"); },
         "PortName=COM2\nAttachedTo=LPT1\nPortName=COM2\nret333\n"},
    };
    for (const CheckComFailure& failure : failures) {
        SCOPED_TRACE(failure.name);
        // Each case first restores a working set-up and checks that CheckCom passes, so the
        // failure comes only from breakIt.
        installTerminal(TerminalModel::QBX320D, "COM2");
        ASSERT_TRUE(CheckCom());
        failure.breakIt();
        // The trace file is opened after breakIt, so only CheckCom's own lines are compared, and
        // it is closed before the next case opens it again.
        environment.openTraceFile();
        EXPECT_FALSE(CheckCom());
        EXPECT_EQ(environment.traceText(), failure.trace);
        closeTraceFile();
    }
}

TEST_F(DeviceLinkCheckCom, FailsWhileAnotherProgramHoldsThePort) {
    installTerminal(TerminalModel::QBX310D, "COM2");
    environment.openTraceFile();
    {
        PortHolder otherProgram("COM2");
        ASSERT_TRUE(otherProgram.holds());
        // While another program holds COM2, the test open fails with ret333; once it lets go,
        // CheckCom succeeds with index 1.
        EXPECT_FALSE(CheckCom());
        EXPECT_TRUE(environment.traceText().ends_with("ret333\n"));
    }
    auto port = CheckCom();
    ASSERT_TRUE(port);
    EXPECT_EQ(port->portIndex, 1);
}

} // namespace
} // namespace lumitra::devicelink
