#include "lumitra/platform/device.h"

#include "device_protocol.h"
#include "lumitra/platform/environment.h"

namespace lumitra::platform {

using device_protocol::plainDeviceName;

const char* toString(DeviceError error) {
    switch (error) {
    case DeviceError::None: return "no error";
    case DeviceError::BadName: return "not a device name";
    case DeviceError::NotFound: return "no such device";
    case DeviceError::AccessDenied: return "the device belongs to another user";
    case DeviceError::InUse: return "the device is already served";
    case DeviceError::TimedOut: return "the device did not answer in time";
    case DeviceError::Closed: return "the device was closed";
    case DeviceError::Failed: return "system failure";
    }
    return "unknown error";
}

std::optional<std::string> deviceNameOf(std::string_view path) {
    constexpr std::string_view kPrefix = "\\\\.\\";
    if (!path.starts_with(kPrefix))
        return std::nullopt;
    // Anything after the prefix must pass plainDeviceName, so an empty or unplain remainder gives
    // nullopt.
    return plainDeviceName(path.substr(kPrefix.size()));
}

std::string deviceSocketName(const Environment& environment, std::string_view deviceName) {
    // A name that is not plain is kept as given, so a socket name is still built for it.
    std::string upper(deviceName);
    if (auto plain = plainDeviceName(deviceName))
        upper = *plain;
    return "lumitra-" + environment.tag() + "-dev-" + upper;
}

} // namespace lumitra::platform
