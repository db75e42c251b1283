#pragma once
// The commands' side of the stand-in's control device: reaches the running
// server of this environment.

#include "lumitra/platform/device.h"

#include <memory>
#include <optional>
#include <string_view>

namespace vmodemd {

class StandInClient {
public:
    // Nothing when no server runs in this environment.
    static std::unique_ptr<StandInClient> connect();

    // Queues an event to the registered clients (kToAgents, kToPanels),
    // optionally only to those of one device; the number reached, or nothing
    // when the server did not answer.
    std::optional<uint32_t> deliver(uint32_t event, uint32_t recipients, std::string_view device = {});
    bool stop();

private:
    explicit StandInClient(std::unique_ptr<lumitra::platform::Device> device) : device_(std::move(device)) {}
    std::unique_ptr<lumitra::platform::Device> device_;
};

} // namespace vmodemd
