/*
 * Converts firmware versions between the dotted text people type, the two hex-written trailer
 * bytes of an image and the four-digit line form.
 */
#include "firmware_version.h"

namespace termsim {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a byte as two decimal digits: 0x62 gives 62, while 0x2A gives nothing.
std::optional<int> decimalFromHexByte(uint8_t byte) {
    int high = byte >> 4, low = byte & 0x0F;
    if (high > 9 || low > 9)
        return std::nullopt;
    return high * 10 + low;
}

// Expects 0 to 99, the range parse and decimalFromHexByte produce; 2 becomes "02".
std::string twoDigits(int value) {
    return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

} // namespace

std::optional<FirmwareVersion> FirmwareVersion::parse(std::string_view text) {
    size_t point = text.find('.');
    // The point must sit at index 1 or 2 with exactly two characters after it: "2.62" passes,
    // "123.45" and "2.6" do not.
    if (point == std::string_view::npos || point == 0 || point > 2 || text.size() != point + 3)
        return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != point && !isDigit(text[i]))
            return std::nullopt;
    int major = 0;
    for (size_t i = 0; i < point; ++i)
        major = major * 10 + (text[i] - '0');
    int minor = (text[point + 1] - '0') * 10 + (text[point + 2] - '0');
    return FirmwareVersion(major, minor);
}

std::optional<FirmwareVersion> FirmwareVersion::fromImageTrailer(uint8_t minorByte, uint8_t majorByte) {
    auto major = decimalFromHexByte(majorByte);
    auto minor = decimalFromHexByte(minorByte);
    if (!major || !minor)
        return std::nullopt;
    return FirmwareVersion(*major, *minor);
}

std::string FirmwareVersion::digits() const {
    return twoDigits(major_) + twoDigits(minor_);
}

std::string FirmwareVersion::text() const {
    // The major number is not padded here, unlike in digits.
    return std::to_string(major_) + "." + twoDigits(minor_);
}

} // namespace termsim
