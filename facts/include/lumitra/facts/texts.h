#pragma once
// Texts that several programs show alike.

#include <string_view>

namespace lumitra::facts {

// Shown by every serial program when the port is held by another program or
// no terminal answers.
inline constexpr std::string_view kPortBusyText = "접속포트를 사용 중이거나 \n단말기가 연결되어 있지 않습니다.";

} // namespace lumitra::facts
