#include "lumitra/footprint/deletion.h"

#include "lumitra/facts/driver_footprint.h"
#include "lumitra/footprint/probes.h"
#include "lumitra/platform/environment.h"

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace lumitra::footprint {

namespace fs = std::filesystem;
using platform::Hive;
using platform::RegistryError;
using platform::RegistryKey;
using platform::RegistryValue;

namespace {

// Registry keys nest at most this deep; a deeper tree is left to the
// deletion of its top key.
constexpr int kMaxTreeDepth = 512;

// A subkey name as enumeration gives it, usable as one step of a path.
bool plainKeyName(std::string_view name) {
    return !name.empty() && name.find('\\') == std::string_view::npos;
}

std::string childPath(std::string_view parent, std::string_view name) {
    std::string path(parent);
    path += '\\';
    path += name;
    return path;
}

bool keyExists(std::string_view path) {
    return RegistryKey::open(Hive::LocalMachine, path).has_value();
}

RegistryError deleteTree(std::string_view key, const KeyDeleter& deleter, int depth) {
    RegistryError error = RegistryError::None;
    auto opened = RegistryKey::open(Hive::LocalMachine, key, &error);
    if (!opened)
        return error == RegistryError::None ? RegistryError::NotFound : error;
    std::optional<std::string> deletedBefore;
    while (auto first = opened->subkeyName(0)) {
        // A subkey that is back at the front after its deletion succeeded
        // did not go; going on would spin on it.
        if (!plainKeyName(*first) || depth >= kMaxTreeDepth ||
            (deletedBefore && platform::equalsIgnoreCase(*deletedBefore, *first)))
            break;
        if (deleteTree(childPath(key, *first), deleter, depth + 1) != RegistryError::None)
            break;
        deletedBefore = *first;
    }
    return deleter(key);
}

} // namespace

KeyDeleter registryKeyDeleter() {
    return [](std::string_view path) {
        RegistryError error = RegistryError::None;
        platform::deleteRegistryKey(Hive::LocalMachine, path, &error);
        return error;
    };
}

RegistryError deleteKeyTree(std::string_view key, const KeyDeleter& deleter) {
    return deleteTree(key, deleter, 0);
}

size_t deleteMatchingSubkeys(std::string_view parent, std::string_view value, std::string_view wanted,
                             const KeyDeleter& deleter) {
    auto key = RegistryKey::open(Hive::LocalMachine, parent);
    if (!key)
        return 0;
    size_t deleted = 0;
    // True when the subkey is gone: only then has the next one moved up.
    auto deletePending = [&](const std::string& name) {
        const std::string path = childPath(parent, name);
        if (deleteKeyTree(path, deleter) != RegistryError::None || keyExists(path))
            return false;
        ++deleted;
        return true;
    };
    std::optional<std::string> pending;
    uint32_t index = 0;
    while (auto name = key->subkeyName(index)) {
        if (pending) {
            if (deletePending(*pending))
                --index;
            pending.reset();
        }
        if (plainKeyName(*name))
            if (auto subkey = key->openSubkey(*name)) {
                auto text = subkey->queryString(value, kValueBufferSize);
                if (text && platform::equalsIgnoreCase(*text, wanted))
                    pending = *name;
            }
        ++index;
    }
    if (pending)
        deletePending(*pending);
    return deleted;
}

FileDeletion deleteEnvironmentFile(const fs::path& path) {
    if (!entryExists(path))
        return FileDeletion::Absent;
    // The folder is opened once and judged by where it really is; the entry
    // is then removed relative to that open folder, so a folder swapped for a
    // link after the check cannot lead the deletion elsewhere.
    const int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return FileDeletion::Failed;
    std::error_code ec;
    const fs::path realFolder = fs::read_symlink("/proc/self/fd/" + std::to_string(folder), ec);
    bool deleted = false;
    if (!ec && insideEnvironmentDrives(realFolder / path.filename()))
        // unlinkat removes a link itself and refuses a directory, as
        // deleting a file does.
        deleted = ::unlinkat(folder, path.filename().c_str(), 0) == 0;
    ::close(folder);
    return deleted ? FileDeletion::Deleted : FileDeletion::Failed;
}

FileDeletion deleteFootprintFile(const FootprintFile& file) {
    auto path = platform::Environment::current().resolve(windowsPathOf(file));
    if (!path)
        return FileDeletion::Absent;
    return deleteEnvironmentFile(*path);
}

size_t deleteInfCopiesMentioning(std::string_view modelName,
                                 const std::function<void(const fs::path&)>& failed) {
    size_t deleted = 0;
    auto deleteCopy = [&](const fs::path& copy) {
        const FileDeletion result = deleteEnvironmentFile(copy);
        if (result == FileDeletion::Deleted)
            ++deleted;
        else if (result == FileDeletion::Failed && failed)
            failed(copy);
    };
    for (size_t pattern = 0; pattern < kInfCopyPatternCount; ++pattern) {
        std::optional<fs::path> mentioning;
        for (const fs::path& copy : infCopies(pattern)) {
            if (mentioning) {
                deleteCopy(*mentioning);
                mentioning.reset();
            }
            if (infMentions(copy, modelName))
                mentioning = copy;
        }
        if (mentioning)
            deleteCopy(*mentioning);
    }
    return deleted;
}

size_t resetDialupPacketSize() {
    auto network = RegistryKey::open(Hive::LocalMachine, facts::kNetClassKey);
    if (!network)
        return 0;
    const RegistryValue zero = RegistryValue::string("0");
    size_t reset = 0;
    for (const std::string& name : network->subkeyNames()) {
        auto adapter = network->openSubkey(name);
        if (!adapter)
            continue;
        auto adapterName = adapter->queryString(facts::kAdapterNameValue, kValueBufferSize);
        if (!adapterName || !platform::equalsIgnoreCase(*adapterName, facts::kDialupAdapterName))
            continue;
        adapter->set(facts::kIpMtuValue, zero);
        if (auto parameters = adapter->createSubkey(facts::kIpMtuParametersSubkey)) {
            parameters->set(facts::kIpMtuDefaultValue, zero);
            parameters->set(facts::kIpMtuKoreanDefaultValue, zero);
        }
        ++reset;
    }
    return reset;
}

} // namespace lumitra::footprint
