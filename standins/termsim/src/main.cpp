// termsim: the terminal simulator. See termsim --help.

#include "options.h"
#include "simulator.h"
#include "termsim_control.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::chrono::milliseconds kControlTimeout{5000};

// Exit codes: 2 when no reply arrives, 1 for an ERR reply with its message on stderr, and 0 for
// OK, which prints the value only when there is one.
int runControlRequest(const termsim::CommandLine& line) {
    std::string error;
    auto reply = termsim::sendControlRequest(line.controlSocket, line.controlRequest, kControlTimeout, &error);
    if (!reply) {
        std::fprintf(stderr, "termsim ctl: %s\n", error.c_str());
        return 2;
    }
    if (!reply->ok) {
        std::fprintf(stderr, "termsim ctl: %s\n", reply->text.c_str());
        return 1;
    }
    if (!reply->text.empty())
        std::printf("%s\n", reply->text.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The program name is left out of the arguments the parser sees.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    auto line = termsim::parseCommandLine(arguments, &error);
    if (!line) {
        std::fprintf(stderr, "termsim: %s\n(termsim --help shows the options)\n", error.c_str());
        // A bad command line exits with 2, the same code as an unreachable control socket.
        return 2;
    }
    switch (line->action) {
    case termsim::CommandLine::Action::Help:
        std::fputs(termsim::helpText().c_str(), stdout);
        return 0;
    case termsim::CommandLine::Action::Control:
        return runControlRequest(*line);
    case termsim::CommandLine::Action::Serve:
        break;
    }
    // Serving lasts until the simulator's run returns, and its result becomes the exit code.
    termsim::Simulator simulator(line->serve);
    return simulator.run();
}
