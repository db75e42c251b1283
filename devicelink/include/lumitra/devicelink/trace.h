#pragma once
// Diagnostic traces of the device link.
//
// Traces are lines for the developer, never shown to the user. Every trace
// line is formatted into a 256-byte buffer (longer lines are cut) and
// appended to the trace file while one is open; while none is open, traces
// are dropped. A program opens the file once ("c:\ttt.txt" in the
// configuration program, "c:\ttt.ttt" in the front-panel manager), which
// creates or empties it, and never closes it. Notes of the overlapped channel
// go to the debugger output instead, not to this file.

#include <filesystem>
#include <string_view>

namespace lumitra::devicelink {

inline constexpr std::size_t kTraceLineBufferSize = 256;

// Creates (or empties) the trace file at a Windows path of the current
// environment and keeps it open for appending. Replaces an open one.
bool createTraceFile(std::string_view windowsPath);
// The same for a Linux path.
bool createTraceFileAt(const std::filesystem::path& path);
bool traceFileOpen();
// Stops tracing (tests; the programs never close their trace file).
void closeTraceFile();

// Formats one trace line printf-style and appends it to the open trace file.
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace lumitra::devicelink
