#pragma once
// The terminal's final result to a command, and how it is read.
//
// A reply is framed as CR LF, text, CR LF. It is read at most 10 bytes (the
// longest regular reply, CR LF "ERROR1" CR LF, is exactly 10), and it ends at
// the fourth carriage return or line feed. Longer replies are cut and so not
// recognised. Nothing after the reply's end is read: it stays on the line.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "lumitra/platform/time.h"

namespace lumitra::devicelink {

class SyncConnection;

enum class ReplyCode : int {
    Ok = -1,                 // "OK"
    OtherTwoCharacters = 0,  // any other line of exactly two characters
    Error1 = 1,              // "ERROR1": a telephone is in use
    Error2 = 2,              // "ERROR2": too little data
    Error3 = 3,              // "ERROR3": checksum error
    Unrecognised = 4,        // anything else, including nothing
};
const char* toString(ReplyCode code);

inline constexpr std::size_t kReplyByteLimit = 10;
inline constexpr int kReplyLineEnds = 4;
inline constexpr platform::Milliseconds kReplyBudget{100000};

// Collects reply bytes: whether the reply is complete, and its text without
// the line ends.
class ReplyAssembler {
public:
    // Takes one received byte; true once the reply is complete (its fourth
    // line end, or the byte limit).
    bool take(uint8_t byte);
    bool complete() const { return lineEnds_ >= kReplyLineEnds || received_ >= kReplyByteLimit; }
    // How many bytes may be read at once without reading past the reply's
    // end: the reply cannot be complete before the last of them.
    std::size_t bytesSafeToRead() const;
    std::size_t received() const { return received_; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
    std::size_t received_ = 0;
    int lineEnds_ = 0;
};

// What a reply text says, compared without regard to case.
ReplyCode classifyReply(std::string_view text);

// `ReadReply`: reads and classifies the final result line within `budget`.
// Closes the connection itself on every result except Ok; on Ok the caller
// still owns the open connection.
ReplyCode ReadReply(SyncConnection& connection, platform::Milliseconds budget = kReplyBudget);

} // namespace lumitra::devicelink
