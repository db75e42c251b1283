#include "lumitra/devicelink/port_lookup.h"

#include <mutex>

#include "lumitra/devicelink/clock.h"
#include "lumitra/devicelink/trace.h"
#include "lumitra/platform/registry.h"
#include "lumitra/platform/serial.h"

namespace lumitra::devicelink {

using platform::Hive;
using platform::RegistryKey;

namespace {

// The hardware key `CheckCom` found, kept for the save that writes
// "AttachedTo" back to the same instance.
struct CheckedKey {
    std::mutex mutex;
    std::string hardwareKey;
};

CheckedKey& checkedKey() {
    static CheckedKey key;
    return key;
}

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

std::optional<int> portIndexOf(std::string_view portName) {
    if (portName.size() < 4 || portName[3] < '1' || portName[3] > '4')
        return std::nullopt;
    return portName[3] - '1';
}

std::optional<std::string> CheckCom() {
    TimePoint start = currentClock().now();
    PortIndex = -1;

    std::string hardwareKey;
    {
        // A key found by an earlier look-up must not stand in for a model
        // that is no longer known.
        CheckedKey& checked = checkedKey();
        std::lock_guard lock(checked.mutex);
        if (ModelLookup(checked.hardwareKey) == TerminalModel::Unknown)
            checked.hardwareKey.clear();
        hardwareKey = checked.hardwareKey;
    }
    if (hardwareKey.empty()) {
        trace("ret111:GetComId\n");
        return std::nullopt;
    }

    auto instance0 = GetComId(instanceKey(hardwareKey, 0), true);
    if (!instance0) {
        trace("ret111:GetComId\n");
        return std::nullopt;
    }
    if (!GetComId(instanceKey(hardwareKey, 1), false)) {
        trace("ret222GetCommID\n");
        return std::nullopt;
    }
    if (!portCanBeOpened(instance0->attachedTo)) {
        trace("ret333\n");
        return std::nullopt;
    }
    trace("checkCom delay=%d\n", static_cast<int>(millisecondsSince(start)));

    // An "AttachedTo" that is no COM1 ... COM4 leaves the index unknown.
    PortIndex = portIndexOf(instance0->attachedTo).value_or(-1);
    return instance0->portName;
}

std::string checkedHardwareKey() {
    CheckedKey& checked = checkedKey();
    std::lock_guard lock(checked.mutex);
    return checked.hardwareKey;
}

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
