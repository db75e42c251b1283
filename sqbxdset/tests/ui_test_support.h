#pragma once
// Helpers for the tests of the pages and dialogs: the application object, a
// terminal on a pseudo-terminal for a page variant, controls by id, and a
// person who answers the program's message boxes.

#include <QApplication>
#include <QString>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controls.h"
#include "lumitra/sqbxdset/config_record.h"
#include "lumitra/sqbxdset/page_variant.h"
#include "lumitra/testsupport/qt_wait.h"
#include "scripted_terminal.h"

namespace lumitra::sqbxdset::testing {

// The QApplication of the test process, made on first use.
QApplication& application();

// The registry model code and hardware key of a variant's model.
struct ModelKeys {
    std::string code;
    std::string hardwareKey;
};
ModelKeys modelKeysOf(PageVariant variant);

// A terminal of the variant's model on COM2 that hands out `record`, says
// its firmware is 2.62 and takes everything else with "OK".
std::unique_ptr<ScriptedTerminal> startTerminalWithRecord(PageVariant variant, const ConfigRecord& record);

template <typename Widget>
Widget* control(QWidget* root, int id) {
    return root->findChild<Widget*>(controlObjectName(id));
}

// Answers every message box titled with the program's caption by pressing
// OK, keeping the texts it read, until it is destroyed.
class MessageBoxAnswerer {
public:
    MessageBoxAnswerer();
    ~MessageBoxAnswerer();
    std::vector<std::string> texts() const;

private:
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
    std::thread thread_;
};

// Lets the event loop run until a condition holds or the deadline passes.
using testsupport::processEventsUntil;

}  // namespace lumitra::sqbxdset::testing
