// An FTP server's directory listing, in both forms, and the check that a
// name from it is one plain file name before anything is fetched or written
// under it.

#include "lumitra/wload30d/ftp_listing.h"
#include "property.h"

#include <cstdint>
#include <string>
#include <string_view>

using namespace lumitra::wload30d;

namespace {

void checkName(std::string_view name) {
    const bool plain = isPlainFileName(name);
    if (!plain)
        return;
    // A plain name stays inside the target directory.
    FUZZ_PROPERTY(!name.empty() && name.size() <= 255);
    FUZZ_PROPERTY(name != "." && name != "..");
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        FUZZ_PROPERTY(c != '/' && c != '\\');
        FUZZ_PROPERTY(byte >= 0x20 && byte != 0x7F);
    }
    FUZZ_PROPERTY(upperCase(name).size() == name.size());
    FUZZ_PROPERTY(isPlainFileName(upperCase(name)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view listing(reinterpret_cast<const char*>(data), size);
    std::size_t lines = 1;
    for (char c : listing)
        lines += c == '\n';
    for (const auto& entries : {parseMlsdListing(listing), parseListListing(listing)}) {
        FUZZ_PROPERTY(entries.size() <= lines);
        for (const DirectoryEntry& entry : entries) {
            FUZZ_PROPERTY(entry.name.find('\n') == std::string::npos);
            checkName(entry.name);
        }
    }
    checkName(listing);
    return 0;
}
