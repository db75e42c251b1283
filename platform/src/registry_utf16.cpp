/*
 * Converts text between UTF-8, UTF-16LE and CP949 for the registry's file formats. decodeUtf8 is
 * the one UTF-8 decoder: utf8ToUtf16Le uses it to turn each sequence into one or two 16-bit units,
 * and firstNonUtf8Byte uses it to find the first byte it had to replace. utf16LeToUtf8 goes the
 * other way through appendUtf8, and CP949 goes through iconv, opened and closed on each call.
 */
#include "registry_utf16.h"

#include <iconv.h>

namespace lumitra::platform::registry_detail {

namespace {

// U+FFFD, put in place of malformed input in both directions.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[position], advancing position; a
// malformed, overlong or surrogate sequence decodes as one replacement
// character for its first byte.
char32_t decodeUtf8(std::string_view text, size_t& position) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byte(position);
    // The length comes from the lead byte's high bits: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3
    // and 11110xxx is 4. A stray continuation byte (10xxxxxx) or any byte from 0xF8 up gets 0 and
    // is replaced. For example, 0xC3 >> 5 is 6, so its length is 2.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 1) {
        ++position;
        return lead;
    }
    // A sequence cut off by the end of the text is replaced; only the lead byte is consumed, so
    // the bytes after it are decoded afresh.
    if (length == 0 || position + length > text.size()) {
        ++position;
        return kReplacement;
    }
    // Keeps the lead byte's payload bits: 0x7F >> 2 = 0x1F keeps five bits for length 2, 0x0F four
    // for length 3, 0x07 three for length 4.
    char32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        uint8_t next = byte(position + i);
        // Only the lead byte is consumed, so this non-continuation byte starts the next decode.
        if ((next & 0xC0) != 0x80) {
            ++position;
            return kReplacement;
        }
        code = (code << 6) | (next & 0x3F);
    }
    // The smallest code point each length may carry, indexed by length, rejects overlong forms. C0
    // 80 decodes to 0, which is below 0x80, so it is replaced. C3 A9 gives (0x03 << 6) | 0x29 =
    // 0xE9, which is accepted and advances the position by 2.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++position;
        return kReplacement;
    }
    position += length;
    return code;
}

// Expects code <= 0x10FFFF, which holds for everything decodeUtf8 returns and for the surrogate
// pairs joined below.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Low byte first, as UTF-16LE needs.
void appendUnit(std::vector<uint8_t>& out, char32_t unit) {
    out.push_back(static_cast<uint8_t>(unit & 0xFF));
    out.push_back(static_cast<uint8_t>(unit >> 8));
}

} // namespace

std::vector<uint8_t> utf8ToUtf16Le(std::string_view utf8) {
    std::vector<uint8_t> out;
    out.reserve(utf8.size() * 2);
    size_t position = 0;
    while (position < utf8.size()) {
        char32_t code = decodeUtf8(utf8, position);
        // Code points above the BMP become a surrogate pair. U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD800 + 0x3D = 0xD83D and then 0xDC00 + 0x200 = 0xDE00. decodeUtf8 never returns
        // a surrogate, so the output holds no unpaired ones.
        if (code >= 0x10000) {
            code -= 0x10000;
            appendUnit(out, 0xD800 + (code >> 10));
            appendUnit(out, 0xDC00 + (code & 0x3FF));
        } else {
            appendUnit(out, code);
        }
    }
    return out;
}

std::optional<std::string> utf16LeToUtf8(const uint8_t* bytes, size_t size) {
    if (size % 2 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(size);
    size_t units = size / 2;
    auto unitAt = [&](size_t i) { return static_cast<char32_t>(bytes[2 * i] | bytes[2 * i + 1] << 8); };
    for (size_t i = 0; i < units; ++i) {
        char32_t unit = unitAt(i);
        // A high surrogate followed by a low one joins into one code point, and both units are
        // consumed. A lone high surrogate, or a low one with no high surrogate before it, becomes
        // one replacement character and consumes only its own unit.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units && unitAt(i + 1) >= 0xDC00 && unitAt(i + 1) <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::optional<size_t> firstNonUtf8Byte(std::string_view text) {
    size_t position = 0;
    while (position < text.size()) {
        const size_t start = position;
        const char32_t code = decodeUtf8(text, position);
        // A replacement character written as such is three bytes; one that
        // stands for a malformed byte advanced by one.
        if (code == kReplacement && position - start == 1)
            return start;
    }
    return std::nullopt;
}

std::optional<std::string> cp949ToUtf8(std::string_view text, size_t& failedAt) {
    // When no CP949 converter can be opened, the failure is reported at offset 0.
    iconv_t converter = iconv_open("UTF-8", "CP949");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        failedAt = 0;
        return std::nullopt;
    }
    // Sized for three output bytes per input byte, plus a little slack.
    std::string out(text.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* outNext = out.data();
    size_t outLeft = out.size();
    // Every CP949 character takes at most three bytes of UTF-8, so the output
    // never runs short; any failure is a byte that is not CP949.
    const size_t converted = iconv(converter, &in, &inLeft, &outNext, &outLeft);
    iconv_close(converter);
    // iconv returns -1 on an invalid or truncated sequence. The bytes consumed by then give the
    // offset of the first byte it could not convert.
    if (converted == static_cast<size_t>(-1) || inLeft != 0) {
        failedAt = text.size() - inLeft;
        return std::nullopt;
    }
    // Drops the unused tail of the buffer.
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace lumitra::platform::registry_detail
