#pragma once
// The whole list of active connections, read with the enumeration's
// enlarge-and-ask-again protocol.

#include "lumitra/platform/dialup.h"

#include <optional>
#include <vector>

namespace lumitra::platform {
class Environment;
}

namespace dialup {

struct ConnectionListing {
    std::optional<std::vector<lumitra::platform::DialupConnection>> connections;
    unsigned error = lumitra::platform::kDialupSuccess; // when there are no connections to show
};

ConnectionListing listConnections(const lumitra::platform::Environment& environment);

} // namespace dialup
