#pragma once
// The firmware image file: where it lies, its version, and its blocks.
//
// An image is a sequence of 1027-byte blocks sent unchanged; byte 0 of each
// block is its sequence number modulo 256. At most 256 blocks go to a
// terminal with standard memory and 512 to one with 4M memory; the rest of
// a longer file is ignored. The last two bytes of the file are its version,
// the major number last.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumitra/wload30d/upgrade_state.h"
#include "lumitra/wload30d/upgrade_ui.h"

namespace lumitra::wload30d {

inline constexpr std::size_t kBlockSize = 1027;
inline constexpr int kStandardBlockLimit = 256;
inline constexpr int kFourMegabyteBlockLimit = 512;

int blockLimit(MemoryVariant variant);

// `ImagePath`: "<program directory>\<image name>" (Windows path), empty
// when no model is chosen.
std::string ImagePath(const UpgradeState& state);

// The version text of an image's last two bytes ("%01x.%02x" of the last
// byte and the one before it): 0x05 0x02 gives "2.05".
std::string formatImageVersion(uint8_t secondToLast, uint8_t last);

// The Linux path of a Windows path in the current environment, or nothing.
std::optional<std::filesystem::path> resolvePath(std::string_view windowsPath);

// `CheckImage`: whether the chosen model's image for the current variant
// exists; logs its path and string 130 when not.
bool CheckImage(const UpgradeState& state, UpgradeUi& ui);

// `ReadImageVersion`: asks the terminal's memory variant, then reads the
// image's version and logs it (string 148); nothing logged when there is no
// model or the image does not open.
void ReadImageVersion(UpgradeState& state, UpgradeUi& ui);

// An image opened for sending. The number of bytes to send (the file's
// length within the block limit) must be a whole number of blocks: a part
// block would go out with stale bytes after it.
class ImageFile {
public:
    static std::unique_ptr<ImageFile> open(const std::filesystem::path& path);
    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    std::uintmax_t size() const { return size_; }
    // Whether the bytes sent under this limit are whole blocks (and some).
    bool sendsWholeBlocks(int blockLimit) const;
    // Reads the next block into `block`; the count read.
    std::size_t readBlock(std::vector<uint8_t>& block);

private:
    ImageFile(std::FILE* file, std::uintmax_t size) : file_(file), size_(size) {}
    std::FILE* file_;
    std::uintmax_t size_;
};

} // namespace lumitra::wload30d
