#pragma once
// Asking the terminal to load the defaults of a switch type.
//
// The configuration program's switch-type page decides which defaults: the
// command of the first selected type, tested in the order 하나로통신(TDX-100),
// 한국(TDX-1B), 한국(TDX-10A), 한국통신(TDX-100), 한국(AT&T). Without a page
// "AT#DNJH\r" is sent. When the page shows none of the five selected there is
// nothing to send and nothing to wait for, so the defaults step fails at once
// without touching the line.

#include <optional>
#include <string_view>

namespace lumitra::devicelink {

class SyncConnection;

// The switch types as the configuration record numbers them.
enum class SwitchType : int {
    Tdx10A = 0,              // 한국(TDX-10A)
    Tdx1B = 1,               // 한국(TDX-1B)
    KoreaTelecomTdx100 = 2,  // 한국통신(TDX-100)
    Att = 3,                 // 한국(AT&T)
    HanaroTdx100 = 4,        // 하나로통신(TDX-100)
};

// What the switch-type page shows selected.
class SwitchTypeSelection {
public:
    virtual ~SwitchTypeSelection() = default;
    virtual bool isSelected(SwitchType type) const = 0;
};

// The defaults command of a switch type.
std::string_view defaultsCommand(SwitchType type);

// The command for what the page shows (or for no page at all, `page` null);
// nothing when the page shows none of the five selected.
std::optional<std::string_view> defaultsCommandFor(const SwitchTypeSelection* page);

// `SendSwitchDefaults`: sends the chosen defaults command on an open,
// set-up connection and requires "OK". A reply other than "OK" has closed
// the connection (`ReadReply`).
bool SendSwitchDefaults(SyncConnection& connection, const SwitchTypeSelection* page);

} // namespace lumitra::devicelink
