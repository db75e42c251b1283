/*
 * Finds, checks and reads the firmware image that matches the selected model and memory variant in
 * the program directory. ImagePath builds a Windows-style path, and resolvePath maps it to a local
 * one. ReadImageVersion takes the version from the file's last two bytes, and ImageFile serves the
 * image to the download in kBlockSize blocks.
 */
#include "lumitra/wload30d/firmware_image.h"

#include <algorithm>
#include <cstdio>

#include "lumitra/platform/environment.h"
#include "lumitra/wload30d/queries.h"
#include "lumitra/wload30d/string_table.h"

namespace lumitra::wload30d {

int blockLimit(MemoryVariant variant) {
    return variant == MemoryVariant::FourMegabytes ? kFourMegabyteBlockLimit : kStandardBlockLimit;
}

// An unknown model and variant give an empty path, which resolvePath turns into nullopt.
std::string ImagePath(const UpgradeState& state) {
    std::string_view name = imageFileName(state.selectedModel, state.memory);
    if (name.empty())
        return {};
    return state.programDirectory + "\\" + std::string(name);
}

// The last byte gives the major digit and the byte before it the two minor digits: bytes 0x15 then
// 0x02 give "2.15".
std::string formatImageVersion(uint8_t secondToLast, uint8_t last) {
    char text[16];
    std::snprintf(text, sizeof text, "%01x.%02x", last, secondToLast);
    return text;
}

std::optional<std::filesystem::path> resolvePath(std::string_view windowsPath) {
    if (windowsPath.empty())
        return std::nullopt;
    return platform::Environment::current().resolve(windowsPath);
}

bool CheckImage(const UpgradeState& state, UpgradeUi& ui) {
    std::string path = ImagePath(state);
    auto resolved = resolvePath(path);
    std::error_code error;
    if (resolved && std::filesystem::is_regular_file(*resolved, error))
        return true;
    ui.logLine(path + std::string(loadString(text::kImageNotFound)));
    return false;
}

// Memory is queried first because it selects the image. Any failure returns silently and leaves
// imageVersion as it was.
void ReadImageVersion(UpgradeState& state, UpgradeUi& ui) {
    QueryMemory(state);
    auto resolved = resolvePath(ImagePath(state));
    if (!resolved)
        return;
    std::error_code error;
    if (!std::filesystem::is_regular_file(*resolved, error))
        return;
    std::FILE* file = std::fopen(resolved->c_str(), "rb");
    if (!file)
        return;
    uint8_t trailer[2] = {0, 0};
    bool read = std::fseek(file, -2, SEEK_END) == 0 && std::fread(trailer, 1, 2, file) == 2;
    std::fclose(file);
    if (!read)
        return;
    state.imageVersion = formatImageVersion(trailer[0], trailer[1]);
    ui.logLine(std::string(loadString(text::kNewRomVersion)) + state.imageVersion);
}

std::unique_ptr<ImageFile> ImageFile::open(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return nullptr;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return nullptr;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    return std::unique_ptr<ImageFile>(new ImageFile(file, size));
}

ImageFile::~ImageFile() { std::fclose(file_); }

// Only what the download will send counts: the file size capped at limit blocks. An empty file, or
// one ending in part of a block, fails; a file longer than limit blocks always passes.
bool ImageFile::sendsWholeBlocks(int limit) const {
    std::uintmax_t sent = std::min<std::uintmax_t>(size_, static_cast<std::uintmax_t>(limit) * kBlockSize);
    return sent > 0 && sent % kBlockSize == 0;
}

// Returns the bytes read. Near the end of the file the count is short or zero, and bytes past it
// keep whatever the buffer held before.
std::size_t ImageFile::readBlock(std::vector<uint8_t>& block) {
    block.resize(kBlockSize);
    return std::fread(block.data(), 1, kBlockSize, file_);
}

} // namespace lumitra::wload30d
