/*
 * Holds the message texts as UTF-8 string views, which q converts to QString only at the point
 * where they are shown.
 */
#pragma once
// The installer's message texts and the box helper every message uses.

#include <QString>

#include <string_view>

class QWidget;

namespace lumitra::setup::text {

inline constexpr std::string_view kWelcome = "Lumitra ISDN 보조프로그램을 설치하려고 합니다.  ";
inline constexpr std::string_view kDirectoryLabel = "설치 디렉토리";
inline constexpr std::string_view kStart = "설치시작";
inline constexpr std::string_view kQuit = "설치취소";
// DirectoryDialog::accept replaces the %s with the install directory.
inline constexpr std::string_view kInUse = "%s는 이미 사용중입니다.  계속할까요?";
inline constexpr std::string_view kAborted = "프로그램 설치가 중단되었습니다.";
inline constexpr std::string_view kCopying = "파일들을 복사하고 있습니다...";
inline constexpr std::string_view kSource = "원본 :";
inline constexpr std::string_view kDestination = "대상 :";
inline constexpr std::string_view kStop = "중단";
inline constexpr std::string_view kConfirmStop = "설치를 중단하시겠습니까?";
inline constexpr std::string_view kNoFile = "파일이 없습니다. 다른 디스켓을 넣어 주십시오...";
// ProgressWindows::reportCopyFailure fills the two %s slots in order, with the file name and then
// the reason; the newline puts the reason on its own line.
inline constexpr std::string_view kCannotCopy = "%s 파일을 복사할 수 없습니다.\n%s";
inline constexpr std::string_view kCompleted = "프로그램 설치가 완료되었습니다.";

inline QString q(std::string_view text) {
    // The view's explicit size is used, so the text needs no terminating NUL.
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

} // namespace lumitra::setup::text
