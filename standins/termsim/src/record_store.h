#pragma once
// The configuration record kept in a file, so that settings survive a
// restart of the simulator as they survive a power cycle of the terminal.
// The file holds the 128 bytes and nothing else; it is replaced atomically,
// so a simulator killed at any moment leaves either the old or the new
// record.

#include "config_record.h"

#include <filesystem>
#include <optional>
#include <string>

namespace termsim {

class RecordStore {
public:
    explicit RecordStore(std::filesystem::path file) : file_(std::move(file)) {}

    // The record in the file; a missing file is created holding the given
    // record. A file of another size is an error, and is left as it is.
    std::optional<ConfigRecord> loadOrCreate(const ConfigRecord& initial, std::string* error);

    bool save(const ConfigRecord& record, std::string* error);

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

} // namespace termsim
