/*
 * Copies the installer's files from Windows-style paths, which the environment resolves to host
 * paths, into the install directory. copyFile sorts each attempt into Copied, SourceMissing or
 * Failed. A missing source is then treated as a request for another diskette, while other errors
 * become a Korean reason. copyContents writes a "~" temporary copy, which is renamed over the
 * target only when complete. copyOneFile retries one name while the observer agrees to insert
 * another diskette. copyAllFiles walks kFileTable in order and checks the shared CopyState's
 * cancel flag before each file.
 */
#include "lumitra/setup/copying.h"

#include "lumitra/setup/installation.h"

#include "lumitra/platform/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lumitra::setup {

namespace fs = std::filesystem;

namespace {

// Each read and write moves at most 64 KiB, so a large file is copied in pieces without being held
// in memory.
constexpr size_t kCopyBlock = 64 * 1024;

// Maps the common errno values to the messages the user sees. Any other code falls back to the C
// library's text for it.
std::string reasonOf(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT: return "디스크 공간이 부족합니다.";
    case EACCES:
    case EPERM:
    case EROFS: return "쓰기가 금지되어 있습니다.";
    case ENOENT:
    case ENOTDIR: return "설치 디렉토리가 없습니다.";
    case EISDIR: return "같은 이름의 디렉토리가 있습니다.";
    default: return std::strerror(error);
    }
}

CopyResult failed(std::string reason) {
    return {CopyStatus::Failed, std::move(reason)};
}

// A write may store fewer bytes than asked, so the loop advances past what was stored until
// nothing is left. An interrupted write is retried. A write that stores zero bytes counts as
// failure, which also stops the loop from spinning forever.
bool writeAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Copies the open source into a new file at `temporary`, with the source's
// permission bits. errno tells why on failure.
bool copyContents(int source, mode_t mode, const fs::path& temporary) {
    // O_TRUNC reuses a temporary file left by an earlier run. O_NOFOLLOW refuses to write through
    // a symlink at the temporary name. Masking with 0777 keeps only the permission bits, dropping
    // setuid, setgid and sticky.
    int target = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode & 0777);
    if (target < 0)
        return false;
    std::string buffer(kCopyBlock, '\0');
    bool ok = true;
    for (;;) {
        ssize_t got = ::read(source, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        // Read returning 0 means end of file. got > 0 is tested before writing so that the
        // end-of-file pass writes nothing.
        if (got < 0 || (got > 0 && !writeAll(target, buffer.data(), static_cast<size_t>(got)))) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
    }
    // fsync and close can overwrite errno, so the first error is saved here. Later calls replace
    // it only while ok is still true.
    int saved = errno;
    // Flushes the data before the caller's rename, so the final name never points at a file whose
    // contents are not yet written.
    if (ok && ::fsync(target) != 0) {
        ok = false;
        saved = errno;
    }
    if (::close(target) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    errno = saved;
    return ok;
}

} // namespace

// For example, README.TXT becomes ~README.TXT. copyFile puts it in the target's directory, so the
// rename never crosses file systems.
std::string temporaryNameFor(std::string_view name) {
    return "~" + std::string(name);
}

CopyResult copyFile(const platform::Environment& environment, std::string_view sourcePath,
                    std::string_view destinationPath) {
    auto source = environment.resolve(sourcePath);
    auto destination = environment.resolve(destinationPath);
    // A source path the environment cannot resolve is treated like an absent file: the loop asks
    // for another diskette instead of failing.
    if (!source)
        return {CopyStatus::SourceMissing, {}};
    if (!destination)
        return failed("설치 디렉토리가 올바르지 않습니다.");

    struct stat sourceInfo {};
    if (::stat(source->c_str(), &sourceInfo) != 0)
        return errno == ENOENT || errno == ENOTDIR ? CopyResult{CopyStatus::SourceMissing, {}} : failed(reasonOf(errno));
    if (!S_ISREG(sourceInfo.st_mode))
        return failed("원본이 파일이 아닙니다.");

    struct stat targetInfo {};
    // lstat examines the destination entry itself, not a file it might link to.
    if (::lstat(destination->c_str(), &targetInfo) == 0) {
        if (S_ISDIR(targetInfo.st_mode))
            return failed(reasonOf(EISDIR));
        // A read-only file is not overwritten, as the system's copy refuses it.
        if (S_ISREG(targetInfo.st_mode) && !(targetInfo.st_mode & S_IWUSR))
            return failed("대상 파일이 읽기 전용입니다.");
    }

    int input = ::open(source->c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0)
        return errno == ENOENT ? CopyResult{CopyStatus::SourceMissing, {}} : failed(reasonOf(errno));
    // temporary sits next to the destination, e.g. C:\SQBXISDN\~QBXCHECK.EXE beside QBXCHECK.EXE.
    fs::path temporary = destination->parent_path() / temporaryNameFor(destination->filename().string());
    bool copied = copyContents(input, sourceInfo.st_mode, temporary);
    // errno from the copy is captured before closing the input, which could change it.
    int error = errno;
    ::close(input);
    // rename replaces an existing target in one step, so readers see either the old file or the
    // complete new one.
    if (copied && ::rename(temporary.c_str(), destination->c_str()) != 0) {
        copied = false;
        error = errno;
    }
    if (!copied) {
        ::unlink(temporary.c_str());
        return failed(reasonOf(error));
    }
    return {CopyStatus::Copied, {}};
}

bool copyOneFile(const platform::Environment& environment, std::string_view sourceDirectory,
                 std::string_view installDirectory, std::string_view name, CopyState& state,
                 CopyObserver& observer) {
    // Each pass rebuilds the paths and tries again, so a diskette swapped during
    // askForAnotherDiskette is read on the next pass. The loop ends only on a copy, a failure, or
    // a declined request.
    for (;;) {
        std::string sourcePath = joinPath(sourceDirectory, name);
        std::string destinationPath = joinPath(installDirectory, name);
        observer.showNames(name, name);
        CopyResult result = copyFile(environment, sourcePath, destinationPath);
        if (result.status == CopyStatus::Copied) {
            // The count rises before showProgress, so the first successful copy shows 16%.
            ++state.copiedFiles;
            platform::debugOutput("setup: copied " + std::string(name) + "\n");
            observer.showProgress(state.copiedFiles);
            return true;
        }
        if (result.status == CopyStatus::Failed) {
            platform::debugOutput("setup: cannot copy " + std::string(name) + ": " + result.reason + "\n");
            observer.reportCopyFailure(name, result.reason);
            return false;
        }
        // This point is reached only for SourceMissing.
        platform::debugOutput("setup: missing " + sourcePath + "\n");
        if (!observer.askForAnotherDiskette())
            return false;
    }
}

bool copyAllFiles(const platform::Environment& environment, std::string_view sourceDirectory,
                  std::string_view installDirectory, CopyState& state, CopyObserver& observer) {
    // drainMessages runs before each file, so a 중단 press made while the previous file copied is
    // seen here. It is not seen in the middle of a file.
    for (std::string_view name : kFileTable) {
        observer.drainMessages();
        if (state.cancelRequested) {
            if (observer.confirmCancel()) {
                observer.showAborted();
                return false;
            }
            // On No, the flag is cleared so the same press is not asked about again before the
            // next file.
            state.cancelRequested = false;
        }
        if (!copyOneFile(environment, sourceDirectory, installDirectory, name, state, observer)) {
            observer.showAborted();
            // A failed or declined copy also sets the flag, so the caller sees it exactly as a
            // confirmed cancel.
            state.cancelRequested = true;
            return false;
        }
    }
    return true;
}

} // namespace lumitra::setup
