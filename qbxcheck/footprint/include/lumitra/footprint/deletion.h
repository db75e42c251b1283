#pragma once
// The operations that delete a driver footprint. Registry paths are below
// HKEY_LOCAL_MACHINE.
//
// They never reach beyond what they were given: a tree deletion stays inside
// its key, a file deletion removes a link as a link and never touches a file
// outside the environment's drives.

#include "lumitra/footprint/locations.h"
#include "lumitra/platform/registry.h"

#include <functional>
#include <string_view>

namespace lumitra::footprint {

// Deletes one key (with what is still below it). The registry's own deletion
// by default; tests give one that refuses or lies.
using KeyDeleter = std::function<platform::RegistryError(std::string_view path)>;
KeyDeleter registryKeyDeleter();

// Deletes the key with its whole tree: each subkey's tree first, from the
// first subkey on, stopping at the first failure, then the key itself.
// Returns the result of deleting the key itself, or why it could not be
// opened. A subkey that is still there after its deletion reported success
// counts as a failure, so the loop always ends.
platform::RegistryError deleteKeyTree(std::string_view key, const KeyDeleter& deleter = registryKeyDeleter());

// Deletes every direct subkey of parent whose value equals the wanted text
// (case ignored). A matching subkey is deleted once the enumeration has read
// the next name; the index is then held back so that the subkey that moved
// into the freed place is not skipped. Returns how many were deleted.
size_t deleteMatchingSubkeys(std::string_view parent, std::string_view value, std::string_view wanted,
                             const KeyDeleter& deleter = registryKeyDeleter());

enum class FileDeletion { Absent, Deleted, Failed };

// Deletes a file of the footprint. A link is removed as a link; a directory
// is not a file and is not deleted; a file outside the environment's drives
// is refused.
FileDeletion deleteFootprintFile(const FootprintFile& file);
FileDeletion deleteEnvironmentFile(const std::filesystem::path& path);

// Deletes the INF copies that mention the model (see infMentions), pattern by
// pattern. A copy found to mention it is deleted once the search has moved on
// to the next file, the last one after the search. Calls failed for each copy
// that could not be deleted; returns how many were deleted.
size_t deleteInfCopiesMentioning(std::string_view modelName,
                                 const std::function<void(const std::filesystem::path&)>& failed = {});

// Sets the dial-up adapter's IP packet size to "0": in every network class
// entry whose "AdapterName" is "MS$PPP" (case ignored), its "IPMTU" and the
// "(Default)" and "(기본값)" values of its "Ndi\params\IPMTU" subkey.
// Returns how many adapters were reset.
size_t resetDialupPacketSize();

} // namespace lumitra::footprint
