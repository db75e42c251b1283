/*
 * Runs the loader's byte protocol: receive ignores everything but the start byte until a transfer
 * starts, then gathers bytes into fixed-size blocks and returns a verdict when each block is full.
 * tick, called with the current time, sends the loader back to waiting for the start byte once
 * idleDeadline has passed. Tests steer verdicts through faults_, and events are reported to the
 * listener.
 */
#include "firmware_loader.h"

namespace termsim {

namespace {
constexpr uint8_t kStartByte = 's';
constexpr std::string_view kAccepted = "s";
constexpr std::string_view kSendAgain = "u";
} // namespace

void FirmwareLoader::enter() {
    phase_ = Phase::AwaitingStart;
    block_.clear();
}

// Unlike enter, also forgets the flashed image and both counters.
void FirmwareLoader::reset() {
    enter();
    flashed_.clear();
    blocksAccepted_ = 0;
    refusalsSent_ = 0;
}

std::string FirmwareLoader::receive(uint8_t byte, TimePoint now) {
    if (phase_ == Phase::AwaitingStart)
        return byte == kStartByte ? startTransfer(now) : std::string();
    // Only bytes of the receiving phase push the idle deadline back.
    lastByteAt_ = now;
    block_.push_back(byte);
    if (block_.size() < kBlockSize)
        return {};
    return verdictOnBlock();
}

std::string FirmwareLoader::startTransfer(TimePoint now) {
    phase_ = Phase::ReceivingBlocks;
    block_.clear();
    flashed_.clear();
    blocksAccepted_ = 0;
    refusalsSent_ = 0;
    lastByteAt_ = now;
    listener_.transferStarted();
    return std::string(kAccepted);
}

std::string FirmwareLoader::verdictOnBlock() {
    int number = blocksAccepted_ + 1;
    // Example: after 256 accepted blocks, block 257 must start with 0; a refused block does not
    // advance the expected sequence.
    uint8_t expectedSequence = static_cast<uint8_t>(blocksAccepted_ % 256);
    std::string verdict;
    // A requested refusal wins even over a block with the right sequence.
    if (refusedByFault(number)) {
        verdict = kSendAgain;
    } else if (block_.front() != expectedSequence) {
        listener_.note("block " + std::to_string(number) + " carries sequence " + std::to_string(block_.front()) +
                       ", expected " + std::to_string(expectedSequence));
        verdict = kSendAgain;
    } else {
        flashed_.insert(flashed_.end(), block_.begin(), block_.end());
        ++blocksAccepted_;
        listener_.blockAccepted(block_, number);
        verdict = kAccepted;
    }
    block_.clear();
    if (verdict == kSendAgain)
        ++refusalsSent_;
    // The block's effect and the refusal count are kept; only the answer goes unsent.
    if (faults_.silentAfterBlock && number > *faults_.silentAfterBlock) {
        listener_.note("verdict \"" + verdict + "\" on block " + std::to_string(number) + " withheld (silent)");
        return {};
    }
    return verdict;
}

bool FirmwareLoader::refusedByFault(int number) {
    auto refusal = faults_.refusals.find(number);
    if (refusal == faults_.refusals.end() || refusal->second <= 0)
        return false;
    // Each refusal uses one count and the entry disappears at zero, so a block listed with 2 is
    // refused twice, then judged normally.
    if (--refusal->second == 0)
        faults_.refusals.erase(refusal);
    listener_.note("block " + std::to_string(number) + " refused on request");
    return true;
}

std::optional<TimePoint> FirmwareLoader::idleDeadline() const {
    if (phase_ != Phase::ReceivingBlocks)
        return std::nullopt;
    return lastByteAt_ + idleTime_;
}

void FirmwareLoader::tick(TimePoint now) {
    auto deadline = idleDeadline();
    if (!deadline || now < *deadline)
        return;
    listener_.note("loader idle after " + std::to_string(blocksAccepted_) + " blocks" +
                   (block_.empty() ? std::string() : ", partial block of " + std::to_string(block_.size()) +
                                                         " bytes dropped") +
                   "; waiting for the start byte");
    // flashed_ and blocksAccepted_ stay until the next start byte, so they can still be read after
    // the transfer stalls.
    phase_ = Phase::AwaitingStart;
    block_.clear();
}

} // namespace termsim
