#pragma once
// The panel's lamps and the bits of `LedState` that light them.
//
// Each lamp of the dialog is a small lamp-off image lying over the lit lamp
// painted in the LCD background: a set bit hides the image, so the lamp
// shows lit; a clear bit shows it, so the lamp shows dark. The DCD bit also
// drives the RTS and CTS lamps.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumitra::fpanel {

// `LedState`: one bit a lamp.
using LedState = uint8_t;
namespace led {
inline constexpr LedState kDcd = 0x01;
inline constexpr LedState kRx = 0x02;
inline constexpr LedState kTx = 0x04;
inline constexpr LedState kErr = 0x08;
inline constexpr LedState kDsr = 0x10;
inline constexpr LedState kB1 = 0x20;
inline constexpr LedState kB2 = 0x40;
} // namespace led

// Which lamps the next refresh repaints.
enum class LampGroup : int {
    Connection = 0,  // DCD, RTS, CTS, B1, B2
    Rx = 1,          // groups 1 to 3 all repaint the activity lamps
    Tx = 2,
    Err = 3,
    Dsr = 4,
};

enum class Lamp { Dcd, Rx, Tx, Err, Rts, Cts, Dsr, B1, B2 };

struct LampInfo {
    Lamp lamp;
    std::string_view name;
    int controlId;    // the lamp-off image of the dialog
    LedState bit;
    bool connection;  // repainted by group 0
    bool activity;    // repainted by groups 1 to 3
    int x, y;         // where the dialog places the image
};

// The lamp images, in the order of the dialog's lamp row.
inline constexpr std::array<LampInfo, 9> kLamps{{
    {Lamp::Dcd, "DCD", 1009, led::kDcd, true, false, 15, 38},
    {Lamp::Rx, "RX", 1010, led::kRx, false, true, 40, 35},
    {Lamp::Tx, "TX", 1011, led::kTx, false, true, 65, 38},
    {Lamp::Err, "ERR", 1012, led::kErr, false, true, 90, 35},
    {Lamp::Rts, "RTS", 1019, led::kDcd, true, false, 115, 38},
    {Lamp::Cts, "CTS", 1020, led::kDcd, true, false, 139, 35},
    {Lamp::Dsr, "DSR", 1013, led::kDsr, false, false, 165, 38},
    {Lamp::B1, "B1", 1029, led::kB1, true, false, 190, 35},
    {Lamp::B2, "B2", 1030, led::kB2, true, false, 215, 39},
}};

// The lamp-off image (bitmap 242) is 11 by 4 pixels.
inline constexpr int kLampWidth = 11;
inline constexpr int kLampHeight = 4;

const LampInfo& lampInfo(Lamp lamp);
// The lamp whose image has this control id.
std::optional<Lamp> lampOfControl(int controlId);

// Whether the lamp shows lit in this state.
bool lampLit(LedState state, Lamp lamp);

// Whether a lamp's image is shown when the panel is created: the DSR image
// starts hidden (its lamp shows lit until DSR is repainted), all others shown.
bool lampImageShownAtStart(Lamp lamp);

// "DCD B1 RX" for the lit lamps of a state (DCD standing for RTS and CTS
// too), "-" when none.
std::string lampNames(LedState state);

} // namespace lumitra::fpanel
