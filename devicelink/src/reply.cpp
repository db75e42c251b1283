#include "lumitra/devicelink/reply.h"

#include <algorithm>
#include <array>
#include <utility>

#include "lumitra/platform/time.h"
#include "lumitra/devicelink/sync_connection.h"
#include "lumitra/devicelink/trace.h"
#include "lumitra/platform/environment.h"

namespace lumitra::devicelink {

namespace {

// A read that fails at once (a line that hung up) is tried again after this
// pause, so the retries until the budget runs out do not spin.
constexpr platform::Milliseconds kFailedReadPause{10};

bool isLineEnd(uint8_t byte) { return byte == '\r' || byte == '\n'; }

} // namespace

const char* toString(ReplyCode code) {
    switch (code) {
    case ReplyCode::Ok: return "OK";
    case ReplyCode::OtherTwoCharacters: return "other two-character reply";
    case ReplyCode::Error1: return "ERROR1";
    case ReplyCode::Error2: return "ERROR2";
    case ReplyCode::Error3: return "ERROR3";
    case ReplyCode::Unrecognised: return "unrecognised reply";
    }
    return "?";
}

bool ReplyAssembler::take(uint8_t byte) {
    if (complete())
        return true;
    ++received_;
    if (isLineEnd(byte))
        ++lineEnds_;
    else
        text_ += static_cast<char>(byte);
    return complete();
}

std::size_t ReplyAssembler::bytesSafeToRead() const {
    if (complete())
        return 0;
    return std::min(static_cast<std::size_t>(kReplyLineEnds - lineEnds_), kReplyByteLimit - received_);
}

ReplyCode classifyReply(std::string_view text) {
    if (text.size() == 2)
        return platform::equalsIgnoreCase(text, "OK") ? ReplyCode::Ok : ReplyCode::OtherTwoCharacters;
    static constexpr std::array<std::pair<std::string_view, ReplyCode>, 3> errors{{
        {"ERROR1", ReplyCode::Error1},
        {"ERROR2", ReplyCode::Error2},
        {"ERROR3", ReplyCode::Error3},
    }};
    for (const auto& [reply, code] : errors)
        if (platform::equalsIgnoreCase(text, reply))
            return code;
    return ReplyCode::Unrecognised;
}

ReplyCode ReadReply(SyncConnection& connection, platform::Milliseconds budget) {
    platform::Clock& clock = platform::currentClock();
    platform::TimePoint start = clock.now();
    platform::TimePoint end = start + budget;
    trace("ConfigSet delay2:4=%d\n", static_cast<int>(platform::tickCount()));

    // Each read blocks until all its bytes came; asking only for as many as
    // cannot run past the reply's end, it is as exact as single-byte reads
    // and takes a regular reply in two to four reads.
    ReplyAssembler reply;
    std::array<uint8_t, kReplyByteLimit> bytes;
    while (connection.isOpen()) {
        std::span<uint8_t> wanted(bytes.data(), reply.bytesSafeToRead());
        auto count = connection.read(wanted, platform::realDeadline(end));
        for (std::size_t i = 0; count && i < *count; ++i)
            reply.take(bytes[i]);
        if (!count && clock.now() < end)
            clock.sleepFor(std::min(kFailedReadPause, std::chrono::duration_cast<platform::Milliseconds>(end - clock.now())));
        if (reply.complete() || clock.now() >= end)
            break;
    }

    const std::string& text = reply.text();
    trace("PosSubbuf%d: subbuf%s\n", static_cast<int>(text.size()), text.c_str());
    trace("ConfigSet delay3=%d\n", static_cast<int>(platform::millisecondsSince(start)));
    trace("ConfigSet:result=%s\n", text.c_str());

    ReplyCode code = classifyReply(text);
    if (code == ReplyCode::Ok)
        return code;
    if (code != ReplyCode::OtherTwoCharacters)
        trace("ReadComm fail\n");
    connection.close();
    return code;
}

} // namespace lumitra::devicelink
