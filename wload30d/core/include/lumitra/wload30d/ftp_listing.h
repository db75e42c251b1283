#pragma once
// What an FTP server's directory listing says, and which of its names the
// program may use. Listings are MLSD lines ("type=file;size=12; NAME") where
// the server offers them, else LIST lines in the usual Unix form.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumitra::wload30d {

struct DirectoryEntry {
    std::string name;
    bool directory = false;
    std::optional<std::uint64_t> size;  // when the listing tells it
};

std::vector<DirectoryEntry> parseMlsdListing(std::string_view listing);
std::vector<DirectoryEntry> parseListListing(std::string_view listing);

// Whether a name from the server is one plain file name that may be written
// into the target directory: not empty, not "." or "..", no "/" or "\", no
// control character or NUL, at most 255 bytes. Anything else is never
// fetched or written, whatever the listing says.
bool isPlainFileName(std::string_view name);

// The name in upper case (ASCII letters).
std::string upperCase(std::string_view name);

} // namespace lumitra::wload30d
