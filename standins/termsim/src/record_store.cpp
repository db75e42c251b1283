/*
 * Keeps RecordStore's configuration record in a file. Loading accepts only a file of exactly the
 * record's size, and creates the file from the given record when it is absent. Saving writes a
 * temporary file beside the target, syncs it, renames it over the target and syncs the directory.
 * Errors come back as text naming the path and the system error.
 */
#include "record_store.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace termsim {

namespace {

// Reads errno at the time of the call, so callers put the failing call's errno back before calling
// it when close or unlink may have changed it.
std::string systemError(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

// write may accept fewer bytes than asked, so the loop advances and retries. A signal interruption
// is retried; any other failure returns false with errno left as write set it.
bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// A bare file name has an empty parent_path, so "." stands for the current directory. Failures are
// ignored: by now the new file is in place, and only the rename's durability is at stake.
void syncDirectoryOf(const std::filesystem::path& file) {
    std::filesystem::path directory = file.parent_path();
    int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

// Only a missing file (ENOENT) leads to creation. Any other open failure, such as lacking
// permission, is reported, and the file is left untouched.
std::optional<ConfigRecord> RecordStore::loadOrCreate(const ConfigRecord& initial, std::string* error) {
    int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            *error = systemError("cannot read the record file", file_);
            return std::nullopt;
        }
        if (!save(initial, error))
            return std::nullopt;
        return initial;
    }
    ConfigRecord record{};
    uint8_t extra = 0;
    ssize_t got = ::read(fd, record.data(), record.size());
    // The extra one-byte read happens only after a full record. A 127-byte file gives got 127; a
    // 129-byte file gives more 1. Both are refused as not a record.
    ssize_t more = got == static_cast<ssize_t>(record.size()) ? ::read(fd, &extra, 1) : 0;
    // Saved before close, which may change errno.
    int readErrno = errno;
    ::close(fd);
    if (got < 0 || more < 0) {
        errno = readErrno;
        *error = systemError("cannot read the record file", file_);
        return std::nullopt;
    }
    if (got != static_cast<ssize_t>(record.size()) || more != 0) {
        *error = "the record file " + file_.string() + " is not a configuration record (it must hold exactly " +
                 std::to_string(kRecordSize) + " bytes)";
        return std::nullopt;
    }
    return record;
}

bool RecordStore::save(const ConfigRecord& record, std::string* error) {
    std::filesystem::path temporary = file_;
    // The process id in the name keeps two simulators sharing one record file from writing the
    // same temporary file.
    temporary += ".tmp." + std::to_string(::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = systemError("cannot write the record file", temporary);
        return false;
    }
    // fsync before rename, so the name never points at a file whose contents are not yet on disk.
    bool written = writeAll(fd, record.data(), record.size()) && ::fsync(fd) == 0;
    int writeErrno = errno;
    ::close(fd);
    // The reported errno is from write or fsync when they failed, otherwise from rename. unlink
    // then removes the temporary file and may change errno, hence the restore.
    if (!written || ::rename(temporary.c_str(), file_.c_str()) != 0) {
        if (written)
            writeErrno = errno;
        ::unlink(temporary.c_str());
        errno = writeErrno;
        *error = systemError("cannot write the record file", file_);
        return false;
    }
    syncDirectoryOf(file_);
    return true;
}

} // namespace termsim
