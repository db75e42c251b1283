#include "lumitra/wload30d/queries.h"

#include <algorithm>
#include <array>

#include "lumitra/devicelink/port_lookup.h"
#include "lumitra/devicelink/terminal_model.h"
#include "lumitra/devicelink/version.h"
#include "lumitra/wload30d/model_table.h"

namespace lumitra::wload30d {

using devicelink::SyncConnection;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::string_view kDevicePrefix = "\\\\.\\";

// Writes a query and reads its answer within the window that begins just
// after the write. Nothing when the port cannot be had or the write fails.
std::optional<std::string> ask(UpgradeState& state, std::string_view query, std::size_t answerSize,
                               std::optional<SyncConnection>* keepOpen = nullptr,
                               Clock::time_point* windowEnd = nullptr) {
    auto line = openQueryLine(state);
    if (!line || !line->writeAll(query))
        return std::nullopt;
    Clock::time_point end = Clock::now() + kAnswerWindow;
    std::string answer = readAnswerBytes(*line, answerSize, end);
    if (windowEnd)
        *windowEnd = end;
    if (keepOpen)
        *keepOpen = std::move(line);
    return answer;
}

} // namespace

std::optional<SyncConnection> openQueryLine(UpgradeState& state) {
    std::string hardwareKey;
    if (devicelink::ModelLookup(hardwareKey) == devicelink::TerminalModel::Unknown)
        return std::nullopt;
    state.hardwareKey = hardwareKey;
    auto id = devicelink::GetComId(devicelink::instanceKey(hardwareKey, 0), true, devicelink::Tracing::Off);
    if (!id)
        return std::nullopt;
    state.loaderPortName = id->attachedTo;
    auto line = SyncConnection::open(std::string(kDevicePrefix) + id->portName);
    if (!line || !devicelink::SetupCom(*line, kLoaderBaudRate))
        return std::nullopt;
    return line;
}

std::string readAnswerBytes(SyncConnection& line, std::size_t count, Clock::time_point end) {
    std::string answer;
    while (answer.size() < count && Clock::now() < end) {
        std::array<uint8_t, 1> byte{};
        auto read = line.read(byte, end);
        if (!read)
            break;  // the line failed: what came is all there is
        if (*read == 1)
            answer.push_back(static_cast<char>(byte[0]));
    }
    return answer;
}

std::optional<std::string> versionFromAnswer(std::string_view answer) {
    if (answer.size() < kVersionAnswerSize)
        return std::nullopt;
    // Bytes 3 to 6 (from 1) are the digits. Anything else there (noise on
    // the line, a refusal such as "ERROR1") is no version: shown, it would
    // put line noise in the log and decide whether the firmware is old.
    const std::string_view digits = answer.substr(2, 4);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::string version = devicelink::buildVersionText(digits);
    if (version.size() > kVersionTextLimit)
        version.resize(kVersionTextLimit);
    return version;
}

int modelFromAnswer(std::string_view answer) {
    if (answer.size() < kModelAnswerSize)
        return kNoModel;
    answer = answer.substr(0, kModelAnswerSize);
    for (const IdentificationAnswer& known : kIdentificationAnswers)
        if (answer.find(known.text) != std::string_view::npos)
            return known.model;
    return kNoModel;
}

bool QueryVersion(UpgradeState& state) {
    auto answer = ask(state, kVersionQuery, kVersionAnswerSize);
    auto version = answer ? versionFromAnswer(*answer) : std::nullopt;
    if (!version)
        return false;
    state.romVersion = *version;
    return true;
}

bool QueryMemory(UpgradeState& state) {
    std::optional<SyncConnection> line;
    Clock::time_point windowEnd{};
    auto answer = ask(state, kMemoryQuery, kMemoryAnswerSize, &line, &windowEnd);
    bool fourMegabytes = answer && *answer == kFourMegabyteAnswer;
    state.memory = fourMegabytes ? MemoryVariant::FourMegabytes : MemoryVariant::Standard;
    if (!line)
        return false;
    if (fourMegabytes) {
        // The final result line: what comes does not change the answer.
        readAnswerBytes(*line, kMemoryTrailerSize, Clock::now() + kAnswerWindow);
    } else {
        // One more byte, bounded by what is left of the window.
        readAnswerBytes(*line, 1, windowEnd);
    }
    return fourMegabytes;
}

int QueryModel(UpgradeState& state) {
    auto answer = ask(state, kModelQuery, kModelAnswerSize);
    return answer ? modelFromAnswer(*answer) : kNoModel;
}

} // namespace lumitra::wload30d
