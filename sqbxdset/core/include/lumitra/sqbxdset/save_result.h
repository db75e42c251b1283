#pragma once
// What the user is told after a save.

#include <optional>

#include "lumitra/sqbxdset/config_transfer.h"

namespace lumitra::sqbxdset {

// The string id of the message for a write's result; nothing when the
// record was written or nothing needed writing.
std::optional<int> saveMessageFor(ConfigSetResult result);

}  // namespace lumitra::sqbxdset
