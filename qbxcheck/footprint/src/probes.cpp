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

std::vector<std::string> subkeyValues(std::string_view parent, std::string_view value) {
    std::vector<std::string> texts;
    auto key = RegistryKey::open(Hive::LocalMachine, parent);
    if (!key)
        return texts;
    for (const std::string& name : key->subkeyNames())
        if (auto subkey = key->openSubkey(name))
            if (auto text = subkey->queryString(value, kValueBufferSize))
                texts.push_back(std::move(*text));
    return texts;
}

size_t countIgnoringCase(const std::vector<std::string>& texts, std::string_view wanted) {
    size_t count = 0;
    for (const std::string& text : texts)
        count += platform::equalsIgnoreCase(text, wanted) ? 1 : 0;
    return count;
}

bool filePresent(const FootprintFile& file) {
    auto path = platform::Environment::current().resolve(windowsPathOf(file));
    return path && entryExists(*path);
}

std::vector<bool> infMentionsEach(const std::filesystem::path& file, const std::vector<std::string_view>& modelNames) {
    std::vector<bool> found(modelNames.size(), false);
    // Non-blocking, so that a pipe put in place of a copy cannot hold the
    // reader; only a plain file is read.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return found;
    struct stat status {};
    FILE* stream = nullptr;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || !(stream = ::fdopen(descriptor, "r"))) {
        ::close(descriptor);
        return found;
    }
    std::vector<std::string> names(modelNames.begin(), modelNames.end());
    size_t left = names.size();
    char piece[kInfPieceSize];
    bool first = true;
    while (left > 0 && std::fgets(piece, sizeof piece, stream)) {
        if (first) {
            first = false;
            continue;
        }
        for (size_t index = 0; index < names.size(); ++index)
            if (!found[index] && std::strstr(piece, names[index].c_str())) {
                found[index] = true;
                --left;
            }
    }
    std::fclose(stream);
    return found;
}

bool infMentions(const std::filesystem::path& file, std::string_view modelName) {
    return infMentionsEach(file, {modelName}).front();
}

std::vector<size_t> infMentionCounts(const std::vector<std::string_view>& modelNames) {
    std::vector<size_t> counts(modelNames.size(), 0);
    for (size_t pattern = 0; pattern < kInfCopyPatternCount; ++pattern)
        for (const auto& copy : infCopies(pattern)) {
            const std::vector<bool> mentions = infMentionsEach(copy, modelNames);
            for (size_t index = 0; index < counts.size(); ++index)
                counts[index] += mentions[index] ? 1 : 0;
        }
    return counts;
}

size_t infMentionCount(std::string_view modelName) {
    return infMentionCounts({modelName}).front();
}

std::array<bool, kDriverModelCount> installedModels() {
    std::array<bool, kDriverModelCount> installed{};
    for (size_t model = 0; model < kDriverModelCount; ++model)
        installed[model] = filePresent({Folder::System, kDriverFootprints[model].portDriver});
    return installed;
}

} // namespace lumitra::footprint
