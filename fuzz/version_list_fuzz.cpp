// The version list "firmware.ver" as the FTP server leaves it: one 7-byte
// record per model, read for the chosen model and compared with the image's
// version. The first byte chooses the model; the rest is the file.

#include "lumitra/wload30d/ftp_update.h"
#include "lumitra/wload30d/upgrade_state.h"
#include "lumitra/wload30d/upgrade_ui.h"
#include "property.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

using namespace lumitra::wload30d;

namespace {

class QuietUi : public UpgradeUi {
public:
    void logLine(std::string_view text) override { log.emplace_back(text); }
    void setProgress(int) override {}
    void stepProgress() override {}
    void setPercentText(std::string_view) override {}
    void showPercentText() override {}
    void setRunEnabled(bool) override {}
    void setRerunEnabled(bool) override {}
    void repaint() override {}
    void checkModelButton(int) override {}
    void showWaitCursor() override {}
    void showArrowCursor() override {}
    void showMessage(std::string_view, std::string_view, MessageIcon, bool) override {}
    bool confirmUpgrade(std::string_view) override { return false; }
    std::vector<std::string> log;
};

// One environment for the whole run, with the program's directory.
const std::filesystem::path& programDirectory() {
    static const std::filesystem::path directory = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "version-list-fuzz-XXXXXX").string();
        const char* root = ::mkdtemp(pattern.data());
        if (!root)
            std::abort();
        ::setenv("LUMITRA_ROOT", root, 1);
        std::filesystem::path sqbxisdn = std::filesystem::path(root) / "drive_c" / "SQBXISDN";
        std::filesystem::create_directories(sqbxisdn);
        return sqbxisdn;
    }();
    return directory;
}

int sign(int value) { return (value > 0) - (value < 0); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    {
        std::ofstream out(programDirectory() / std::string(kVersionListName), std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
    }
    UpgradeState state;
    state.programDirectory = "C:\\SQBXISDN";
    state.selectedModel = data[0] % 8;  // 0 and 7 are no model
    state.imageVersion = "2.05";
    state.romVersion = "2.62";
    QuietUi ui;
    const bool fetch = CheckServerVersion(state, ui);
    // A model's record is read, logged and compared; without a model
    // nothing is.
    FUZZ_PROPERTY(ui.log.size() == 0 || ui.log.size() == 2);
    FUZZ_PROPERTY(!fetch || ui.log.size() == 2);

    // Comparing two version texts is a consistent order.
    const std::string_view a = file.substr(0, file.size() / 2);
    const std::string_view b = file.substr(file.size() / 2);
    FUZZ_PROPERTY(sign(compareVersionTexts(a, b)) == -sign(compareVersionTexts(b, a)));
    FUZZ_PROPERTY(compareVersionTexts(a, a) == 0);
    return 0;
}
