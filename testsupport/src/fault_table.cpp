/*
 * Reads the fault table's tab-separated rows into FaultCell values and converts between their text
 * fields and what the tests use: the request list, the give-up budget, the message text, a test
 * name and the whole row. commandsReceived reduces a termsim transcript to the notation of the
 * commands column, so an observed cell can be compared through faultRow with the expected one.
 */
#include "lumitra/testsupport/fault_table.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace lumitra::testsupport {

namespace {

// There is always at least one part: "a\t\tb" gives "a", "", "b", and "" gives one empty part.
std::vector<std::string> splitOn(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = text.find(separator, begin);
        parts.emplace_back(text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
        if (end == std::string_view::npos)
            return parts;
        begin = end + 1;
    }
}

// Only spaces are trimmed; all spaces give "".
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One transcript payload with its escapes (\r \n \t \\ \xNN) undone.
std::string unescapeTranscript(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            bytes.push_back(text[i]);
            continue;
        }
        const char kind = text[++i];
        if (kind == 'r') {
            bytes.push_back('\r');
        } else if (kind == 'n') {
            bytes.push_back('\n');
        } else if (kind == 't') {
            bytes.push_back('\t');
        } else if (kind == 'x' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(kind);
        }
    }
    return bytes;
}

// A line that begins with either half is cut to that prefix, so only the command is compared;
// other lines stay whole.
std::string shortened(const std::string& line) {
    for (std::string_view half : {"AT#DNA", "AT#DNB"})
        if (line.rfind(half, 0) == 0)
            return std::string(half);
    return line;
}

}  // namespace

// For example "sqbxdset under delay 1200".
void PrintTo(const FaultCell& cell, std::ostream* out) { *out << cell.program << " under " << cell.request; }

std::filesystem::path faultTablePath() {
    const char* source = std::getenv("LUMITRA_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "docs" / "faults.tsv";
}

// A missing file yields no cells. Blank lines, '#' lines, rows without exactly nine fields and
// other programs' rows are skipped.
std::vector<FaultCell> faultCells(std::string_view program) {
    std::ifstream file(faultTablePath());
    std::vector<FaultCell> cells;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const auto fields = splitOn(line, '\t');
        if (fields.size() != 9 || fields[0] != program)
            continue;
        cells.push_back(FaultCell{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6],
                                  fields[7], fields[8]});
    }
    return cells;
}

// "delay 1200; reply AT#DN ERROR1" gives two requests; empty pieces, as in "a;;b;", are dropped.
std::vector<std::string> faultRequests(const FaultCell& cell) {
    std::vector<std::string> requests;
    for (const std::string& part : splitOn(cell.request, ';'))
        if (auto request = trimmed(part); !request.empty())
            requests.push_back(request);
    return requests;
}

// Only the fault column is used: "delay-over-first" gives "delay_over_first".
std::string cellTestName(const FaultCell& cell) {
    std::string name;
    for (char c : cell.fault)
        name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return name;
}

// Fields are written as they stand, so a tab inside one would shift the columns after it.
std::string faultRow(const FaultCell& cell) {
    std::ostringstream row;
    row << cell.program << '\t' << cell.fault << '\t' << cell.stage << '\t' << cell.request << '\t' << cell.outcome
        << '\t' << cell.message << '\t' << cell.giveUpMs << '\t' << cell.written << '\t' << cell.commands;
    return row.str();
}

// "-" gives -1 and "1200" gives 1200; text that is not a number gives 0 from strtol.
long giveUpMilliseconds(const FaultCell& cell) {
    if (cell.giveUpMs == "-")
        return -1;
    return std::strtol(cell.giveUpMs.c_str(), nullptr, 10);
}

// Only "\n" is an escape; any other backslash stays as it is.
std::string unescapeMessage(std::string_view text) {
    std::string message;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            message.push_back('\n');
            ++i;
        } else {
            message.push_back(text[i]);
        }
    }
    return message;
}

// A tab becomes a space, since it would split the row; such a message does not come back
// unchanged.
std::string escapeMessage(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\n')
            escaped += "\\n";
        else if (c == '\t')
            escaped += ' ';
        else
            escaped.push_back(c);
    }
    return escaped;
}

std::string commandsReceived(const std::filesystem::path& transcript) {
    std::ifstream file(transcript);
    std::string received;
    // Only ">> " lines, the bytes the terminal received, are kept. Their payloads are joined
    // before splitting, so a command spread over two lines comes back whole.
    for (std::string line; std::getline(file, line);)
        if (line.rfind(">> ", 0) == 0)
            received += unescapeTranscript(std::string_view(line).substr(3));
    std::string commands;
    // Commands end at '\r' and any '\n' is dropped: "ATH\r\nAT#DNA12\r" gives "ATH AT#DNA".
    for (std::string& command : splitOn(received, '\r')) {
        std::erase(command, '\n');
        if (command.empty())
            continue;
        if (!commands.empty())
            commands.push_back(' ');
        commands += shortened(command);
    }
    // With no commands, the result is "-", the table's notation for none.
    return commands.empty() ? "-" : commands;
}

}  // namespace lumitra::testsupport
