#include "lumitra/fpanel/panel_probe.h"

#include "lumitra/platform/time.h"
#include "lumitra/devicelink/port_lookup.h"
#include "lumitra/devicelink/sync_connection.h"
#include "lumitra/devicelink/terminal_model.h"
#include "lumitra/devicelink/trace.h"
#include "lumitra/driver/driver_device.h"
#include "lumitra/facts/link_agent.h"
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
// "PORTNAME" that is opened, so nothing more is asked of it. The model is
// looked up afresh with the port, so a terminal no longer named by
// "Connected TA" is not probed.
bool commandAnsweredOk(PanelModel& model, int instance, std::string_view command, Tracing tracing) {
    lookUpModel(model);
    if (LinkAgentRunning(model.modelNumber))
        return true;

    auto terminalPort = dl::LocateTerminalPort(instance);
    if (!terminalPort) {
        trace("ret111:GetComId\n");
        return false;
    }
    auto connection = dl::SyncConnection::open(terminalPort->deviceName());
    if (!connection || !dl::SetupCom(*connection)) {
        trace("SetupCom fail\n");
        return false;
    }
    if (!connection->writeAll(command)) {
        trace("Write Fail\n");
        return false;
    }
    const auto readEnd = platform::currentClock().now() + kProbeReplyLimit;
    std::array<uint8_t, kProbeReplyBytes> buffer{};
    auto count = connection->read(buffer, platform::realDeadline(readEnd));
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
    for (const dl::TerminalModelInfo& info : dl::kTerminalModels)
        if (info.modelNumber == modelNumber)
            return facts::agentTitleForModelCode(info.code);
    return facts::agentTitleForModelCode({});
}

bool LinkAgentRunning(int modelNumber) { return platform::findWindow(linkAgentTitleFor(modelNumber)).has_value(); }

StartupCheck runStartupCheck(dl::OwnerWindow window, dl::CursorControl* cursor) {
    StartupCheck check;
    auto channel = dl::PortChannel::Create(window);
    if (!channel)
        return check;
    check.portOpened = channel->Open(cursor);
    if (!check.portOpened)
        return check;
    dl::WriteComm(window, kCommandProbe);
    const auto end = platform::currentClock().now() + kStartupCheckWait;
    check.answered = channel->awaitData(platform::realDeadline(end));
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
