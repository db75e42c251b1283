#pragma once
// The check that the terminal answers before its loader is entered: a
// DLE-framed "AT", whose answer must carry CR LF "OK" CR LF.
//
// The answer is collected byte by byte under two limits. The position limit
// starts at 20 and becomes the position of a "K" plus 4, so the collection
// ends a few bytes after "OK". Bytes that cannot belong to an answer (not
// DLE, DC1, LF, CR, space or "A" ... "Z") are strays; nine of them end it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumitra::wload30d {

inline constexpr uint8_t kDle = 0x10;
inline constexpr uint8_t kDc1 = 0x11;
inline constexpr std::string_view kCheckFrame = "\x10\x11" "AT\r" "\x10" "1";
inline constexpr std::string_view kAccessCommand = "BF*&~^%$#+!)(~^*\r";
inline constexpr std::string_view kEntryFrame = "\x10\x11" "BF*&~^%$#+!)(~^*\r" "\x10" "1";
static_assert(kCheckFrame.size() == 7 && kAccessCommand.size() == 17 && kEntryFrame.size() == 21);

class ConnectionCheck {
public:
    static constexpr std::size_t kInitialPositionLimit = 20;
    static constexpr int kStrayLimit = 9;

    enum class Verdict { Passed, FailedQuietly, FailedWithMessage };

    // Whether another byte is to be read.
    bool wantsMore() const { return stored_ < positionLimit_ && strays_ < kStrayLimit; }
    void take(uint8_t byte);

    Verdict verdict() const;
    // "COM Port Connect fail, Retry <strays>.<position limit>"
    std::string failureMessage() const;

    std::size_t stored() const { return stored_; }
    std::size_t positionLimit() const { return positionLimit_; }
    int strays() const { return strays_; }

private:
    std::array<uint8_t, 24> buffer_{};
    std::size_t stored_ = 0;
    std::size_t positionLimit_ = kInitialPositionLimit;
    int strays_ = 0;
};

} // namespace lumitra::wload30d
