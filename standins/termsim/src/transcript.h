#pragma once
// A readable record of every byte on the line. One line per chunk:
//   ">> " bytes the PC sent to the terminal
//   "<< " bytes the terminal sent to the PC
//   "## " what happened inside the simulator (faults, commits, loader)
// Bytes are escaped: \r \n \t \\ and \xNN for every other byte outside
// printable ASCII. Each line is written with one write call as soon as the
// chunk has been handled, so a test can read the file while the simulator
// runs. The file is appended to, so restarts keep the earlier history.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace termsim {

std::string escapeBytes(std::span<const uint8_t> bytes);
// The bytes an escaped text stands for; nothing when an escape is not one
// of the above.
std::optional<std::string> unescapeBytes(std::string_view text);

class Transcript {
public:
    Transcript() = default;
    ~Transcript();
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;

    bool open(const std::filesystem::path& file, std::string* error);
    bool isOpen() const { return fd_ >= 0; }

    void fromPc(std::span<const uint8_t> bytes);
    void toPc(std::span<const uint8_t> bytes);
    void note(std::string_view text);

private:
    void writeLine(std::string_view prefix, std::string_view body);
    int fd_ = -1;
};

} // namespace termsim
