#pragma once
// Replies chosen by a test for commands of a kind: the next command lines
// whose command (from "AT" on, case ignored) starts with a given text get a
// chosen final result instead of being carried out. A commit answered
// ERROR3 this way changes nothing, whatever its checksum; a program can be
// tested against results the terminal seldom gives.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace termsim {

class ReplyFaults {
public:
    // The next `times` commands starting with `command` are answered with
    // the result line `result` (CR LF result CR LF). A later request for the
    // same command replaces the earlier one; times 0 withdraws it.
    void set(std::string_view command, std::string_view result, int times);
    // The answer for a command (from "AT" on), using up one reply of the
    // fault with the longest command that applies; nothing when none does.
    std::optional<std::string> take(std::string_view command);
    void clear() { faults_.clear(); }
    bool empty() const { return faults_.empty(); }
    // " reply COMMAND=RESULTxN" for each fault still waiting.
    std::string describe() const;

private:
    struct Reply {
        std::string command;
        std::string result;
        int remaining;
    };
    std::vector<Reply> faults_;
};

} // namespace termsim
