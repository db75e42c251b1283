#pragma once
// A terminal on a real pseudo-terminal, answering each command line the way
// a test scripts it, with a transcript of the lines it received. COM2 of the
// test's environment is mapped to it and the registry holds a QBX320D on
// COM2, as the terminal's installation leaves it.

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumitra::sqbxdset::testing {

class ScriptedTerminal {
public:
    // Gets a command line (without its carriage return) and returns the bytes
    // to answer with; an empty answer is silence.
    using Script = std::function<std::string(const std::string& line)>;

    explicit ScriptedTerminal(Script script);
    ~ScriptedTerminal();
    ScriptedTerminal(const ScriptedTerminal&) = delete;
    ScriptedTerminal& operator=(const ScriptedTerminal&) = delete;

    const std::filesystem::path& device() const { return slavePath_; }
    std::vector<std::string> lines() const;

    static std::string ok() { return "\r\nOK\r\n"; }
    static std::string reply(const std::string& text) { return "\r\n" + text + "\r\n"; }

private:
    void serve();

    Script script_;
    int master_ = -1;
    int slave_ = -1;
    std::filesystem::path slavePath_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::thread thread_;
};

// The registry keys a QBX320D installation on `port` leaves.
void installTerminal(std::string_view modelCode, std::string_view hardwareKey, std::string_view port);

}  // namespace lumitra::sqbxdset::testing
