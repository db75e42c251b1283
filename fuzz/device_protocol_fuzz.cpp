// A packet from a device's other end (the driver stand-in, or any process of
// this user on its socket): any bytes decode without fault, and what decodes
// encodes back to the same bytes. Device names from a caller are checked the
// same way.

#include "device_protocol.h"
#include "property.h"

#include <cstdint>
#include <span>
#include <string_view>

using namespace lumitra::platform::device_protocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    if (auto message = decode(bytes)) {
        const std::vector<uint8_t> encoded = encode(message->kind, message->first, message->second, message->payload);
        FUZZ_PROPERTY(std::vector<uint8_t>(bytes.begin(), bytes.end()) == encoded);
    }
    if (auto name = plainDeviceName(std::string_view(reinterpret_cast<const char*>(data), size))) {
        // The name becomes part of a socket name: upper-case letters, digits,
        // '_' and '-' only, and never longer than 64.
        FUZZ_PROPERTY(!name->empty() && name->size() <= 64);
        FUZZ_PROPERTY(name->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") == std::string::npos);
    }
    return 0;
}
