#pragma once
// The panel's look at the terminal over the serial line, and which terminal
// it is.
//
// - The start-up check: "AT" over the overlapped channel; any byte back
//   within a second means a terminal is there.
// - `PanelProbe`: the terminal must answer "OK" on the synchronous
//   connection, unless the link agent already manages a dial-up link.
// - `SetProtocol`: "ATB0" or "ATB5" the same way.
// - The model lookup: the panel's model number and its driver device from
//   "Connected TA".
//
// `PanelProbe` opens the trace file "c:\ttt.ttt"; before it has run, trace
// lines are dropped. Every read has a deadline: the single reply read waits
// at most 5500 ms from the moment the command was written.

#include <chrono>
#include <string>
#include <string_view>

#include "lumitra/devicelink/port_channel.h"

namespace lumitra::fpanel {

inline constexpr std::string_view kTraceFilePath = "c:\\ttt.ttt";

inline constexpr std::chrono::milliseconds kStartupCheckWait{1000};
// How long after writing its command the panel still reads the answer.
inline constexpr std::chrono::milliseconds kProbeReplyLimit{5500};
// The answer is read once, into this many bytes.
inline constexpr std::size_t kProbeReplyBytes = 6;

// The panel's model number, its driver device and the hardware key of the
// attached terminal.
struct PanelModel {
    int modelNumber = 0;
    std::string hardwareKey;       // empty until a model was recognised
    std::string driverDeviceName;  // "\\.\XQBXMODM"; empty until recognised
};

// Reads "Connected TA". A recognised model sets all three; otherwise the
// model stays as it was.
void lookUpModel(PanelModel& model);

// The link agent's console title the panel looks for: "qbxbacp" for model
// number 9, "xqbxbacp" for 8, "sqbxbacp" for any other.
std::string_view linkAgentTitleFor(int modelNumber);
// `LinkAgentRunning`: whether that console exists.
bool LinkAgentRunning(int modelNumber);

struct StartupCheck {
    bool portOpened = false;
    bool answered = false;  // any byte came back
};

// "AT\r" over the overlapped channel of `window`: opened, written, awaited
// (up to 1000 ms, ending as soon as a byte comes), closed.
StartupCheck runStartupCheck(devicelink::OwnerWindow window, devicelink::CursorControl* cursor = nullptr);

// `PanelProbe`: creates (or empties) the trace file, looks the model up and
// checks that the terminal answers "AT" with "OK". True at once while the
// link agent runs.
bool PanelProbe(PanelModel& model);

// `SetProtocol`: sends "ATB0" (protocol 0) or "ATB5" (protocol 5) the same
// way, on the "PORTNAME" of device instance 1 (which has no "AttachedTo").
// False for any other protocol.
bool SetProtocol(int protocol, PanelModel& model);

} // namespace lumitra::fpanel
