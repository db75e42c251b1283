#include "lumitra/devicelink/version.h"

#include <array>

#include "lumitra/platform/time.h"
#include "lumitra/devicelink/commands.h"
#include "lumitra/devicelink/reply.h"
#include "lumitra/devicelink/sync_connection.h"
#include "lumitra/devicelink/trace.h"

namespace lumitra::devicelink {

namespace {

constexpr platform::Milliseconds kFailedReadPause{10};

// Reads the answer one byte at a time until it is complete or the budget,
// counted from `start`, is spent.
std::string readVersionAnswer(SyncConnection& connection, platform::TimePoint start) {
    platform::Clock& clock = platform::currentClock();
    platform::TimePoint end = start + kVersionBudget;
    std::string answer;
    while (answer.size() < kVersionAnswerSize && clock.now() < end) {
        uint8_t byte = 0;
        auto count = connection.read({&byte, 1}, platform::realDeadline(end));
        if (count == 1)
            answer += static_cast<char>(byte);
        else if (!count)
            clock.sleepFor(std::min(kFailedReadPause, std::chrono::duration_cast<platform::Milliseconds>(end - clock.now())));
    }
    return answer;
}

// The first two digits, a point and the last two. A zero byte ends the text
// early, as in any C string the terminal's bytes land in.
std::string dottedVersion(std::string_view fourDigits) {
    auto pair = [fourDigits](std::size_t at) {
        return at < fourDigits.size() ? fourDigits.substr(at, 2) : std::string_view{};
    };
    std::string text;
    text += pair(0);
    text += '.';
    text += pair(2);
    return text.substr(0, text.find('\0'));
}

std::string withoutLeadingZero(std::string_view text) {
    if (text.starts_with('0'))
        text.remove_prefix(1);
    return std::string(text);
}

// The four digits stand in bytes 3 to 6 of "\r\nDDDD\r\n".
std::string versionFromAnswer(std::string_view answer) {
    std::string_view digits = answer.substr(2, 4);
    for (char digit : digits)
        trace("isdigit:%d\n", static_cast<int>(static_cast<unsigned char>(digit)));
    std::string dotted = dottedVersion(digits);
    trace("version info=%s\n", dotted.c_str());
    return withoutLeadingZero(dotted);
}

} // namespace

std::string buildVersionText(std::string_view fourDigits) {
    return withoutLeadingZero(dottedVersion(fourDigits));
}

// The version is unknown: nothing was asked of the terminal, or it did not
// answer, so there is no final result to wait for either.
bool unknownVersion(std::string& versionText) {
    versionText = kUnknownVersionText;
    trace("ver:%s\n", versionText.c_str());
    return false;
}

bool ReadVersion(SyncConnection& connection, std::string& versionText, platform::TimePoint start) {
    if (!SetupCom(connection))
        return unknownVersion(versionText);
    if (!connection.writeAll(kCommandVersion)) {
        trace("WriteComm err\n");
        return unknownVersion(versionText);
    }
    std::string answer = readVersionAnswer(connection, start);
    trace("Version Response:%d bytes\n", static_cast<int>(answer.size()));
    if (answer.size() < kVersionAnswerSize) {
        versionText = kUnknownVersionText;
        return false;
    }
    versionText = versionFromAnswer(answer);
    trace("ver:%s\n", versionText.c_str());
    return ReadReply(connection) == ReplyCode::Ok;
}

bool QueryVersion(std::string& versionText) {
    platform::TimePoint start = platform::currentClock().now();
    auto connection = beginTransaction();
    if (!connection) {
        versionText = kUnknownVersionText;
        return false;
    }
    return ReadVersion(*connection, versionText, start);
}

} // namespace lumitra::devicelink
