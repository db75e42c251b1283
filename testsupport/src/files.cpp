/*
 * Reads files that a program under test wrote, whole or line by line; a file that cannot be read
 * gives an empty result, not an error.
 */
#include "lumitra/testsupport/files.h"

#include <fstream>
#include <iterator>

namespace lumitra::testsupport {

std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::string> fileLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    // getline drops each '\n' and keeps a last line that has none; a '\r' stays in the line.
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

} // namespace lumitra::testsupport
