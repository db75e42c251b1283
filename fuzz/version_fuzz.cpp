// The terminal's version digits as they arrive: any four bytes.

#include "lumitra/devicelink/version.h"
#include "property.h"

#include <cstdint>
#include <string_view>

using namespace lumitra::devicelink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view digits(reinterpret_cast<const char*>(data), size);
    const std::string text = buildVersionText(digits);
    // Two characters, a point and two more at most, cut at a zero byte.
    FUZZ_PROPERTY(text.size() <= 5);
    FUZZ_PROPERTY(text.find('\0') == std::string::npos);
    return 0;
}
