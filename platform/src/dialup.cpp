/*
 * Keeps the list of active dial-up connections as one small file per connection in the ras
 * directory under the run directory, and reads it back into fixed-size records for callers. A
 * registration writes its file through publishFile and holds an exclusive flock on it for as long
 * as it lives. Readers try a non-blocking shared lock to tell live files from files left by ended
 * programs, and delete the latter. A failure marker in the same directory makes enumeration return
 * the stored error instead of the list. File names start with a zero-padded timestamp, so sorting
 * the names gives registration order.
 */
#include "lumitra/platform/dialup.h"

#include "lumitra/platform/environment.h"
#include "lumitra/platform/process.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

namespace lumitra::platform {

namespace fs = std::filesystem;

namespace {

// A connection file is a few short lines; anything much larger is not one.
constexpr std::size_t kMaxFileBytes = 4096;
// Only names with this suffix and no leading dot are read, so publishFile's temporaries are never
// taken for connections.
constexpr std::string_view kConnectionSuffix = ".conn";
// The marker's name lacks the connection suffix, so listing never picks it up.
constexpr std::string_view kFailureMarkerName = "failure";

fs::path rasDirectory(const Environment& environment) {
    return environment.runDirectory() / "ras";
}

// Rejects empty or over-long text, line breaks and NUL. A line break would split a line of the
// connection file, and a NUL would end the copied record text early.
bool isValidText(std::string_view text, std::size_t maxBytes) {
    return !text.empty() && text.size() <= maxBytes && text.find_first_of("\r\n") == std::string_view::npos &&
           text.find('\0') == std::string_view::npos;
}

std::optional<unsigned> parseNumber(std::string_view text) {
    // Trailing newlines, carriage returns and spaces are trimmed; from_chars then accepts only
    // decimal digits, with no sign or leading space. For example, "42\r\n" gives 42, while "42x"
    // and "" give nothing.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Reads at most kMaxFileBytes + 1 bytes, so the caller can tell an
// over-long file from a full one.
std::optional<std::string> readAll(int fd) {
    std::string contents;
    char buffer[1024];
    // The size check comes before each read, so reading stops once the contents exceed
    // kMaxFileBytes. Callers see the longer contents and treat the file as malformed.
    while (contents.size() <= kMaxFileBytes) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    return contents;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void copyText(char* target, std::size_t capacity, std::string_view text) {
    // Longer text is cut to capacity - 1 bytes so the terminating NUL always fits.
    std::size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

// "handle=N", "entry=...", "type=...", "device=..." lines; nothing when a
// line is missing or a text does not fit its record field.
std::optional<DialupConnection> parseConnection(std::string_view contents) {
    std::optional<std::uint32_t> handle;
    std::optional<std::string_view> entry, type, device;
    // Lines without '=' and unknown keys are skipped. A repeated key keeps its last value, so a
    // later unparsable handle line leaves no handle.
    while (!contents.empty()) {
        std::size_t end = contents.find('\n');
        std::string_view line = contents.substr(0, end);
        contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "handle")
            handle = parseNumber(value);
        else if (key == "entry")
            entry = value;
        else if (key == "type")
            type = value;
        else if (key == "device")
            device = value;
    }
    if (!handle || !entry || !type || !device || !isValidText(*entry, kMaxEntryName) ||
        !isValidText(*type, kMaxDeviceType) || !isValidText(*device, kMaxDeviceName))
        return std::nullopt;
    DialupConnection connection;
    connection.handle = *handle;
    copyText(connection.entryName, sizeof connection.entryName, *entry);
    copyText(connection.deviceType, sizeof connection.deviceType, *type);
    copyText(connection.deviceName, sizeof connection.deviceName, *device);
    return connection;
}

enum class FileState { Connection, Gone, Malformed };

// Reads one connection file. The owner holds it locked while the connection
// is up; a file whose lock can be taken belongs to a program that ended
// without removing it, and is removed here.
FileState readConnectionFile(const fs::path& path, DialupConnection& connection) {
    // O_NOFOLLOW makes a symbolic link fail to open, which counts as malformed. O_NONBLOCK keeps
    // open from hanging on a FIFO, which the S_ISREG check then rejects.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? FileState::Gone : FileState::Malformed;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return FileState::Malformed;
    }
    // A shared non-blocking lock succeeds only when no registration holds its exclusive lock. The
    // file is then stale, so it is deleted and left out of the list.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::unlink(path.c_str());
        ::close(fd);
        return FileState::Gone;
    }
    std::optional<std::string> contents = readAll(fd);
    ::close(fd);
    if (!contents || contents->size() > kMaxFileBytes)
        return FileState::Malformed;
    std::optional<DialupConnection> parsed = parseConnection(*contents);
    if (!parsed)
        return FileState::Malformed;
    connection = *parsed;
    return FileState::Connection;
}

// The active connections in the order they were established (file names
// begin with the time of registration); nothing when run/ras/ is unreadable.
std::optional<std::vector<DialupConnection>> readConnections(const Environment& environment) {
    fs::path directory = rasDirectory(environment);
    std::error_code ec;
    std::vector<fs::path> files;
    fs::directory_iterator it(directory, ec);
    // A missing directory means nothing has been registered yet and gives an empty list. Any other
    // error makes the whole list unreadable.
    if (ec)
        return ec == std::errc::no_such_file_or_directory ? std::optional(std::vector<DialupConnection>{})
                                                          : std::nullopt;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return std::nullopt;
        std::string name = it->path().filename().string();
        if (!name.starts_with('.') && name.ends_with(kConnectionSuffix))
            files.push_back(it->path());
    }
    // All paths share one directory, so this compares file names, and their zero-padded timestamps
    // put older registrations first.
    std::sort(files.begin(), files.end());

