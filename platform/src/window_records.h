#pragma once
// The records of published windows: one file a window in run/windows/, named
// "<pid>.<process start>.<serial>" and holding the title. The process start
// time (from /proc) tells a live publisher from a dead one whose pid was
// reused; records of dead publishers are removed by whoever finds them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumitra::platform::window_records {

struct Record {
    int pid = 0;
    uint64_t processStart = 0;
    uint32_t serial = 0;
    std::string title;
    int64_t publishedAt = 0;  // nanoseconds, from the record's modification time
};

// The start time of a running process (clock ticks since boot), or nothing
// for a process that is gone or a zombie.
std::optional<uint64_t> processStartTime(int pid);
// This process's start time, read once.
uint64_t ownStartTime();

// Writes (or rewrites) this process's record of a window, atomically.
bool writeRecord(uint32_t serial, std::string_view title);
void removeRecord(uint32_t serial);

// The records of live publishers, the most recently published first. Records
// of dead publishers are deleted on the way.
std::vector<Record> liveRecords();

} // namespace lumitra::platform::window_records
