#pragma once
// The link agent's console title. The agent titles its console by the
// attached model so that the panel and the firmware upgrade program can tell
// that a dial-up link is being managed: "qbxbacp" for the QBX330DX, "xqbxbacp"
// for the QBX320D, "sqbxbacp" for any other model or none.

#include <string_view>

namespace lumitra::facts {

inline constexpr std::string_view kAgentTitleQbx330dx = "qbxbacp";
inline constexpr std::string_view kAgentTitleQbx320d = "xqbxbacp";
inline constexpr std::string_view kAgentTitleOther = "sqbxbacp";

// By the "Connected TA" code ("330", "320", ...), compared as the agent does:
// the first three characters, case-insensitively for digits alike.
constexpr std::string_view agentTitleForModelCode(std::string_view code) {
    if (code == "330") return kAgentTitleQbx330dx;
    if (code == "320") return kAgentTitleQbx320d;
    return kAgentTitleOther;
}

} // namespace lumitra::facts
