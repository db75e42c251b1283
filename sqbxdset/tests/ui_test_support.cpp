#include "ui_test_support.h"

#include "lumitra/devicelink/terminal_model.h"
#include "lumitra/platform/qt/window.h"
#include "lumitra/platform/serial.h"
#include "lumitra/platform/windows.h"
#include "lumitra/sqbxdset/string_table.h"
#include "lumitra/sqbxdset/transfer_text.h"

namespace lumitra::sqbxdset::testing {

QApplication& application() {
    static int argc = 1;
    static char name[] = "sqbxdset-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* made = new QApplication(argc, argv);
        platform::qt::installWindowPublisher();
        return made;
    }();
    return *app;
}

ModelKeys modelKeysOf(PageVariant variant) {
    for (const auto& info : devicelink::kTerminalModels) {
        if (info.pageVariant == static_cast<int>(variant)) return {std::string(info.code), std::string(info.hardwareKey)};
    }
    return {};
}

std::unique_ptr<ScriptedTerminal> startTerminalWithRecord(PageVariant variant, const ConfigRecord& record) {
    const ModelKeys keys = modelKeysOf(variant);
    installTerminal(keys.code, keys.hardwareKey, "COM2");
    const std::string recordAnswer = encodeTransferText(record) + ScriptedTerminal::ok();
    auto terminal = std::make_unique<ScriptedTerminal>([recordAnswer](const std::string& line) -> std::string {
        if (line == "AT#LD") return recordAnswer;
        if (line == "AT#V") return "\r\n0262\r\n" + ScriptedTerminal::ok();
        return ScriptedTerminal::ok();
    });
    platform::SerialPort::mapPort("COM2", terminal->device());
    return terminal;
}

MessageBoxAnswerer::MessageBoxAnswerer() {
    thread_ = std::thread([this] {
        const std::string caption(loadString(text::kMessageCaption));
        uint32_t answered = 0;  // serials start at 1
        while (!stop_) {
            const auto box = platform::findWindow(caption);
            if (!box || box->serial == answered) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            const auto text = platform::controlText(*box, {0, platform::kIdMessageText});
            // The text is noted before the box is answered: the answer lets
            // the program's thread go on at once, and whoever waited for the
            // box must find its text already there.
            {
                std::lock_guard lock(mutex_);
                texts_.push_back(text.value_or(""));
            }
            if (platform::sendCommand(*box, platform::kIdOk, std::chrono::milliseconds(5000)) ==
                platform::WindowError::None) {
                answered = box->serial;
            } else {
                std::lock_guard lock(mutex_);
                texts_.pop_back();
            }
        }
    });
}

MessageBoxAnswerer::~MessageBoxAnswerer() {
    stop_ = true;
    thread_.join();
}

std::vector<std::string> MessageBoxAnswerer::texts() const {
    std::lock_guard lock(mutex_);
    return texts_;
}

}  // namespace lumitra::sqbxdset::testing

// Fontconfig, loaded by Qt, keeps a cache it never frees; that is not ours
// to report when the leak checker runs.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
