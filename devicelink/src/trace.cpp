#include "lumitra/devicelink/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "lumitra/platform/environment.h"

namespace lumitra::devicelink {

namespace {

// The open trace file, shared by every thread of the program.
struct TraceFile {
    std::mutex mutex;
    int fd = -1;
};

TraceFile& traceFile() {
    static TraceFile file;
    return file;
}

void closeLocked(TraceFile& file) {
    if (file.fd >= 0)
        ::close(file.fd);
    file.fd = -1;
}

} // namespace

bool createTraceFileAt(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    TraceFile& file = traceFile();
    std::lock_guard lock(file.mutex);
    closeLocked(file);
    file.fd = fd;
    return fd >= 0;
}

bool createTraceFile(std::string_view windowsPath) {
    auto path = platform::Environment::current().resolve(windowsPath);
    if (!path)
        return false;
    return createTraceFileAt(*path);
}

bool traceFileOpen() {
    TraceFile& file = traceFile();
    std::lock_guard lock(file.mutex);
    return file.fd >= 0;
}

void closeTraceFile() {
    TraceFile& file = traceFile();
    std::lock_guard lock(file.mutex);
    closeLocked(file);
}

void trace(const char* format, ...) {
    TraceFile& file = traceFile();
    std::lock_guard lock(file.mutex);
    if (file.fd < 0)
        return;
    char line[kTraceLineBufferSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    // One write per line: with O_APPEND a line lands whole even when another
    // process appends to the same file.
    [[maybe_unused]] ssize_t written = ::write(file.fd, line, std::strlen(line));
}

} // namespace lumitra::devicelink
