#pragma once
// Exclusive ownership of a serial device: besides the flock on the device
// itself (which keeps all our programs apart, root too), the UUCP lock file
// in /run/lock that other serial tools look at.

#include <filesystem>
#include <string>

namespace lumitra::platform::serial_lock {

// /dev/pts/3 -> /run/lock/LCK..pts_3, /dev/ttyS0 -> /run/lock/LCK..ttyS0.
std::string lockFileFor(const std::filesystem::path& device);

enum class LockFileResult { Taken, Busy, Unavailable };

// Writes the lock under a temporary name and links it into place, so a reader
// never sees a lock file without its pid. A stale lock (its holder gone, or
// its pid now a process without the device open) is removed; the caller
// holds the device's flock, so no other program of ours is racing for it.
LockFileResult takeLockFile(const std::string& path, const std::filesystem::path& device);

// Removes the lock file if this process holds it.
void releaseLockFile(const std::string& path);

} // namespace lumitra::platform::serial_lock
