#pragma once
// The terminal's AT command lines. Each command line ends with a carriage
// return; the configuration write commands get their hexadecimal payload and
// the carriage return from the caller.

#include <string_view>

namespace lumitra::devicelink {

inline constexpr std::string_view kCommandProbe = "AT\r";          // any answer counts
inline constexpr std::string_view kCommandVersion = "AT#V\r";      // 8 bytes, four digits
inline constexpr std::string_view kCommandReadRecord = "AT#LD\r";  // 256 hexadecimal characters

// Switch-type defaults, one per switch type, and the one sent when there is
// no switch-type page to ask.
inline constexpr std::string_view kCommandDefaultsHanaroTdx100 = "AT!111\r";
inline constexpr std::string_view kCommandDefaultsTdx1B = "AT!101\r";
inline constexpr std::string_view kCommandDefaultsTdx10A = "AT!102\r";
inline constexpr std::string_view kCommandDefaultsKoreaTelecomTdx100 = "AT!103\r";
inline constexpr std::string_view kCommandDefaultsAtt = "AT!104\r";
inline constexpr std::string_view kCommandDefaultsWithoutPage = "AT#DNJH\r";

// Configuration write: first half + 120 hexadecimal characters + CR, second
// half likewise, then the commit + '%' + two hexadecimal characters + CR.
inline constexpr std::string_view kCommandWriteFirstHalf = "AT#DNA";
inline constexpr std::string_view kCommandWriteSecondHalf = "AT#DNB";
inline constexpr std::string_view kCommandWriteCommit = "AT#DN";

// The digits of every hexadecimal text the terminal exchanges (upper case).
inline constexpr std::string_view kHexDigits = "0123456789ABCDEF";

} // namespace lumitra::devicelink
