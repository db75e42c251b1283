#pragma once
// Copying the file table into the install directory.
//
// Each copy is written to a temporary name in the install directory and
// renamed over the final name once complete, so an interrupted copy never
// leaves a truncated program under its name. A missing source asks for
// another diskette and retries the same file; any other failure (a read-only
// target, a full disk, a directory by that name) is reported with its reason
// and ends the installation like the Cancel answer to that question.

#include "lumitra/platform/environment.h"

#include <string>
#include <string_view>

namespace lumitra::setup {

enum class CopyStatus { Copied, SourceMissing, Failed };

struct CopyResult {
    CopyStatus status = CopyStatus::Failed;
    std::string reason;  // for Failed: why, in the user's words
};

// Copies one file between Windows paths of the environment, overwriting the
// destination without asking.
CopyResult copyFile(const platform::Environment& environment, std::string_view sourcePath,
                    std::string_view destinationPath);

// The name a copy is written under before it is renamed into place.
std::string temporaryNameFor(std::string_view name);

// What the copy loop asks of the windows. The progress dialog implements it;
// tests give their own.
class CopyObserver {
public:
    virtual ~CopyObserver() = default;
    // Lets the windows handle what is pending (a 중단 press among it).
    virtual void drainMessages() = 0;
    // "설치를 중단하시겠습니까?": true for Yes.
    virtual bool confirmCancel() = 0;
    // "프로그램 설치가 중단되었습니다."
    virtual void showAborted() = 0;
    virtual void showNames(std::string_view sourceName, std::string_view destinationName) = 0;
    // "파일이 없습니다. 다른 디스켓을 넣어 주십시오...": true for OK.
    virtual bool askForAnotherDiskette() = 0;
    virtual void reportCopyFailure(std::string_view name, std::string_view reason) = 0;
    // After each successful copy, with the copied-file count.
    virtual void showProgress(int copiedFiles) = 0;
};

// The installation's copy state: the copied-file count and the cancel
// request flag the 중단 button sets.
struct CopyState {
    int copiedFiles = 0;
    bool cancelRequested = false;
};

// The six passes of the copy loop. True when every file was copied; false
// when the installation was cancelled or a copy failed (cancelRequested is
// then left set).
bool copyAllFiles(const platform::Environment& environment, std::string_view sourceDirectory,
                  std::string_view installDirectory, CopyState& state, CopyObserver& observer);

// Copies one file of the table, asking for another diskette while the source
// is missing. True when it was copied.
bool copyOneFile(const platform::Environment& environment, std::string_view sourceDirectory,
                 std::string_view installDirectory, std::string_view name, CopyState& state,
                 CopyObserver& observer);

} // namespace lumitra::setup
