#pragma once
// The terminal's firmware loader, entered from command mode by the access
// command. It waits for the start byte "s" and answers "s"; then it takes
// the image in blocks of 1027 bytes and answers each with "s" (accepted) or
// "u" (send it again). A block is accepted when its first byte is its
// sequence number modulo 256. The loader never leaves by itself: only a
// power cycle returns the terminal to command mode. When no byte has come for
// the idle time, it drops a partly received block and waits for the start
// byte again (on the real terminal the Tel1 lamp goes out), so a transfer
// can be restarted from its first block.

#include "clock.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace termsim {

class LoaderListener {
public:
    virtual ~LoaderListener() = default;
    virtual void transferStarted() = 0;
    virtual void blockAccepted(std::span<const uint8_t> block, int number) = 0;
    virtual void note(std::string_view text) = 0;
};

// Faults of the loader, asked for by tests; block numbers count from 1.
struct LoaderFaults {
    std::map<int, int> refusals;         // block number -> times still to refuse it
    std::optional<int> silentAfterBlock; // no verdicts after this block
    // The line hangs up once this block (from 1) has received this many bytes.
    struct HangUp {
        int block;
        size_t bytes;
    };
    std::optional<HangUp> hangUpInBlock;
};

class FirmwareLoader {
public:
    static constexpr size_t kBlockSize = 1027;
    static constexpr Milliseconds kDefaultIdleTime{3000};

    enum class Phase { AwaitingStart, ReceivingBlocks };

    explicit FirmwareLoader(LoaderListener& listener) : listener_(listener) {}

    // Entered from command mode: waits for the start byte.
    void enter();
    // Forgets the transfer (a power cycle); faults and idle time stay.
    void reset();
    // The loader's answer to one byte: empty, "s" or "u".
    std::string receive(uint8_t byte, TimePoint now);
    std::optional<TimePoint> idleDeadline() const;
    void tick(TimePoint now);

    Phase phase() const { return phase_; }
    int blocksAccepted() const { return blocksAccepted_; }
    int refusalsSent() const { return refusalsSent_; }
    // Bytes of the block being received (0 between blocks).
    size_t partialBlockBytes() const { return block_.size(); }
    // The blocks accepted in the current or last transfer, in order.
    const std::vector<uint8_t>& flashed() const { return flashed_; }

    LoaderFaults& faults() { return faults_; }
    const LoaderFaults& faults() const { return faults_; }
    void setIdleTime(Milliseconds idleTime) { idleTime_ = idleTime; }
    Milliseconds idleTime() const { return idleTime_; }

private:
    std::string startTransfer(TimePoint now);
    std::string verdictOnBlock();
    bool refusedByFault(int number);

    LoaderListener& listener_;
    Phase phase_ = Phase::AwaitingStart;
    std::vector<uint8_t> block_;
    std::vector<uint8_t> flashed_;
    int blocksAccepted_ = 0;
    int refusalsSent_ = 0;
    TimePoint lastByteAt_{};
    Milliseconds idleTime_ = kDefaultIdleTime;
    LoaderFaults faults_;
};

} // namespace termsim
