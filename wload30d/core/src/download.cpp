/*
 * Drives the serial transfer of a firmware image into the terminal's loader. DownloadImage checks
 * the image file first and opens a LoaderChannel, optionally verified with a check frame. A
 * Transfer then enters the loader, starts it and sends the image block by block. After each block
 * the terminal answers with one byte: kGoOn moves on to the next block, and kSendAgain resends the
 * same block while a repeat budget lasts.
 */
#include "lumitra/wload30d/download.h"

#include <array>
#include <cstdio>
#include <vector>

#include "lumitra/wload30d/connection_check.h"
#include "lumitra/wload30d/firmware_image.h"
#include "lumitra/wload30d/queries.h"
#include "lumitra/wload30d/string_table.h"
#include "lumitra/wload30d/thread_priority.h"

namespace lumitra::wload30d {

using Clock = std::chrono::steady_clock;

namespace {

constexpr std::string_view kDevicePrefix = "\\\\.\\";
// A block byte leaves in microseconds; the bound only guards against a
// line that takes nothing more.
constexpr std::chrono::milliseconds kByteWriteLimit{2000};

} // namespace

// Null when the device cannot be opened or set to kLoaderBaudRate; otherwise the open line is
// moved into the channel.
std::unique_ptr<LoaderChannel> LoaderChannel::open(std::string_view portName) {
    auto line = devicelink::SyncConnection::open(std::string(kDevicePrefix) + std::string(portName));
    if (!line || !devicelink::SetupCom(*line, kLoaderBaudRate))
        return nullptr;
    return std::unique_ptr<LoaderChannel>(new LoaderChannel(std::move(*line)));
}

bool LoaderChannel::write(std::string_view bytes) { return line_.writeAll(bytes); }

// Goes straight to the port with its own deadline. True only when exactly one byte went out; false
// when the line has no port.
bool LoaderChannel::writeByte(uint8_t byte) {
    platform::SerialPort* port = line_.port();
    if (!port)
        return false;
    auto written = port->write(std::span<const uint8_t>(&byte, 1), Clock::now() + kByteWriteLimit);
    return written && *written == 1;
}

// A read that returns no byte is retried until end, while a read error ends the wait at once;
// either way, no byte gives nullopt.
std::optional<uint8_t> LoaderChannel::readByte(Clock::time_point end) {
    std::array<uint8_t, 1> byte{};
    while (Clock::now() < end) {
        auto read = line_.read(byte, end);
        if (!read)
            return std::nullopt;
        if (*read == 1)
            return byte[0];
    }
    return std::nullopt;
}

std::optional<uint8_t> LoaderChannel::waitWindow() { return readByte(Clock::now() + kWaitWindow); }

// Without withCheck the channel comes back unchecked. With it, the check frame is written and
// ConnectionCheck judges the answer bytes; on any failure the channel is dropped and null is
// returned.
std::unique_ptr<LoaderChannel> OpenLoaderChannel(const UpgradeState& state, UpgradeUi& ui, bool withCheck) {
    auto channel = LoaderChannel::open(state.loaderPortName);
    if (!channel || !withCheck)
        return channel;
    if (!channel->write(kCheckFrame))
        return nullptr;
    // One deadline covers the whole answer, not each byte.
    Clock::time_point end = Clock::now() + kWaitWindow;
    ConnectionCheck check;
    while (check.wantsMore()) {
        auto byte = channel->readByte(end);
        if (!byte)
            break;
        check.take(*byte);
    }
    switch (check.verdict()) {
    case ConnectionCheck::Verdict::Passed:
        return channel;
    case ConnectionCheck::Verdict::FailedWithMessage:
        ui.showMessage(kDownloadCaption, check.failureMessage(), MessageIcon::None, false);
        return nullptr;
    case ConnectionCheck::Verdict::FailedQuietly:
        return nullptr;
    }
    return nullptr;
}

// The first byte of each block is its sequence number. That byte wraps at 256, so for a
// four-megabyte image any block counted past kStandardBlockLimit adds 256: sequence 4 there is
// position 260 of kFourMegabyteBlockLimit.
int progressPercent(uint8_t sequence, int blockNumber, MemoryVariant variant) {
    if (variant == MemoryVariant::Standard)
        return sequence * 100 / kStandardBlockLimit;
    int position = blockNumber > kStandardBlockLimit ? sequence + 256 : sequence;
    return position * 100 / kFourMegabyteBlockLimit;
}

// Shows one more than the percentage, right-aligned in three places: 49 gives "( 50%)".
std::string percentText(int percent) {
    char text[16];
    std::snprintf(text, sizeof text, "(%3d%%)", percent + 1);
    return text;
}

namespace {

// One download: the channel, the image and the answer byte, for as long as
// the transfer lasts.
class Transfer {
public:
    Transfer(UpgradeState& state, UpgradeUi& ui, LoaderChannel& channel, ImageFile& image)
        : state_(state), ui_(ui), channel_(channel), image_(image) {}

    // Completed here only means the loader was entered and start may follow. Up to kEntryWindows
    // waits: kGoOn enters, kSendAgain refuses, and running out of windows is a read error.
    DownloadEnd enterLoader() {
        if (!channel_.write(kEntryFrame)) {
            ui_.logLine(kWriteErrorLine);
            return DownloadEnd::WriteError;
        }
        for (int window = 0; window < kEntryWindows; ++window) {
            awaitAnswer();
            if (answerByte_ == kGoOn)
                return DownloadEnd::Completed;
            if (answerByte_ == kSendAgain) {
                ui_.logLine(loadString(text::kDisconnectedStep2));
                return DownloadEnd::EntryRefused;
            }
        }
        ui_.logLine(kReadErrorLine);
        return DownloadEnd::ReadError;
    }

