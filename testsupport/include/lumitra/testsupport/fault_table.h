#pragma once
// The fault table: for each program on the serial line and each fault the
// terminal simulator can put on it, what the program is expected to do. One
// tab-separated file in the source tree (docs/faults.tsv) holds every cell;
// each program's fault test asserts its row against the built program, and
// scripts/faults-page turns the same file into docs/FAULTS.md.
//
// A cell's fields:
//   program     the built program ("sqbxdset")
//   fault       the column ("silence", "delay-over-first", ...)
//   stage       when the fault goes on: "start" (before the program starts)
//               or "save" (once the program is up, before the user's save)
//   request     termsim requests, ';' between them: "delay 1200",
//               "reply AT#DN ERROR1", "set offhook 1"
//   outcome     "message" (a message box, then the program ends), "ends"
//               (it ends without a word), "runs" (it stays up with its
//               window), "logs" (its log shows `message`), "saved"; for a
//               command-line program "exits N" (exit status N, standard
//               error says `message`) or "shows" (the result, status 0)
//   message     the message text, '\n' written as \n; "-" for none
//   give_up_ms  how long the program waits before it gives up (a lower
//               bound the test checks); "-" where it does not give up
//   written     what the terminal stored: "nothing" or "record"
//   commands    the command lines the terminal received, in order

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace lumitra::testsupport {

struct FaultCell {
    std::string program;
    std::string fault;
    std::string stage;
    std::string request;
    std::string outcome;
    std::string message;
    std::string giveUpMs;
    std::string written;
    std::string commands;
};

// How GoogleTest names a cell in its messages.
void PrintTo(const FaultCell& cell, std::ostream* out);

// The table's file: $LUMITRA_SOURCE_DIR/docs/faults.tsv.
std::filesystem::path faultTablePath();

// The cells of one program, in the file's order.
std::vector<FaultCell> faultCells(std::string_view program);

// The termsim requests of a cell, one by one.
std::vector<std::string> faultRequests(const FaultCell& cell);

// Gives the simulator one request of a cell: "set KEY VALUE", or a fault.
// Whether it took it. (A template, so testsupport needs no termsim client.)
template <class Simulator>
bool applyFaultRequest(const Simulator& terminal, const std::string& request) {
    if (request.rfind("set ", 0) == 0) {
        const std::string rest = request.substr(4);
        const auto space = rest.find(' ');
        return terminal.set(rest.substr(0, space), space == std::string::npos ? "" : rest.substr(space + 1));
    }
    return terminal.fault(request);
}

// A name GoogleTest accepts for a cell ("delay_over_first").
std::string cellTestName(const FaultCell& cell);

// The cell as one line of the file, for comparing a whole observed cell
// with the expected one (and for pasting when the table is to change).
std::string faultRow(const FaultCell& cell);

// The budget a cell gives, in milliseconds; -1 for "-".
long giveUpMilliseconds(const FaultCell& cell);

// The message text of the file's notation (\n for a line break) and back.
std::string unescapeMessage(std::string_view text);
std::string escapeMessage(std::string_view text);

// The command lines the terminal received, from termsim's transcript: each
// line up to its carriage return, the configuration halves shortened to
// their command ("AT#DNA"), joined by spaces.
std::string commandsReceived(const std::filesystem::path& transcript);

}  // namespace lumitra::testsupport
