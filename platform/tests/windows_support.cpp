#include "windows_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace windows_test {

namespace fs = std::filesystem;

const fs::path& testRoot() { return lumitra::testsupport::temporaryRoot(); }

std::optional<lumitra::platform::WindowRef> awaitWindow(const std::string& title, std::chrono::milliseconds timeout) {
    std::optional<lumitra::platform::WindowRef> found;
    waitUntil([&] { return (found = lumitra::platform::findWindow(title)).has_value(); }, timeout);
    return found;
}

bool awaitNoWindow(const std::string& title, std::chrono::milliseconds timeout) {
    return waitUntil([&] { return !lumitra::platform::findWindow(title); }, timeout);
}

std::vector<std::string> loggedLines() {
    std::vector<std::string> lines;
    std::ifstream log(testRoot() / "windows.log");
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    return lines;
}

bool logged(const std::string& line) {
    for (const auto& entry : loggedLines())
        if (entry == line)
            return true;
    return false;
}

} // namespace windows_test

// Fontconfig, loaded by Qt, keeps a cache it never frees; that is not ours to
// report when the leak checker runs.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
