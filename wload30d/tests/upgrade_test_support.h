#pragma once
// What the upgrade program's tests share: the terminal's installation in the
// test's environment, image files, a terminal simulator on COM2, and a
// stand-in for the dialog that records what the upgrade showed.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lumitra/wload30d/upgrade_state.h"
#include "lumitra/wload30d/upgrade_ui.h"
#include "termsim_client.h"

namespace lumitra::wload30d::testing {

// The program's directory inside the environment, where images lie.
inline constexpr std::string_view kProgramDirectory = "C:\\SQBXISDN";

// Writes "Connected TA" and the hardware key instances of a model (by its
// code, "320") with the port, as the terminal's installation leaves them.
void installTerminal(std::string_view code, std::string_view port = "COM2");
// Creates a driver file in the system directory.
void installDriverFile(std::string_view name);

// An image of `blocks` whole blocks (byte 0 the sequence number, other
// bytes a pattern of the block) ending in the version bytes, plus `extra`
// bytes after the last block.
std::vector<uint8_t> makeImage(int blocks, uint8_t minor, uint8_t major, std::size_t extra = 0);
// Writes bytes to a Windows path of the environment (directories created).
std::filesystem::path writeFile(std::string_view windowsPath, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::filesystem::path& path);

// A simulator on COM2 of the test's environment, keeping the blocks it
// accepts in `flash` and every byte in `transcript` below the root.
struct TerminalOnLine {
    std::unique_ptr<termsim::Simulator> simulator;
    std::filesystem::path flash;
    std::filesystem::path transcript;
};
TerminalOnLine startTerminal(std::vector<std::string> arguments);

// What the dialog would show, recorded.
class RecordingUi : public UpgradeUi {
public:
    void logLine(std::string_view text) override { log.emplace_back(text); }
    void setProgress(int value) override { progress.push_back(value); }
    void stepProgress() override { ++steps; }
    void setPercentText(std::string_view text) override { percentTexts.emplace_back(text); }
    void showPercentText() override { percentShown = true; }
    void setRunEnabled(bool enabled) override { runEnabled = enabled; }
    void setRerunEnabled(bool enabled) override { rerunEnabled = enabled; }
    void repaint() override { ++repaints; }
    void checkModelButton(int model) override { checkedModels.push_back(model); }
    void showWaitCursor() override { waitCursor = true; }
    void showArrowCursor() override { waitCursor = false; }
    void showMessage(std::string_view caption, std::string_view text, MessageIcon, bool) override {
        messages.push_back(std::string(caption) + "|" + std::string(text));
    }
    bool confirmUpgrade(std::string_view) override {
        ++confirmations;
        return answerYes;
    }

    std::vector<std::string> log;
    std::vector<int> progress;
    int steps = 0;
    std::vector<std::string> percentTexts;
    bool percentShown = false;
    bool runEnabled = true;
    bool rerunEnabled = false;
    int repaints = 0;
    std::vector<int> checkedModels;
    bool waitCursor = false;
    std::vector<std::string> messages;
    int confirmations = 0;
    bool answerYes = true;
};

// The state of a run whose program lies in kProgramDirectory.
UpgradeState freshState();

} // namespace lumitra::wload30d::testing
