#pragma once
// Runs the built lumienv as a process in a given environment and collects
// what it printed.

#include <filesystem>
#include <string>
#include <vector>

struct LumienvResult {
    int status = -1;
    std::string out;
    std::string err;
};

std::filesystem::path makeTempRoot();
LumienvResult runLumienv(const std::filesystem::path& root, const std::vector<std::string>& args);
std::string readFile(const std::filesystem::path& path);
