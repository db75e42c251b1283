#pragma once
// Loading a firmware image into the terminal through its loader.
//
// Principles of operation:
// - The loader channel is the terminal's port ("\\.\" + "AttachedTo"),
//   opened at 115200 bit/s 8N1 and held from the connection check to the
//   end of the download, closed on every way out, as is the image.
// - The terminal answers with single bytes, "s" (go on) and "u" (again).
//   Each wait for one is a window of 550 ms that ends at the first byte.
//   `AnswerByte` keeps the last byte received in this download: a window
//   without a byte leaves it as it was, and every decision looks at it.
// - Entering the loader: the framed check "AT" (`ConnectionCheck`), the
//   terminal's memory variant, the framed access command answered "s".
//   Then the start byte "s" answered "s", then the blocks, each byte in its
//   own write, each block answered. A block may be sent again 5 times in a
//   row; the sixth "u" ends the transfer with the failure report, leaving
//   the terminal in its loader for 재실행, which starts at the start byte.
// - Silence is not a failure: after 101 empty windows the transfer goes on
//   as if the previous verdict had come again. A line that refuses a block's
//   bytes (it hung up) is: the transfer ends with the failure report rather
//   than telling the user to switch a half-loaded terminal off and on.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "lumitra/devicelink/sync_connection.h"
#include "lumitra/wload30d/upgrade_state.h"
#include "lumitra/wload30d/upgrade_ui.h"

namespace lumitra::wload30d {

inline constexpr std::chrono::milliseconds kWaitWindow{550};
inline constexpr int kEntryWindows = 100;
inline constexpr int kStartWindows = 100;
inline constexpr int kVerdictWindows = 101;
inline constexpr int kRepeatBudget = 5;
inline constexpr uint8_t kGoOn = 's';
inline constexpr uint8_t kSendAgain = 'u';

class LoaderChannel {
public:
    // Opens "\\.\" + the port name and sets the line; nothing on failure.
    static std::unique_ptr<LoaderChannel> open(std::string_view portName);

    bool write(std::string_view bytes);
    bool writeByte(uint8_t byte);
    // One wait window: the byte that came, or nothing when none came in
    // 550 ms.
    std::optional<uint8_t> waitWindow();
    // Reads one byte until `end`, or nothing.
    std::optional<uint8_t> readByte(std::chrono::steady_clock::time_point end);

private:
    explicit LoaderChannel(devicelink::SyncConnection line) : line_(std::move(line)) {}
    devicelink::SyncConnection line_;
};

// `OpenLoaderChannel`: opens the channel and, with the check, keeps it only
// when the terminal answers the framed "AT". A garbled or incomplete answer
// is reported in a message box without owner.
std::unique_ptr<LoaderChannel> OpenLoaderChannel(const UpgradeState& state, UpgradeUi& ui, bool withCheck);

// The progress percentage of a block from its first byte (its sequence
// number) and its place in the transfer (from 1).
int progressPercent(uint8_t sequence, int blockNumber, MemoryVariant variant);
// "(%3d%%)" of the percentage plus one.
std::string percentText(int percent);

enum class DownloadEnd {
    NoChannel,      // port not had, or the check failed
    NoImage,        // image not opened
    PartBlock,      // the image would end in a part block: nothing sent
    WriteError,     // the entry frame not written
    ReadError,      // no answer to the entry
    EntryRefused,   // 단계2
    NoStart,        // 단계3
    Completed,      // lines 119, 128, 129
    Failed,         // the five-line report, 재실행 enabled
};

// `DownloadImage`: the whole transfer, with the loader entry (실행) or
// without it (재실행).
DownloadEnd DownloadImage(UpgradeState& state, UpgradeUi& ui, bool enterLoader);

} // namespace lumitra::wload30d
