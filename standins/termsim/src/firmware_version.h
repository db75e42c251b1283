#pragma once
// The version of the firmware the terminal runs. On the line it is four
// decimal digits (two for the major number, two for the minor one); people
// write it as "2.62".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace termsim {

class FirmwareVersion {
public:
    // "2.62" or "10.20": one or two digits, a point, exactly two digits.
    static std::optional<FirmwareVersion> parse(std::string_view text);

    // The version an image carries in its last two bytes: the major number in
    // the last byte, the minor one before it, each written in hexadecimal.
    // Only versions whose hexadecimal digits are all decimal ones fit the
    // four-digit answer; others give nothing.
    static std::optional<FirmwareVersion> fromImageTrailer(uint8_t minorByte, uint8_t majorByte);

    std::string digits() const;  // "0262"
    std::string text() const;    // "2.62"

    bool operator==(const FirmwareVersion&) const = default;

private:
    FirmwareVersion(int major, int minor) : major_(major), minor_(minor) {}
    int major_;
    int minor_;
};

} // namespace termsim