    bool start() {
        channel_.writeByte(kGoOn);
        for (int window = 0; window < kStartWindows; ++window) {
            awaitAnswer();
            if (answerByte_ == kGoOn)
                return true;
        }
        ui_.logLine(loadString(text::kDisconnectedStep3));
        return false;
    }

    DownloadEnd sendBlocks() {
        ui_.logLine(loadString(text::kTransferStarts));
        const int limit = blockLimit(state_.memory);
        std::vector<uint8_t> block;
        // blockCount also counts the read that finds the file's end, so the test below stops after
        // at most limit blocks: with a limit of 2, the third read makes it 3 and ends the transfer
        // without sending that block.
        int blockCount = 0;
        int budget = kRepeatBudget;
        bool readNext = true;
        std::optional<int> shownPercent;
        int percent = 0;
        std::size_t lastRead = 0;
        for (;;) {
            // readNext stays false after kSendAgain, so the same block buffer goes out again
            // without a new read.
            if (readNext) {
                lastRead = image_.readBlock(block);
                ++blockCount;
                if (lastRead > 0)
                    percent = progressPercent(block[0], blockCount, state_.memory);
            }
            // The end is tested before a stop request, so a stop after the last block still ends
            // as Completed.
            if (lastRead == 0 || blockCount > limit)
                return finish();
            if (ui_.stopRequested())
                return fail();
            if (lastRead < kBlockSize) {
                // The file shrank since it was checked: never send a part block.
                ui_.logLine(ImagePath(state_) + std::string(kPartBlockImage));
                return DownloadEnd::PartBlock;
            }
            // A line that takes no more bytes (hung up) cannot have carried
            // the block: the terminal waits in its loader with a part image,
            // which is the failed transfer's case, not the end's.
            bool carried = true;
            // writeByte runs before the &&, so every byte of the block is still attempted after
            // one fails; the block counts as carried only if all of them went out.
            for (uint8_t byte : block)
                carried = channel_.writeByte(byte) && carried;
            if (!carried)
                return fail();

            bool resend = false;
            // kGoOn refills the repeat budget and moves on. kSendAgain spends one repeat, and with
            // none left the transfer fails.
            for (int window = 0; window < kVerdictWindows; ++window) {
                awaitAnswer();
                if (answerByte_ == kGoOn) {
                    budget = kRepeatBudget;
                    readNext = true;
                    break;
                }
                if (answerByte_ == kSendAgain) {
                    if (budget == 0)
                        return fail();
                    --budget;
                    readNext = false;
                    resend = true;
                    break;
                }
            }
            if (resend)
                continue;
            if (readNext)
                ui_.blockAccepted(blockCount);
            // shownPercent starts empty, so the first accepted block always updates the bar; after
            // that, only a changed percentage repaints.
            if (readNext && shownPercent != percent) {
                std::string textShown = percentText(percent);
                ui_.setProgress(percent);
                ui_.repaint();
                ui_.setPercentText(textShown);
                shownPercent = percent;
            }
        }
    }

private:
    // A window with no byte leaves answerByte_ at the last byte received.
    void awaitAnswer() {
        if (auto byte = channel_.waitWindow())
            answerByte_ = *byte;
    }

    DownloadEnd finish() {
        ui_.logLine(loadString(text::kFinishing));
        ui_.logLine(loadString(text::kFinished));
        ui_.logLine(loadString(text::kPowerCycle));
        return DownloadEnd::Completed;
    }

    // Tells the user how to recover, using the old-ROM wording for models numbered below
    // kModelQp9000dlx on an old ROM, and leaves only Rerun enabled.
    DownloadEnd fail() {
        ui_.logLine(loadString(text::kFailedReleased));
        ui_.logLine(loadString(text::kFailedKeepPower));
        ui_.logLine(loadString(text::kFailedWaitForTel1));
        bool oldLoader = state_.selectedModel < kModelQp9000dlx && state_.oldRom;
        ui_.logLine(loadString(oldLoader ? text::kFailedTel1OffOldRom : text::kFailedTel1Off));
        ui_.logLine(loadString(text::kFailedPressRerun));
        ui_.setRerunEnabled(true);
        ui_.setRunEnabled(false);
        return DownloadEnd::Failed;
    }

    UpgradeState& state_;
    UpgradeUi& ui_;
    LoaderChannel& channel_;
    ImageFile& image_;
    uint8_t answerByte_ = 0;
};

} // namespace

DownloadEnd DownloadImage(UpgradeState& state, UpgradeUi& ui, bool enterLoader) {
    RaisedThreadPriority priority;
    if (enterLoader)
        QueryMemory(state);

    // The image is looked at before anything goes to the terminal: one that
    // would end in a part block is never sent.
    std::string imagePath = ImagePath(state);
    auto resolved = resolvePath(imagePath);
    std::unique_ptr<ImageFile> image = resolved ? ImageFile::open(*resolved) : nullptr;
    if (image && !image->sendsWholeBlocks(blockLimit(state.memory))) {
        ui.logLine(imagePath + std::string(kPartBlockImage));
        return DownloadEnd::PartBlock;
    }

    // The channel is opened before a missing image is reported, so NoChannel comes first when both
    // fail.
    auto channel = OpenLoaderChannel(state, ui, enterLoader);
    if (!channel)
        return DownloadEnd::NoChannel;
    if (!image)
        return DownloadEnd::NoImage;

    Transfer transfer(state, ui, *channel, *image);
    if (enterLoader) {
        DownloadEnd entry = transfer.enterLoader();
        if (entry != DownloadEnd::Completed)
            return entry;
    }
    if (!transfer.start())
        return DownloadEnd::NoStart;
    return transfer.sendBlocks();
}

} // namespace lumitra::wload30d
