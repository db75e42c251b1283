#include "lumitra/fpanel/panel_probe.h"

#include "lumitra/devicelink/clock.h"
#include "lumitra/devicelink/port_lookup.h"
#include "lumitra/devicelink/sync_connection.h"
#include "lumitra/devicelink/terminal_model.h"
#include "lumitra/devicelink/trace.h"
#include "lumitra/driver/driver_device.h"
#include "lumitra/platform/windows.h"

#include <array>

namespace lumitra::fpanel {

namespace dl = devicelink;
using dl::trace;

namespace {

constexpr std::string_view kCommandProbe = "AT\r";

enum class Tracing { All, FailuresOnly };

// One command on the synchronous connection of a device instance: the port
// set to the terminal's line, the command written, one read of the answer,
// which must include "OK". The port is released on every path.
//
// Instance 0 is read with its "AttachedTo"; instance 1 holds only the
// "PORTNAME" that is opened, so nothing more is asked of it.
bool commandAnsweredOk(PanelModel& model, int instance, std::string_view command, Tracing tracing) {
    lookUpModel(model);
    if (LinkAgentRunning(model.modelNumber))
        return true;

    const bool withAttachedTo = instance == 0;
    auto id = model.hardwareKey.empty()
                  ? std::nullopt
                  : dl::GetComId(dl::instanceKey(model.hardwareKey, instance), withAttachedTo);
    if (!id) {
        trace("ret111:GetComId\n");
        return false;
    }
    auto connection = dl::SyncConnection::open(dl::channelDeviceName(id->portName));
    if (!connection || !dl::SetupCom(*connection)) {
        trace("SetupCom fail\n");
        return false;
    }
    if (!connection->writeAll(command)) {
        trace("Write Fail\n");
        return false;
    }
    const auto readEnd = dl::currentClock().now() + kProbeReplyLimit;
    std::array<uint8_t, kProbeReplyBytes> buffer{};
    auto count = connection->read(buffer, dl::readDeadline(readEnd));
    std::string reply(reinterpret_cast<const char*>(buffer.data()), count.value_or(0));
    if (reply.find("OK") == std::string::npos) {
        trace("read Fail%s\n", reply.c_str());
        return false;
    }
    connection->close();
    if (tracing == Tracing::All)
        trace("End Debug\n");
    return true;
}

} // namespace

void lookUpModel(PanelModel& model) {
    std::string hardwareKey;
    const dl::TerminalModel found = dl::ModelLookup(hardwareKey);
    const dl::TerminalModelInfo* info = dl::findModelInfo(found);
    if (!info)
        return;
    model.modelNumber = info->modelNumber;
    model.hardwareKey = hardwareKey;
    model.driverDeviceName = std::string(driver::driverDeviceNameFor(info->code).value_or(""));
}

std::string_view linkAgentTitleFor(int modelNumber) {
    switch (modelNumber) {
    case 9: return "qbxbacp";
    case 8: return "xqbxbacp";
    default: return "sqbxbacp";
    }
}

bool LinkAgentRunning(int modelNumber) { return platform::findWindow(linkAgentTitleFor(modelNumber)).has_value(); }

StartupCheck runStartupCheck(dl::OwnerWindow window, dl::CursorControl* cursor) {
    StartupCheck check;
    auto channel = dl::PortChannel::Create(window);
    if (!channel)
        return check;
    dl::DataReceived = false;
    check.portOpened = channel->Open(cursor);
    if (!check.portOpened)
        return check;
    dl::WriteComm(window, kCommandProbe);
    dl::Clock& clock = dl::currentClock();
    const auto end = clock.now() + kStartupCheckWait;
    while (!dl::DataReceived && clock.now() < end)
        clock.sleepFor(kStartupCheckPoll);
    check.answered = dl::DataReceived;
    channel->Close();
    return check;
}

bool PanelProbe(PanelModel& model) {
    dl::createTraceFile(kTraceFilePath);
    return commandAnsweredOk(model, 0, kCommandProbe, Tracing::All);
}

bool SetProtocol(int protocol, PanelModel& model) {
    if (protocol != 0 && protocol != 5)
        return false;
    const std::string command = protocol == 0 ? "ATB0\r" : "ATB5\r";
    return commandAnsweredOk(model, 1, command, Tracing::FailuresOnly);
}

} // namespace lumitra::fpanel
