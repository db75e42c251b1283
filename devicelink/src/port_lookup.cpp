/*
 * Finds the terminal's serial port from the registry. ModelLookup turns the "Connected TA" code
 * into a model and its hardware key. GetComId reads "PortName", and "AttachedTo" if asked, from
 * one device instance under HKEY_LOCAL_MACHINE. LocateTerminalPort joins the two for one instance.
 * CheckCom adds the start-up checks for a transaction, and SetAttachedTo writes the port back as
 * "COMn".
 */
#include "lumitra/devicelink/port_lookup.h"

#include "lumitra/platform/time.h"
#include "lumitra/devicelink/trace.h"
#include "lumitra/platform/registry.h"
#include "lumitra/platform/serial.h"

namespace lumitra::devicelink {

using platform::Hive;
using platform::RegistryKey;

namespace {

void traceIf(Tracing tracing, const char* text) {
    if (tracing == Tracing::On)
        trace("%s", text);
}

std::optional<std::string> queryPortValue(const RegistryKey& key, std::string_view name, const char* traceLabel,
                                          Tracing tracing) {
    auto value = key.queryString(name, kPortValueBufferSize);
    if (!value) {
        traceIf(tracing, "RegQuery fail\n");
        return std::nullopt;
    }
    if (tracing == Tracing::On)
        trace("%s=%s\n", traceLabel, value->c_str());
    return value;
}

// The test open: the port must be free for us right now. Holding it only
// for the test, the port is released before the transaction opens it.
bool portCanBeOpened(std::string_view name) { return platform::SerialPort::open(name) != nullptr; }

} // namespace

// Gives Unknown when the settings key or the code value cannot be had, or when the code matches no
// table row. `hardwareKey` is written only on a match and otherwise keeps its earlier content.
TerminalModel ModelLookup(std::string& hardwareKey) {
    auto key = RegistryKey::create(Hive::CurrentUser, kSettingsKey);
    if (!key)
        return TerminalModel::Unknown;
    auto code = key->queryString(kConnectedTaValue, kModelCodeBufferSize);
    if (!code)
        return TerminalModel::Unknown;
    const TerminalModelInfo* info = findModelByCode(*code);
    if (!info)
        return TerminalModel::Unknown;
    hardwareKey = info->hardwareKey;
    return info->model;
}

// Fails as a whole when any value it asks for is missing. Without `withAttachedTo`, `attachedTo`
// keeps its default and only "PortName" has to exist.
std::optional<ComId> GetComId(std::string_view instanceKey, bool withAttachedTo, Tracing tracing) {
    auto key = RegistryKey::open(Hive::LocalMachine, instanceKey);
    if (!key) {
        traceIf(tracing, "RegOpen fail\n");
        return std::nullopt;
    }
    ComId id;
    auto portName = queryPortValue(*key, kPortNameValue, "PortName", tracing);
    if (!portName)
        return std::nullopt;
    id.portName = std::move(*portName);
    if (withAttachedTo) {
        auto attachedTo = queryPortValue(*key, kAttachedToValue, "AttachedTo", tracing);
        if (!attachedTo)
            return std::nullopt;
        id.attachedTo = std::move(*attachedTo);
    }
    return id;
}

// Only the fourth character counts and it must be 1 to 4, so "COM3" gives 2 and "LPT" gives
// nothing.
std::optional<int> portIndexOf(std::string_view portName) {
    if (portName.size() < 4 || portName[3] < '1' || portName[3] > '4')
        return std::nullopt;
    return portName[3] - '1';
}

std::string TerminalPort::deviceName() const {
    if (portName.starts_with(kDevicePrefix))
        return portName;
    return std::string(kDevicePrefix) + portName;
}

// Only instance 0 reads "AttachedTo" and sets `portIndex`. For any other instance both stay at
// their defaults.
std::optional<TerminalPort> LocateTerminalPort(int instance, Tracing tracing) {
    TerminalPort port;
    port.model = ModelLookup(port.hardwareKey);
    if (port.model == TerminalModel::Unknown)
        return std::nullopt;
    const bool instanceZero = instance == 0;
    auto id = GetComId(instanceKey(port.hardwareKey, instance), instanceZero, tracing);
    if (!id)
        return std::nullopt;
    port.portName = std::move(id->portName);
    port.attachedTo = std::move(id->attachedTo);
    // An "AttachedTo" that is no COM1 ... COM4 leaves the index unknown.
    if (instanceZero)
        port.portIndex = portIndexOf(port.attachedTo).value_or(-1);
    return port;
}

// Runs the checks in a fixed order and stops at the first failure, which it traces with its own
// marker. The delay trace counts from the start on the current clock.
std::optional<TerminalPort> CheckCom() {
    platform::TimePoint start = platform::currentClock().now();
    auto port = LocateTerminalPort(0);
    if (!port) {
        trace("ret111:GetComId\n");
        return std::nullopt;
    }
    // Instance 1 needs only a "PortName" here; its value is not used.
    if (!GetComId(instanceKey(port->hardwareKey, 1), false)) {
        trace("ret222GetCommID\n");
        return std::nullopt;
    }
    // The test open uses the "AttachedTo" name found for instance 0, not its "PortName".
    if (!portCanBeOpened(port->attachedTo)) {
        trace("ret333\n");
        return std::nullopt;
    }
    trace("checkCom delay=%d\n", static_cast<int>(platform::millisecondsSince(start)));
    return port;
}

// The index is checked before the registry is touched. 2 becomes "COM3", and anything outside 0 to
// 3 fails without a trace.
bool SetAttachedTo(std::string_view instanceKey, int portIndex) {
    if (portIndex < 0 || portIndex > 3)
        return false;
    auto key = RegistryKey::open(Hive::LocalMachine, instanceKey);
    if (!key) {
        trace("RegOpen fail\n");
        return false;
    }
    std::string portName = "COM" + std::to_string(portIndex + 1);
    trace("Set AttachedTo=%s\n", portName.c_str());
    if (!key->set(kAttachedToValue, platform::RegistryValue::string(portName))) {
        trace("RegSetValue fail\n");
        return false;
    }
    return true;
}

} // namespace lumitra::devicelink
