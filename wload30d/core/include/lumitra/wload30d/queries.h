#pragma once
// The three short questions the upgrade program asks the terminal in
// command mode, each a transaction of its own on the synchronous connection
// at 115200 bit/s: the firmware version ("AT#V"), the memory variant
// ("AT#R") and the model's identification ("AT#I").
//
// The port is looked up quietly (model, then the hardware key's instance 0)
// and every look-up remembers "AttachedTo" as the port the download opens.
// Answer bytes are read one at a time within a window of 550 ms counted from
// just after the write, so a silent terminal costs at most the window. The
// final "OK" is not awaited (only the 4M memory answer reads it, within a new
// window); the port is closed at the end of each query. Any failure gives the
// query's no-answer result, without a message.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "lumitra/devicelink/sync_connection.h"
#include "lumitra/wload30d/upgrade_state.h"

namespace lumitra::wload30d {

inline constexpr uint32_t kLoaderBaudRate = 115200;
inline constexpr std::chrono::milliseconds kAnswerWindow{550};

inline constexpr std::string_view kVersionQuery = "AT#V\r";
inline constexpr std::string_view kMemoryQuery = "AT#R\r";
inline constexpr std::string_view kModelQuery = "AT#I\r";
inline constexpr std::size_t kVersionAnswerSize = 8;
inline constexpr std::size_t kMemoryAnswerSize = 8;
inline constexpr std::size_t kMemoryTrailerSize = 6;  // CR LF "OK" CR LF
inline constexpr std::size_t kModelAnswerSize = 11;
inline constexpr std::string_view kFourMegabyteAnswer = "\r\nA040\r\n";

// Opens the terminal's port for a query (or the download): model look-up,
// instance 0's "PORTNAME" and "AttachedTo" (remembered in the state), the
// device "\\.\" + "PORTNAME", 115200 bit/s 8N1. Nothing on any failure.
std::optional<devicelink::SyncConnection> openQueryLine(UpgradeState& state);

// Reads up to `count` bytes, one at a time, until `end`.
std::string readAnswerBytes(devicelink::SyncConnection& line, std::size_t count,
                            std::chrono::steady_clock::time_point end);

// What an answer says, without the line.
std::optional<std::string> versionFromAnswer(std::string_view answer);  // nothing with fewer than 8 bytes
int modelFromAnswer(std::string_view answer);                         // 0 when fewer than 11 bytes or unknown

// `QueryVersion`: sets `romVersion` on an 8-byte answer; false otherwise.
bool QueryVersion(UpgradeState& state);
// `QueryMemory`: sets `memory` from the answer; true for 4M.
bool QueryMemory(UpgradeState& state);
// `QueryModel`: the model number 0 ... 6 the terminal names.
int QueryModel(UpgradeState& state);

} // namespace lumitra::wload30d
