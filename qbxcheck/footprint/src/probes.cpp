#include "lumitra/footprint/probes.h"

#include "lumitra/facts/registry.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace lumitra::footprint {

using platform::Hive;
using platform::RegistryKey;

int windowsVersionOf(std::string_view versionText) {
    const size_t nine = versionText.find('9');
    if (nine == std::string_view::npos)
        return 0;
    const std::string_view two = versionText.substr(nine, 2);
    if (two == "95")
        return 95;
    if (two == "98")
        return 98;
    return 0;
}

int windowsVersion() {
    auto key = RegistryKey::open(Hive::LocalMachine, facts::kWindowsVersionKey);
    if (!key)
        return 0;
    auto version = key->queryString(facts::kWindowsVersionValue, kValueBufferSize);
    return version ? windowsVersionOf(*version) : 0;
}

size_t subkeyCount(std::string_view key) {
    auto opened = RegistryKey::open(Hive::LocalMachine, key);
    return opened ? opened->subkeyNames().size() : 0;
}

size_t matchingSubkeyCount(std::string_view wanted, std::string_view parent, std::string_view value,
                           std::optional<std::string_view> secondValue) {
    auto key = RegistryKey::open(Hive::LocalMachine, parent);
    if (!key)
        return 0;
    size_t count = 0;
    for (const std::string& name : key->subkeyNames()) {
        auto subkey = key->openSubkey(name);
        if (!subkey)
            continue;
        auto text = subkey->queryString(value, kValueBufferSize);
        if (!text || !platform::equalsIgnoreCase(*text, wanted))
            continue;
        if (secondValue && !subkey->queryString(*secondValue, kValueBufferSize))
            continue;
        ++count;
    }
    return count;
}

bool filePresent(const FootprintFile& file) {
    auto path = platform::Environment::current().resolve(windowsPathOf(file));
    return path && entryExists(*path);
}

bool infMentions(const std::filesystem::path& file, std::string_view modelName) {
    // Non-blocking, so that a pipe put in place of a copy cannot hold the
    // reader; only a plain file is read.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return false;
    }
    FILE* stream = ::fdopen(descriptor, "r");
    if (!stream) {
        ::close(descriptor);
        return false;
    }
    const std::string name(modelName);
    char piece[kInfPieceSize];
    bool first = true;
    bool found = false;
    while (!found && std::fgets(piece, sizeof piece, stream)) {
        if (first) {
            first = false;
            continue;
        }
        found = std::strstr(piece, name.c_str()) != nullptr;
    }
    std::fclose(stream);
    return found;
}

size_t infMentionCount(std::string_view modelName) {
    size_t count = 0;
    for (size_t pattern = 0; pattern < kInfCopyPatternCount; ++pattern)
        for (const auto& copy : infCopies(pattern))
            count += infMentions(copy, modelName) ? 1 : 0;
    return count;
}

std::array<bool, kDriverModelCount> installedModels() {
    std::array<bool, kDriverModelCount> installed{};
    for (size_t model = 0; model < kDriverModelCount; ++model)
        installed[model] = filePresent({Folder::System, kDriverFootprints[model].portDriver});
    return installed;
}

} // namespace lumitra::footprint
