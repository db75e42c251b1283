/*
 * Talks to the running server through its control device. connect opens the device, deliver packs
 * event, recipients and an optional device name into the kControlDeliver input and returns the
 * server's count, and stop sends kControlStop.
 */
#include "standin_client.h"

#include "modem_codes.h"

#include <vector>

namespace vmodemd {

namespace {

// Low byte first, the order in which the server reads its words.
void putWord(std::vector<uint8_t>& bytes, uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(word >> shift));
}

} // namespace

std::unique_ptr<StandInClient> StandInClient::connect() {
    auto device = lumitra::platform::Device::open(kControlDevice);
    if (!device)
        return nullptr;
    return std::unique_ptr<StandInClient>(new StandInClient(std::move(device)));
}

std::optional<uint32_t> StandInClient::deliver(uint32_t event, uint32_t recipients, std::string_view device) {
    std::vector<uint8_t> input;
    putWord(input, event);
    putWord(input, recipients);
    // The name follows with no terminator or length; the server takes the rest of the input as the
    // name.
    input.insert(input.end(), device.begin(), device.end());
    lumitra::platform::ControlResult result = device_->ioControl(kControlDeliver, input);
    // Any device error yields nothing rather than a count.
    if (result.error != lumitra::platform::DeviceError::None)
        return std::nullopt;
    return result.value;
}

bool StandInClient::stop() {
    return device_->ioControl(kControlStop).succeeded();
}

} // namespace vmodemd
