#pragma once
// Port names and their links in the environment's dosdevices/ (com1 ...).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumitra::platform::serial_names {

// The n of "COMn", "comn" or "\\.\COMn", 1 to 9.
std::optional<int> portNumber(std::string_view name);

// The name of port n's link: "com" + n.
std::string linkName(int number);

// The link of a port; a link spelt in another case ("COM2") is found too.
std::optional<std::filesystem::path> findPortLink(const std::filesystem::path& directory, const std::string& name);

} // namespace lumitra::platform::serial_names
