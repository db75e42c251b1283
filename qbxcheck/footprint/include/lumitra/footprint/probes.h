#pragma once
// The read-only probes that look for a driver footprint. Registry paths are
// below HKEY_LOCAL_MACHINE; a key or value that cannot be opened or read
// counts as absent.

#include "lumitra/footprint/locations.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumitra::footprint {

// The buffers the programs read into.
inline constexpr size_t kValueBufferSize = 128;
inline constexpr size_t kInfPieceSize = 500;  // 499 characters and the terminating zero

// 95, 98, or 0 for any other Windows, from "Version" under the Windows
// version key.
int windowsVersion();
// The same rule on a "Version" text: the first '9' and the character after it.
int windowsVersionOf(std::string_view versionText);

// The number of direct subkeys; 0 for a key that does not exist.
size_t subkeyCount(std::string_view key);

// How many direct subkeys of parent hold value with the wanted text (case
// ignored) and, when secondValue is given, also hold that second value.
size_t matchingSubkeyCount(std::string_view wanted, std::string_view parent, std::string_view value,
                           std::optional<std::string_view> secondValue = std::nullopt);

// The text of value in each direct subkey of parent that can be opened and
// holds it, read as the matching-subkey count reads it. A checker that counts
// several wanted texts in one key reads the key once.
std::vector<std::string> subkeyValues(std::string_view parent, std::string_view value);
// How many of the texts equal the wanted one, case ignored.
size_t countIgnoringCase(const std::vector<std::string>& texts, std::string_view wanted);

bool filePresent(const FootprintFile& file);

// Whether an INF copy mentions the model: read in pieces of at most 499
// characters, one line or part of a line a piece; the first piece is not
// examined; every later one is searched for the model name, case-sensitively.
// A file that cannot be opened as a plain file does not mention it.
bool infMentions(const std::filesystem::path& file, std::string_view modelName);

// The same for several model names in one reading of the file: whether it
// mentions each of them.
std::vector<bool> infMentionsEach(const std::filesystem::path& file, const std::vector<std::string_view>& modelNames);

// How many INF copies, over both patterns, mention the model.
size_t infMentionCount(std::string_view modelName);
// The same for several models, each copy read once.
std::vector<size_t> infMentionCounts(const std::vector<std::string_view>& modelNames);

// Which models' port drivers are in the system directory, in the order of
// the footprint table.
std::array<bool, kDriverModelCount> installedModels();

} // namespace lumitra::footprint
