#include "connection_list.h"

namespace dialup {

namespace platform = lumitra::platform;

ConnectionListing listConnections(const platform::Environment& environment) {
    // Connections may come up between the two calls: ask again until the
    // array is large enough, a few times at most.
    constexpr int kAttempts = 5;
    std::vector<platform::DialupConnection> records(1);
    unsigned error = platform::kDialupSuccess;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        auto bytes = static_cast<std::uint32_t>(records.size() * sizeof(platform::DialupConnection));
        std::uint32_t count = 0;
        error = platform::enumerateDialupConnections(environment, records.data(), &bytes, &count);
        if (error == platform::kDialupSuccess) {
            records.resize(count);
            return {records, error};
        }
        if (error != platform::kDialupBufferTooSmall)
            break;
        records.assign(bytes / sizeof(platform::DialupConnection), platform::DialupConnection{});
    }
    return {std::nullopt, error};
}

} // namespace dialup
