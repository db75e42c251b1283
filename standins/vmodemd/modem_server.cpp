/*
 * Runs the device server. start serves every modem device, then the control device, then writes
 * the first state; run drives the host's loop until it stops and then deletes the state file. The
 * host calls control for each request and disconnected for each closed connection. Control-device
 * requests go to standInControl; all others are logged and handled by modemControl. clients_ maps
 * each connection to its device, role, routine and panel flag, writeState rewrites the state file
 * from it after each change, and deliver walks it to queue events.
 */
#include "modem_server.h"

#include "modem_codes.h"

#include <array>
#include <system_error>

namespace vmodemd {

using lumitra::platform::DeviceError;

namespace {

// Compared with request.device in control, so requests on this device are never logged and never
// enter clients_.
constexpr std::string_view kControlDeviceName = "VMODEMD";
// The panel's parameter block: the event code in its first byte, then a
// running number of the block (little-endian) in bytes 4 to 7.
constexpr size_t kPanelBlockSize = 8;

// Reads four bytes low byte first: 0A 00 00 00 gives 10. Both callers check that offset plus 4
// bytes exist.
uint32_t wordAt(std::span<const uint8_t> bytes, size_t offset) {
    uint32_t word = 0;
    for (size_t i = 0; i < 4; ++i)
        word |= uint32_t(bytes[offset + i]) << (8 * i);
    return word;
}

std::array<uint8_t, 4> agentArgument(uint32_t event) {
    return {static_cast<uint8_t>(event), static_cast<uint8_t>(event >> 8), static_cast<uint8_t>(event >> 16),
            static_cast<uint8_t>(event >> 24)};
}

std::array<uint8_t, kPanelBlockSize> panelBlock(uint32_t event, uint32_t number) {
    // Only the event's low byte is kept, in byte 0; bytes 1 to 3 stay zero.
    return {static_cast<uint8_t>(event),  0,
            0,                            0,
            static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
            static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)};
}

} // namespace

ModemServer::ModemServer(const lumitra::platform::Environment& environment, ServeOptions options)
    : environment_(environment), options_(options), host_(*this, environment), log_(logFile(environment)) {}

ModemServer::~ModemServer() = default;

std::optional<std::string> ModemServer::start() {
    if (!log_.isOpen())
        return "cannot write the log " + logFile(environment_).string();
    // The modem devices first and the control device last: whoever sees the
    // control device (vmodemd event, tests, the demo) finds every modem device
    // already there.
    for (std::string_view device : kModemDevices) {
        // InUse means another server already holds the device in this environment; the loop
        // returns at the first error.
        DeviceError error = host_.serve(device);
        if (error == DeviceError::InUse)
            return "already running in this environment";
        if (error != DeviceError::None)
            return "cannot serve \\\\.\\" + std::string(device) + ": " + toString(error);
    }
    DeviceError error = host_.serve(kControlDeviceName);
    if (error == DeviceError::InUse)
        return "already running in this environment";
    if (error != DeviceError::None)
        return std::string("cannot serve the control device: ") + toString(error);
    // The state file appears only once every device is served, listing no clients yet.
    writeState();
    return std::nullopt;
}

void ModemServer::run() {
    host_.run();
    std::error_code ec;
    // The error_code overload keeps a missing state file from throwing.
    std::filesystem::remove(stateFile(environment_), ec);
}

uint32_t ModemServer::control(const DeviceHost::Request& request) {
    if (request.device == kControlDeviceName)
        return standInControl(request);
    return modemControl(request);
}

void ModemServer::disconnected(DeviceHost::ConnectionId connection) {
    // erase returns 1 only for a recorded connection, so connections that sent no modem control
    // cause no rewrite.
    if (clients_.erase(connection))
        writeState();
}

uint32_t ModemServer::modemControl(const DeviceHost::Request& request) {
    // Logged before any check, so refused and unknown controls are in the log too.
    log_.append(logLine(request.code, request.device));
    // operator[] adds a Role::None entry on a connection's first control, so every such connection
    // is tracked until disconnected erases it.
    Client& client = clients_[request.connection];
    client.device = request.device;
    switch (request.code) {
    case kRegisterAgent:
        // With refusal set, Role::None makes registerClient return 0 without reading the input.
        return registerClient(request, options_.refuseAgents ? Role::None : Role::Agent);
    case kRegisterPanel:
        return registerClient(request, options_.refusePanels ? Role::None : Role::Panel);
    case kPanelShown:
    case kPanelHidden:
        client.panelShown = request.code == kPanelShown;
        writeState();
        return 1;
    case kDropDone:
    case kDropFailed:
    case kAddDone:
    case kAddFailed:
        // The agent's replies are only acknowledged; their record is the log line above.
        return 1;
    default:
        return 0;
    }
}

// A registration hands over 4 bytes: the number of the routine to call.
uint32_t ModemServer::registerClient(const DeviceHost::Request& request, Role role) {
    // Exactly 4 bytes are required; a 2-byte or empty input gets 0 and the role stays as it was.
    if (role == Role::None || request.input.size() != 4)
        return 0;
    Client& client = clients_[request.connection];
    client.role = role;
    // A later registration on the same connection overwrites role and routine.
    client.routine = wordAt(request.input, 0);
    writeState();
    return 1;
}

uint32_t ModemServer::standInControl(const DeviceHost::Request& request) {
    switch (request.code) {
    case kControlDeliver: {
        // Anything past byte 8 is the device name; with exactly 8 bytes it is empty, which deliver
        // takes as every device.
        if (request.input.size() < 8)
            return 0;
        std::string_view device(reinterpret_cast<const char*>(request.input.data()) + 8, request.input.size() - 8);
        return deliver(wordAt(request.input, 0), wordAt(request.input, 4), device);
    }
    case kControlStop:
        // The stop is posted to the host rather than called from inside the request handler.
        host_.post([this] { host_.stop(); });
        return 1;
    default:
        return 0;
    }
}

uint32_t ModemServer::deliver(uint32_t event, uint32_t recipients, std::string_view device) {
    uint32_t reached = 0;
    for (const auto& [connection, client] : clients_) {
        // The compare is exact and case-sensitive against the stored device name.
        if (!device.empty() && client.device != device)
            continue;
        // nextBlock_ starts at 1, is shared by all panels and grows only for panel blocks: one
        // event to two panels numbers them 1 and 2.
        bool queued = false;
        // Unregistered clients and roles missing from recipients are skipped and not counted.
        if (client.role == Role::Agent && (recipients & kToAgents))
            queued = host_.queueEvent(connection, client.routine, agentArgument(event));
        else if (client.role == Role::Panel && (recipients & kToPanels))
            queued = host_.queueEvent(connection, client.routine, panelBlock(event, nextBlock_++));
        reached += queued ? 1 : 0;
    }
    return reached;
}

void ModemServer::writeState() {
    // The first line lists all served devices; client lines follow in the map's connection order,
    // and unregistered connections leave none.
    std::string state = "serving";
    for (std::string_view device : kModemDevices)
        state += " " + std::string(device);
    state += "\n";
    for (const auto& [connection, client] : clients_) {
        if (client.role == Role::Agent)
            state += "agent " + client.device + "\n";
        else if (client.role == Role::Panel)
            state += "panel " + client.device + (client.panelShown ? " shown" : " hidden") + "\n";
    }
    // A failed replace is ignored and the previous file stays.
    replaceFile(stateFile(environment_), state);
}

} // namespace vmodemd
