#pragma once
// The registry value "Switch Type" under the suite's settings key of
// HKEY_CURRENT_USER (facts::kSwitchTypeValue in facts::kSettingsKey): the
// operator switch type remembered between runs, for when no record can be
// read at start-up.

#include <optional>

namespace lumitra::sqbxdset {

// The stored operator switch type (0 ... 4), or nothing when the value is
// missing, not a number, or out of range.
std::optional<int> readSwitchTypeSetting();

// Stores the operator switch type as a number, creating the key if needed.
bool writeSwitchTypeSetting(int operatorSwitchType);

}  // namespace lumitra::sqbxdset
