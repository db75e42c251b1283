#include "lumitra/wload30d/connection_check.h"

#include <algorithm>
#include <cstdio>

#include "lumitra/wload30d/string_table.h"

namespace lumitra::wload30d {

namespace {

bool belongsToAnswer(uint8_t byte) {
    return byte == kDle || byte == kDc1 || byte == '\n' || byte == '\r' || byte == ' ' || (byte >= 'A' && byte <= 'Z');
}

constexpr std::string_view kOkLine = "\r\nOK\r\n";

} // namespace

void ConnectionCheck::take(uint8_t byte) {
    if (!wantsMore())
        return;
    buffer_[stored_] = byte;
    // A "K" late in the answer would move the limit past the buffer's end:
    // the collection stops at the buffer's end instead.
    if (byte == 'K')
        positionLimit_ = std::min(stored_ + 4, buffer_.size());
    if (!belongsToAnswer(byte))
        ++strays_;
    ++stored_;
}

ConnectionCheck::Verdict ConnectionCheck::verdict() const {
    if (stored_ < positionLimit_ || strays_ >= kStrayLimit)
        return Verdict::FailedWithMessage;
    std::string_view answer(reinterpret_cast<const char*>(buffer_.data()), stored_);
    return answer.find(kOkLine) != std::string_view::npos ? Verdict::Passed : Verdict::FailedQuietly;
}

std::string ConnectionCheck::failureMessage() const {
    char text[64];
    std::snprintf(text, sizeof text, "COM Port Connect fail, Retry %d.%d", strays_, static_cast<int>(positionLimit_));
    return text;
}

} // namespace lumitra::wload30d
