// A message from another process on a published window's socket: a request
// or a reply of any bytes decodes without fault, and what decodes encodes to
// a message that decodes to the same encoding again.

#include "window_protocol.h"
#include "property.h"

#include <cstdint>
#include <string_view>

using namespace lumitra::platform::window_protocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string_view message(reinterpret_cast<const char*>(data) + 1, size - 1);

    uint32_t sequence = 0;
    if (auto request = decodeRequest(message, &sequence)) {
        const std::string encoded = encodeRequest(sequence, *request);
        uint32_t again = 0;
        auto decoded = decodeRequest(encoded, &again);
        FUZZ_PROPERTY(decoded.has_value() && again == sequence);
        FUZZ_PROPERTY(encodeRequest(again, *decoded) == encoded);
    }

    // The first byte picks the operation the reply answers.
    const auto operation = static_cast<Operation>(1 + data[0] % 8);
    if (auto reply = decodeReply(message, operation, &sequence)) {
        const std::string encoded = encodeReply(sequence, operation, *reply);
        uint32_t again = 0;
        auto decoded = decodeReply(encoded, operation, &again);
        FUZZ_PROPERTY(decoded.has_value() && again == sequence);
        FUZZ_PROPERTY(encodeReply(again, operation, *decoded) == encoded);
    }
    return 0;
}
