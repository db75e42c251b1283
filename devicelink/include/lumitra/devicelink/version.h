#pragma once
// The terminal's firmware version.
//
// "AT#V\r" is answered with 8 bytes, CR LF, four digits, CR LF, then the
// final result. The version text is the first two digits, a point and the
// last two, without a leading "0": digits 0 2 6 2 give "2.62".

#include <chrono>
#include <string>
#include <string_view>

#include "lumitra/platform/time.h"

namespace lumitra::devicelink {

// String 469: the text shown when the version cannot be read.
inline constexpr std::string_view kUnknownVersionText = "알 수 없음";
inline constexpr std::size_t kVersionAnswerSize = 8;
// The whole query reads for at most this long, counted from its start
// (including the port look-up and the opening).
inline constexpr platform::Milliseconds kVersionBudget{1000};

// The version text of four digit characters ("0262" gives "2.62"). A zero
// byte ends the text early, as in any C string the terminal's bytes land in.
std::string buildVersionText(std::string_view fourDigits);

class SyncConnection;

// `QueryVersion`: a whole transaction that reads the firmware version into
// `versionText`. False, with the unknown-version text, when the terminal
// cannot be reached or does not answer in time; false also when its final
// result is not "OK" (the text then stays as read).
bool QueryVersion(std::string& versionText);

// The exchange of `QueryVersion` on a connection it opened at `start`: the
// line set up, "AT#V" written, the answer and the final result read. When
// the set-up or the write fails, nothing was asked, so it gives the
// unknown-version text at once without waiting for a final result.
bool ReadVersion(SyncConnection& connection, std::string& versionText, platform::TimePoint start);

} // namespace lumitra::devicelink
