#pragma once
// The running stand-in: serves the five modem devices and its own control
// device, takes the registrations of agents and panels, logs every control
// the modem devices receive, and queues events to the registered clients.

#include "lumitra/platform/device.h"
#include "lumitra/platform/environment.h"

#include "modem_files.h"

#include <map>
#include <string>

namespace vmodemd {

using lumitra::platform::DeviceHost;

// Which registrations the server refuses (to try the programs' failure paths).
struct ServeOptions {
    bool refuseAgents = false;
    bool refusePanels = false;
};

class ModemServer : public DeviceHost::Handler {
public:
    ModemServer(const lumitra::platform::Environment& environment, ServeOptions options);
    ~ModemServer() override;

    // Starts serving; a message for the user when that is not possible.
    std::optional<std::string> start();
    // Serves until stop(), then removes the state file.
    void run();
    // Callable from a signal handler.
    void stop() { host_.stop(); }

    uint32_t control(const DeviceHost::Request& request) override;
    void disconnected(DeviceHost::ConnectionId connection) override;

private:
    enum class Role { None, Agent, Panel };
    struct Client {
        std::string device;
        Role role = Role::None;
        uint32_t routine = 0;
        bool panelShown = false;
    };

    uint32_t modemControl(const DeviceHost::Request& request);
    uint32_t standInControl(const DeviceHost::Request& request);
    uint32_t registerClient(const DeviceHost::Request& request, Role role);
    uint32_t deliver(uint32_t event, uint32_t recipients, std::string_view device);
    void writeState();

    lumitra::platform::Environment environment_;
    ServeOptions options_;
    DeviceHost host_;
    ControlLog log_;
    std::map<DeviceHost::ConnectionId, Client> clients_;
    uint32_t nextBlock_ = 1;
};

} // namespace vmodemd
