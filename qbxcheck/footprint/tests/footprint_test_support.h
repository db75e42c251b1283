#pragma once
// Builds a PC for a test inside the test's own environment: registry keys
// with string values, and files in the environment's folders.

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace lumitra::footprint::testing {

// HKEY_LOCAL_MACHINE\path, created with the given string values.
void makeKey(std::string_view path, std::initializer_list<std::pair<std::string_view, std::string_view>> values = {});
bool keyExists(std::string_view path);

// The Linux path of a Windows path of the environment ("C:\\WINDOWS\\INF").
std::filesystem::path hostPath(std::string_view windowsPath);
// Writes a file (and its folders) at a Windows path of the environment.
std::filesystem::path writeFile(std::string_view windowsPath, std::string_view content);
std::string readFile(const std::filesystem::path& path);

} // namespace lumitra::footprint::testing
