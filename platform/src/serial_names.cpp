/*
 * Resolves COM port names to device paths through symlinks named com1 to com9 in the environment's
 * dosdevices directory, and creates or replaces those links. devicePath and mapPort both parse the
 * name with portNumber and look in the same directory. Both find an existing link
 * case-insensitively with findPortLink, so a link spelt COM2 serves com2.
 */
#include "serial_names.h"

#include "lumitra/platform/environment.h"
#include "lumitra/platform/serial.h"

#include <system_error>

#include <unistd.h>

namespace lumitra::platform {

namespace fs = std::filesystem;

namespace serial_names {

std::optional<int> portNumber(std::string_view name) {
    constexpr std::string_view kDevicePrefix = "\\\\.\\";
    if (name.substr(0, kDevicePrefix.size()) == kDevicePrefix)
        name.remove_prefix(kDevicePrefix.size());
    // Only one digit is accepted: COM10 fails the length check and COM0 the range check, while
    // \\.\com3 gives 3.
    if (name.size() != 4 || !equalsIgnoreCase(name.substr(0, 3), "com"))
        return std::nullopt;
    if (name[3] < '1' || name[3] > '9')
        return std::nullopt;
    return name[3] - '0';
}

std::string linkName(int number) {
    return "com" + std::to_string(number);
}

std::optional<fs::path> findPortLink(const fs::path& directory, const std::string& name) {
    std::error_code ec;
    fs::path exact = directory / name;
    // The exact name is tried first, and a case-insensitive scan of the directory follows. Only
    // symlinks count, so a plain file named com1 is passed over.
    if (fs::is_symlink(fs::symlink_status(exact, ec)))
        return exact;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        if (equalsIgnoreCase(it->path().filename().string(), name)
            && fs::is_symlink(it->symlink_status(ec)))
            return it->path();
    }
    return std::nullopt;
}

} // namespace serial_names

using serial_names::findPortLink;
using serial_names::linkName;
using serial_names::portNumber;

std::optional<fs::path> SerialPort::devicePath(std::string_view name) {
    auto number = portNumber(name);
    if (!number)
        return std::nullopt;
    fs::path directory = Environment::current().dosDevices();
    auto link = findPortLink(directory, linkName(*number));
    if (!link)
        return std::nullopt;
    std::error_code ec;
    fs::path target = fs::read_symlink(*link, ec);
    if (ec)
        return std::nullopt;
    // A relative link target is taken relative to the dosdevices directory.
    return target.is_absolute() ? target : directory / target;
}

bool SerialPort::mapPort(std::string_view comName, const fs::path& device) {
    auto number = portNumber(comName);
    if (!number || device.empty())
        return false;
    std::error_code ec;
    fs::path directory = Environment::current().dosDevices();
    fs::create_directories(directory, ec);
    fs::path target = fs::absolute(device, ec);
    if (ec)
        return false;
    // A new link under a private name renamed over the old one: a reader sees
    // either the old or the new mapping, never none.
    std::string name = linkName(*number);
    // The pid in the private name keeps two processes mapping the same port from sharing one
    // temporary link; a leftover from an earlier run is removed first.
    fs::path temporary = directory / ("." + name + ".new." + std::to_string(::getpid()));
    fs::remove(temporary, ec);
    fs::create_symlink(target, temporary, ec);
    if (ec)
        return false;
    // A link spelt in another case would otherwise remain beside the new one.
    if (auto other = findPortLink(directory, name); other && other->filename() != name)
        fs::remove(*other, ec);
    fs::rename(temporary, directory / name, ec);
    // When the rename fails, the old mapping stays and the temporary link is removed.
    if (ec) {
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

} // namespace lumitra::platform
