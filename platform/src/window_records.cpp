/*
 * Keeps one file per published window in a windows directory under the run directory. Each file is
 * named pid.start.serial and holds the window's title. A record is written to a hidden temporary
 * file and then renamed into place, so a reader sees either no record or a whole one. liveRecords
 * compares each publisher with its start time in /proc, so a reused pid cannot keep a dead
 * process's record. It deletes stale records and leftover temporaries, and returns the rest newest
 * first.
 */
#include "window_records.h"

#include "lumitra/platform/environment.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <unordered_map>

namespace lumitra::platform::window_records {

namespace {

// A title longer than this is not a title; such a record is skipped.
constexpr size_t kMaxTitle = 16 * 1024;

const std::string& recordDirectory() {
    // Built once per process on first use. The mkdir results are not checked: an existing
    // directory is fine, and other failures show when files are opened.
    static const std::string directory = [] {
        std::string path = (Environment::current().runDirectory() / "windows").string();
        ::mkdir(Environment::current().runDirectory().c_str(), 0700);
        ::mkdir(path.c_str(), 0700);
        return path;
    }();
    return directory;
}

std::string recordName(int pid, uint64_t start, uint32_t serial) {
    return std::to_string(pid) + "." + std::to_string(start) + "." + std::to_string(serial);
}

template <typename T>
bool parseNumber(std::string_view& text, T& value) {
    // For the signed pid a leading '-' parses, which is why parseRecordName also requires pid > 0.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return false;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return true;
}

bool skipDot(std::string_view& text) {
    if (text.empty() || text.front() != '.')
        return false;
    text.remove_prefix(1);
    return true;
}

// "<pid>.<start>.<serial>"; nothing for any other name.
std::optional<Record> parseRecordName(std::string_view name) {
    Record record;
    // "1234.5678.3" gives pid 1234, start 5678 and serial 3. "1234.5678" fails at the second dot,
    // and "1234.5678.3x" fails because text is left over.
    if (parseNumber(name, record.pid) && skipDot(name) && parseNumber(name, record.processStart) &&
        skipDot(name) && parseNumber(name, record.serial) && name.empty() && record.pid > 0)
        return record;
    return std::nullopt;
}

std::optional<std::string> readSmallFile(int directoryFd, const char* name, int64_t* modifiedAt) {
    int fd = ::openat(directoryFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<std::string> content;
    // Only regular files up to kMaxTitle are read; O_NOFOLLOW already refused a symlink. A short
    // read gives nothing.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<size_t>(info.st_size) <= kMaxTitle) {
        std::string text(static_cast<size_t>(info.st_size), '\0');
        ssize_t got = ::pread(fd, text.data(), text.size(), 0);
        if (got == static_cast<ssize_t>(text.size())) {
            content = std::move(text);
            *modifiedAt = static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
        }
    }
    ::close(fd);
    return content;
}

bool writeAll(int fd, std::string_view bytes) {
    // Loops over partial writes. Any error, EINTR included, fails the whole write.
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// The publication time orders windows of one title. The coarse clock of the
// file system would tie windows published close together, so the record gets
// the precise time explicitly.
bool stampPublished(int fd) {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Access and modification times are both set; publishedAt is later read from the modification
    // time.
    const timespec times[2] = {now, now};
    return ::futimens(fd, times) == 0;
}

// Liveness of publishers, asked of /proc once per pid during one scan.
class LivenessCache {
public:
    bool isLive(int pid, uint64_t start) {
        // Caches nullopt too, so each pid's /proc file is read at most once per scan, however many
        // records it has.
        auto [entry, inserted] = starts_.try_emplace(pid);
        if (inserted)
            entry->second = processStartTime(pid);
        // nullopt never equals a start time, so a missing or zombie process is never live.
        return entry->second == start;
    }

private:
    std::unordered_map<int, std::optional<uint64_t>> starts_;
};

} // namespace

std::optional<uint64_t> processStartTime(int pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[1024];
    // Leaves one byte spare and reads only once; a truncated line ends the field walk before field
    // 22 and yields nothing.
    ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (got <= 0)
        return std::nullopt;
    std::string_view stat(buffer, static_cast<size_t>(got));
    // The command name may hold spaces and parentheses; fields resume after
    // the last ')': field 3 is the state, field 22 the start time.
    size_t close = stat.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string_view fields = stat.substr(close + 1);
    // Counting starts at the name (field 2), so the first word after ')' is field 3.
    int field = 2;
    std::string_view state;
    while (!fields.empty()) {
        size_t begin = fields.find_first_not_of(' ');
        if (begin == std::string_view::npos)
            break;
        fields.remove_prefix(begin);
        size_t end = std::min(fields.find(' '), fields.size());
        std::string_view word = fields.substr(0, end);
        fields.remove_prefix(end);
        ++field;
        if (field == 3)
            state = word;
        if (field == 22) {
            // A zombie or dead process has no start time, so its records count as stale.
            if (state == "Z" || state == "X" || state == "x")
                return std::nullopt;
            uint64_t start = 0;
            if (!parseNumber(word, start))
                return std::nullopt;
            return start;
        }
    }
    return std::nullopt;
}

uint64_t ownStartTime() {
    // Computed once per process. If /proc cannot be read, the start is 0.
    static const uint64_t start = processStartTime(static_cast<int>(::getpid())).value_or(0);
    return start;
}

bool writeRecord(uint32_t serial, std::string_view title) {
    const std::string& directory = recordDirectory();
    std::string name = recordName(static_cast<int>(::getpid()), ownStartTime(), serial);
    std::string finalPath = directory + "/" + name;
    // The leading '.' and the ".tmp" ending are how liveRecords tells a temporary file apart from
    // a record.
    std::string temporaryPath = directory + "/." + name + ".tmp";
    int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // The time is stamped after the write, since writing would move the modification time again.
    // The title is cut to kMaxTitle so readSmallFile will accept it.
    bool written = writeAll(fd, title.substr(0, kMaxTitle)) && stampPublished(fd);
    ::close(fd);
    // rename swaps the whole file in one step, replacing any earlier record with the same serial.
    if (!written || ::rename(temporaryPath.c_str(), finalPath.c_str()) != 0) {
        ::unlink(temporaryPath.c_str());
        return false;
    }
    return true;
}

void removeRecord(uint32_t serial) {
    // A record that is already gone leaves nothing to do; the unlink result is ignored.
    std::string path = recordDirectory() + "/" + recordName(static_cast<int>(::getpid()), ownStartTime(), serial);
    ::unlink(path.c_str());
}

std::vector<Record> liveRecords() {
    std::vector<Record> records;
    int directoryFd = ::open(recordDirectory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd < 0)
        return records;
    DIR* directory = ::fdopendir(directoryFd);
    if (!directory) {
        ::close(directoryFd);
        return records;
    }
    LivenessCache liveness;
    while (dirent* entry = ::readdir(directory)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // A leftover temporary file of a publisher that died while writing.
        bool temporary = name.starts_with('.') && name.ends_with(".tmp");
        // ".1234.5678.3.tmp" has 16 characters; substr(1, 11) leaves "1234.5678.3".
        auto record = parseRecordName(temporary ? name.substr(1, name.size() - 5) : name);
        if (!record)
            continue;
        if (!liveness.isLive(record->pid, record->processStart)) {
            ::unlinkat(directoryFd, entry->d_name, 0);
            continue;
        }
        // A live publisher's temporary file may be mid-write, so it is neither read nor deleted.
        if (temporary)
            continue;
        auto title = readSmallFile(directoryFd, entry->d_name, &record->publishedAt);
        // A record that vanished or grew too large is skipped but kept on disk.
        if (!title)
            continue;
        record->title = std::move(*title);
        records.push_back(std::move(*record));
    }
    ::closedir(directory);
    // Newest publication first. Ties go to the higher pid, then the higher serial, so the order is
    // the same on every scan.
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        if (a.publishedAt != b.publishedAt)
            return a.publishedAt > b.publishedAt;
        if (a.pid != b.pid)
            return a.pid > b.pid;
        return a.serial > b.serial;
    });
    return records;
}

} // namespace lumitra::platform::window_records
