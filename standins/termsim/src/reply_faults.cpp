/*
 * Holds the test-chosen replies, matching commands by prefix with case ignored. set replaces any
 * fault whose command is equal ignoring case. take picks the longest matching prefix, builds the
 * CR LF framed answer and counts that fault down, removing it at zero. describe lists what
 * remains, with results escaped as the transcript escapes bytes.
 */
#include "reply_faults.h"

#include "transcript.h"

#include <algorithm>
#include <span>

namespace termsim {

namespace {

// Only ASCII a to z are changed; every other byte compares as it is.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

// Equal lengths plus a prefix match amount to whole-text equality with case ignored.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && startsWithIgnoringCase(a, b);
}

} // namespace

void ReplyFaults::set(std::string_view command, std::string_view result, int times) {
    auto same = [&](const Reply& reply) { return sameIgnoringCase(reply.command, command); };
    // Any fault whose command matches ignoring case is removed first, so "at#dn" replaces "AT#DN".
    // With times 0 or below the call only withdraws.
    std::erase_if(faults_, same);
    if (times > 0)
        faults_.push_back({std::string(command), std::string(result), times});
}

std::optional<std::string> ReplyFaults::take(std::string_view command) {
    // The most particular fault wins: "AT#DN%" before "AT#DN".
    auto reply = faults_.end();
    // With faults "AT#DN" and "AT#DN%", the command "AT#DN%1" matches both and the longer one is
    // chosen. "AT#DNX" matches only the first.
    for (auto candidate = faults_.begin(); candidate != faults_.end(); ++candidate)
        if (startsWithIgnoringCase(command, candidate->command) &&
            (reply == faults_.end() || candidate->command.size() > reply->command.size()))
            reply = candidate;
    if (reply == faults_.end())
        return std::nullopt;
    // Built before the count-down, because erasing the fault destroys its result string.
    std::string answer = "\r\n" + reply->result + "\r\n";
    if (--reply->remaining == 0)
        faults_.erase(reply);
    return answer;
}

std::string ReplyFaults::describe() const {
    std::string text;
    for (const Reply& reply : faults_) {
        auto bytes = std::span(reinterpret_cast<const uint8_t*>(reply.result.data()), reply.result.size());
        text += " reply " + reply.command + "=" + escapeBytes(bytes) + "x" + std::to_string(reply.remaining);
    }
    return text;
}

} // namespace termsim
