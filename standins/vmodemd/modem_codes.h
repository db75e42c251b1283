#pragma once
// The virtual modem driver's vocabulary as the stand-in knows it: the device
// names it serves, the controls it takes and the events it delivers. The
// stand-in keeps its own table on purpose, so that it checks the programs
// against the driver's codes instead of against their own constants.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vmodemd {

// The devices of the five models.
inline constexpr std::array<std::string_view, 5> kModemDevices{"SQBXMODM", "XQBXMODM", "QBXMODEM", "IQBXMODM",
                                                              "DQBXMODM"};

// Controls the driver takes.
inline constexpr uint32_t kRegisterAgent = 0x00220007;
inline constexpr uint32_t kDropDone = 0x0022000B;
inline constexpr uint32_t kDropFailed = 0x0022000F;
inline constexpr uint32_t kAddDone = 0x00220013;
inline constexpr uint32_t kAddFailed = 0x00220017;
inline constexpr uint32_t kRegisterPanel = 0x00220193;
inline constexpr uint32_t kPanelShown = 0x002201A3;
inline constexpr uint32_t kPanelHidden = 0x002201A7;

// "register-agent", "drop-done" ...; "unknown" for any other code.
std::string_view controlName(uint32_t code);
bool isAgentReply(uint32_t code);

// Events the driver delivers.
inline constexpr uint32_t kEventDrop = 1;
inline constexpr uint32_t kEventAdd = 2;
inline constexpr uint32_t kEventStopAgent = 3;
inline constexpr uint32_t kEventCallWaitingOn = 4;
inline constexpr uint32_t kEventCallWaitingOff = 5;
inline constexpr uint32_t kEventRx = 7;
inline constexpr uint32_t kEventTx = 8;
inline constexpr uint32_t kEventErr = 9;
inline constexpr uint32_t kEventDcd = 10;
inline constexpr uint32_t kEventDsr = 11;
inline constexpr uint32_t kEventOff = 12;
inline constexpr uint32_t kEventRes = 13;
inline constexpr uint32_t kEventSus = 14;
inline constexpr uint32_t kEventStopPanel = 101;

// "dcd", "drop" ...; "event" for codes without a name.
std::string_view eventName(uint32_t code);
// A code in decimal or 0x hexadecimal, or an event name.
std::optional<uint32_t> parseEvent(std::string_view text);

// The stand-in's own control device, through which `vmodemd event`, `play`
// and `stop` reach the running server.
inline constexpr std::string_view kControlDevice = "\\\\.\\VMODEMD";
// Input: event code (4 bytes), recipients (4 bytes), then optionally a
// device name. Result: the number of clients the event was queued to.
inline constexpr uint32_t kControlDeliver = 0x00228003;
inline constexpr uint32_t kControlStop = 0x00228007;

// Recipients of a delivered event.
inline constexpr uint32_t kToAgents = 1;
inline constexpr uint32_t kToPanels = 2;
inline constexpr uint32_t kToAll = kToAgents | kToPanels;

} // namespace vmodemd
