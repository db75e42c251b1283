/*
 * Escapes line bytes into readable text and back, and appends each transcript entry to the file as
 * one prefixed line. unescapeBytes reverses escapeBytes for the escapes it produces, and it also
 * accepts lowercase hex digits. writeLine builds the whole line first, then loops over write to
 * cover interrupted and short writes. Until open succeeds, every entry is dropped.
 */
#include "transcript.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace termsim {

std::string escapeBytes(std::span<const uint8_t> bytes) {
    // Hex escapes use uppercase digits, so byte 0x02 becomes "\x02".
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t byte : bytes) {
        switch (byte) {
        case '\r': text += "\\r"; break;
        case '\n': text += "\\n"; break;
        case '\t': text += "\\t"; break;
        case '\\': text += "\\\\"; break;
        default:
            // Control bytes other than the three named ones, and every byte from 0x7F up, are
            // written as hex.
            if (byte >= 0x20 && byte < 0x7F) {
                text += static_cast<char>(byte);
            } else {
                text += "\\x";
                text += kHex[byte >> 4];
                text += kHex[byte & 0x0F];
            }
        }
    }
    return text;
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

// Unescaped characters are copied as they are, so "A\x41" gives "AA". A trailing backslash, an
// unknown letter after it, or "\x" without two hex digits yields nothing.
std::optional<std::string> unescapeBytes(std::string_view text) {
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        // The pre-increment moves onto the escape letter and catches a backslash that ends the
        // text.
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case 'r': bytes += '\r'; break;
        case 'n': bytes += '\n'; break;
        case 't': bytes += '\t'; break;
        case '\\': bytes += '\\'; break;
        case 'x': {
            int high = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
            int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
            if (high < 0 || low < 0)
                return std::nullopt;
            // "\x7f" gives 7 * 16 + 15 = 127.
            bytes += static_cast<char>(high << 4 | low);
            // This skips the two hex digits; the loop's own increment moves past the second.
            i += 2;
            break;
        }
        default: return std::nullopt;
        }
    }
    return bytes;
}

Transcript::~Transcript() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool Transcript::open(const std::filesystem::path& file, std::string* error) {
    // Appending keeps the history of earlier runs. O_CLOEXEC keeps the descriptor out of child
    // processes.
    fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        *error = "cannot open the transcript " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void Transcript::fromPc(std::span<const uint8_t> bytes) { writeLine(">> ", escapeBytes(bytes)); }

void Transcript::toPc(std::span<const uint8_t> bytes) { writeLine("<< ", escapeBytes(bytes)); }

void Transcript::note(std::string_view text) { writeLine("## ", text); }

void Transcript::writeLine(std::string_view prefix, std::string_view body) {
    if (fd_ < 0)
        return;
    std::string line;
    line.reserve(prefix.size() + body.size() + 1);
    line.append(prefix).append(body).append("\n");
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t written = ::write(fd_, data, left);
        // A write interrupted by a signal is retried with the same bytes.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;  // a full disk must not stop the terminal
        // After a short write, the next write continues from the first unwritten byte.
        data += written;
        left -= static_cast<size_t>(written);
    }
}

} // namespace termsim