    std::vector<DialupConnection> connections;
    for (const fs::path& file : files) {
        DialupConnection connection;
        switch (readConnectionFile(file, connection)) {
        case FileState::Connection:
            connections.push_back(connection);
            break;
        case FileState::Gone:
            break;
        // Malformed files are logged and skipped, not deleted, and they do not fail the listing.
        case FileState::Malformed:
            debugOutput("dial-up: ignoring malformed connection file " + file.string() + "\n");
            break;
        }
    }
    return connections;
}

// The error the failure marker asks for: nothing without a marker,
// kDialupCannotReadList for a marker that cannot be read or holds no code.
std::optional<unsigned> readFailureMarker(const Environment& environment) {
    fs::path marker = rasDirectory(environment) / kFailureMarkerName;
    int fd = ::open(marker.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    // Any open error other than a missing file reports the list as unreadable.
    if (fd < 0)
        return errno == ENOENT ? std::nullopt : std::optional(kDialupCannotReadList);
    std::optional<std::string> contents = readAll(fd);
    ::close(fd);
    if (!contents || contents->size() > kMaxFileBytes)
        return kDialupCannotReadList;
    std::optional<unsigned> code = parseNumber(*contents);
    // A marker holding the success code is treated as unreadable, so the marker can never report
    // success without a list.
    if (!code || *code == kDialupSuccess)
        return kDialupCannotReadList;
    return code;
}

// Writes a small file whole under a temporary name and renames it into
// place, so a reader never sees it half written. Returns the open, locked
// descriptor when `keepLocked`, else closes it; -1 on failure.
int publishFile(const fs::path& path, std::string_view contents, bool keepLocked) {
    // The temporary sits in the same directory so rename puts it in place in one step. Its leading
    // dot keeps readConnections from reading it.
    fs::path temporary = path.parent_path() / ("." + path.filename().string() + ".tmp");
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    // The exclusive lock is taken before the rename, so the file appears under its real name
    // already locked. No reader can then take it for stale and delete it.
    bool ok = (!keepLocked || ::flock(fd, LOCK_EX | LOCK_NB) == 0) && writeAll(fd, contents) &&
              ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        ::close(fd);
        return -1;
    }
    // Without keepLocked the descriptor is closed and 0 signals success.
    if (!keepLocked) {
        ::close(fd);
        return 0;
    }
    return fd;
}

std::string connectionFileName(std::uint32_t sequence) {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    char name[80];
    // The nanosecond count is zero-padded to 20 digits so names sort as times, while the pid and
    // sequence keep names from the same instant apart. For example, pid 812 with sequence 3 gives
    // a name ending in "-812-3.conn".
    std::snprintf(name, sizeof name, "%020lld-%d-%u%s",
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
                  static_cast<int>(::getpid()), sequence, kConnectionSuffix.data());
    return name;
}

} // namespace

unsigned enumerateDialupConnections(DialupConnection* connections, std::uint32_t* bufferBytes,
                                    std::uint32_t* count) {
    return enumerateDialupConnections(Environment::current(), connections, bufferBytes, count);
}

unsigned enumerateDialupConnections(const Environment& environment, DialupConnection* connections,
                                    std::uint32_t* bufferBytes, std::uint32_t* count) {
    if (!connections || !bufferBytes || !count)
        return kDialupInvalidBuffer;
    // Only whole records count, so a buffer 2.5 records long holds 2.
    std::size_t capacity = *bufferBytes / sizeof(DialupConnection);
    // Only the first record's size field is checked, and only when at least one record fits.
    if (capacity > 0 && connections[0].size != sizeof(DialupConnection))
        return kDialupInvalidSize;
    // A failure marker takes precedence over the real list.
    if (std::optional<unsigned> failure = readFailureMarker(environment))
        return *failure;
    std::optional<std::vector<DialupConnection>> active = readConnections(environment);
    if (!active)
        return kDialupCannotReadList;
    auto number = static_cast<std::uint32_t>(active->size());
    // Example: with 3 connections and room for 2, *bufferBytes becomes three record sizes, *count
    // becomes 3, and nothing is copied.
    if (active->size() > capacity) {
        *bufferBytes = number * static_cast<std::uint32_t>(sizeof(DialupConnection));
        *count = number;
        return kDialupBufferTooSmall;
    }
    // On success *bufferBytes is left as the caller gave it.
    std::copy(active->begin(), active->end(), connections);
    *count = number;
    return kDialupSuccess;
}

