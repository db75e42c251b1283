#pragma once
// Scripted call scenarios for the demo: the events a call on the terminal
// makes the driver deliver, in order.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vmodemd {

struct ScenarioInfo {
    std::string_view name;
    std::string_view description;
};

// Every scenario, for the help text.
const std::vector<ScenarioInfo>& scenarios();

// The events of a scenario; `activity` is the number of RX/TX pairs where
// the scenario has activity. Nothing for an unknown name.
std::optional<std::vector<uint32_t>> scenarioEvents(std::string_view name, unsigned activity);

} // namespace vmodemd
