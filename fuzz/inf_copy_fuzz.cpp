// An INF copy in the Windows inf directory, any bytes: whether it mentions
// each model, against a plain reading of the same rule (pieces of at most
// 499 characters, each ending at its line end; the first piece is not
// examined; a piece's text ends at its first zero byte, as a line reader's
// string does; a name is found only inside one piece).

#include "lumitra/footprint/probes.h"
#include "property.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

using namespace lumitra::footprint;

namespace {

const std::filesystem::path& copyPath() {
    static const std::filesystem::path path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "inf-copy-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return std::filesystem::path(pattern) / "oem0.inf";
    }();
    return path;
}

bool mentionedByRule(std::string_view text, std::string_view name) {
    constexpr std::size_t kPieceLength = kInfPieceSize - 1;
    bool first = true;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = std::min(kPieceLength, text.size() - at);
        const std::size_t lineEnd = text.substr(at, length).find('\n');
        if (lineEnd != std::string_view::npos)
            length = lineEnd + 1;
        std::string_view piece = text.substr(at, length);
        piece = piece.substr(0, piece.find('\0'));
        if (!first && piece.find(name) != std::string_view::npos)
            return true;
        first = false;
        at += length;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(copyPath(), std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    const std::vector<std::string_view> models{"QBX320D", "QBX330DX", "QBX150D", "Q"};
    const std::vector<bool> each = infMentionsEach(copyPath(), models);
    FUZZ_PROPERTY(each.size() == models.size());
    for (std::size_t index = 0; index < models.size(); ++index) {
        FUZZ_PROPERTY(each[index] == mentionedByRule(text, models[index]));
        FUZZ_PROPERTY(infMentions(copyPath(), models[index]) == each[index]);
    }
    return 0;
}