std::optional<std::string> dialupErrorText(unsigned error) {
    switch (error) {
    case kDialupBufferTooSmall:
        return "The buffer given is too small for the list of connections.";
    case kDialupInvalidBuffer:
        return "The buffers given are not valid.";
    case kDialupCannotReadList:
        return "The list of dial-up connections cannot be read.";
    case kDialupInvalidSize:
        return "The size of the connection record is not correct.";
    default:
        // Other codes, success among them, have no text.
        return std::nullopt;
    }
}

const char* toString(DialupRegistrationError error) {
    switch (error) {
    case DialupRegistrationError::None: return "no error";
    case DialupRegistrationError::BadEntryName: return "entry name empty, too long or with a line break";
    case DialupRegistrationError::BadDeviceType: return "device type empty, too long or with a line break";
    case DialupRegistrationError::BadDeviceName: return "device name empty, too long or with a line break";
    case DialupRegistrationError::CannotWrite: return "cannot write the connection list";
    }
    // Reached only for values outside the enumeration.
    return "unknown error";
}

std::unique_ptr<DialupRegistration> DialupRegistration::create(const Environment& environment,
                                                               const DialupConnectionInfo& info,
                                                               DialupRegistrationError* error) {
    auto fail = [error](DialupRegistrationError reason) {
        if (error)
            *error = reason;
        return nullptr;
    };
    if (!isValidText(info.entryName, kMaxEntryName))
        return fail(DialupRegistrationError::BadEntryName);
    if (!isValidText(info.deviceType, kMaxDeviceType))
        return fail(DialupRegistrationError::BadDeviceType);
    if (!isValidText(info.deviceName, kMaxDeviceName))
        return fail(DialupRegistrationError::BadDeviceName);

    static std::atomic<std::uint32_t> nextSequence{0};
    // The counter is shared by every registration in the process, and the atomic increment gives
    // concurrent creates distinct sequences. Only the low 8 bits enter the handle: pid 1234 with
    // sequence 5 gives 1234 << 8 | 5 = 315909.
    std::uint32_t sequence = nextSequence++;
    // Unique among the connections of the running processes: the pid with a
    // per-process sequence in the low byte.
    std::uint32_t handle = (static_cast<std::uint32_t>(::getpid()) << 8) | (sequence & 0xFF);

    std::error_code ec;
    fs::path directory = rasDirectory(environment);
    // Errors here are not checked. If the directory cannot be made, publishFile fails to open its
    // temporary and create returns CannotWrite.
    fs::create_directories(directory, ec);
    fs::path path = directory / connectionFileName(sequence);
    std::string contents = "handle=" + std::to_string(handle) + "\nentry=" + info.entryName +
                           "\ntype=" + info.deviceType + "\ndevice=" + info.deviceName + "\n";
    // The descriptor stays open and exclusively locked for the registration's life. That lock is
    // what readers test to tell a live connection from a stale file.
    int fd = publishFile(path, contents, true);
    if (fd < 0)
        return fail(DialupRegistrationError::CannotWrite);
    if (error)
        *error = DialupRegistrationError::None;
    return std::unique_ptr<DialupRegistration>(new DialupRegistration(fd, path.string(), handle));
}

DialupRegistration::DialupRegistration(int fd, std::string path, std::uint32_t handle)
    : fd_(fd), path_(std::move(path)), handle_(handle) {}

// The name is removed while the lock is still held, so no reader finds the file under its name
// unlocked.
DialupRegistration::~DialupRegistration() {
    ::unlink(path_.c_str());
    ::close(fd_);
}

bool setDialupFailure(const Environment& environment, std::optional<unsigned> error) {
    fs::path marker = rasDirectory(environment) / kFailureMarkerName;
    // A marker that is already missing counts as cleared.
    if (!error)
        return ::unlink(marker.c_str()) == 0 || errno == ENOENT;
    // The success code is refused because readFailureMarker would read it as an unreadable list.
    if (*error == kDialupSuccess)
        return false;
    std::error_code ec;
    // A failure to create the directory surfaces as publishFile failing, so this returns false.
    fs::create_directories(marker.parent_path(), ec);
    return publishFile(marker, std::to_string(*error) + "\n", false) == 0;
}

} // namespace lumitra::platform
