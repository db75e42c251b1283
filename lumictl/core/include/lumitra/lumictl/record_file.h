#pragma once
// The record file of `config backup` and `config restore`: the terminal's
// 128-byte configuration record with a small header, as plain text so that
// it can be read, mailed and compared:
//
//   LUMITRA-RECORD 1
//   model QBX320D
//   date 2026-12-13T04:53:28Z
//   checksum 3A
//   record 02010100...            (256 upper-case hexadecimal digits)
//
// Lines end in LF (a CR before it is accepted); the keys come in this order.
// "checksum" is the terminal's own: the low 8 bits of the sum of bytes
// 0 ... 119, the bytes a write sends and its commit carries. A file whose
// record does not sum to it is damaged.

#include <optional>
#include <string>
#include <string_view>

#include "lumitra/sqbxdset/config_record.h"

namespace lumitra::lumictl {

inline constexpr std::string_view kRecordFileMagic = "LUMITRA-RECORD 1";

struct RecordFile {
    std::string model;  // "QBX320D"
    std::string date;   // UTC, ISO 8601
    sqbxdset::ConfigRecord record{};
};

std::string formatRecordFile(const RecordFile& file);

// The file's contents, or nothing with the reason.
std::optional<RecordFile> parseRecordFile(std::string_view text, std::string* error);

// The current time as the file writes it.
std::string utcTimestamp();

} // namespace lumitra::lumictl
