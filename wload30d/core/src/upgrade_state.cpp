/*
 * Two version-text rules: which ROM versions count as old, and a case-insensitive comparison of
 * version texts.
 */
#include "lumitra/wload30d/upgrade_state.h"

namespace lumitra::wload30d {

bool isOldRom(std::string_view romVersion) {
    // Any text containing "2.00" or "1." anywhere is old, so "2.00" and "1.02" are old while
    // "2.62" is not.
    return romVersion.find("2.00") != std::string_view::npos || romVersion.find("1.") != std::string_view::npos;
}

int compareVersionTexts(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    for (std::size_t i = 0;; ++i) {
        int left = i < a.size() ? lower(a[i]) : 0;
        int right = i < b.size() ? lower(b[i]) : 0;
        if (left != right || left == 0)
            return left - right;
    }
}

} // namespace lumitra::wload30d
