/*
 * Implements registry keys and values on top of the store sessions from registry_store. A
 * RegistryKey records its hive, its id, its path and the generation of the store it was found in.
 * onKey and locate compare that generation with the current session and throw NotFound when
 * another store file has been selected since. Opening and creating first search under the read
 * lock and take the write lock only to create what is missing. Most calls report their outcome
 * through an optional RegistryError pointer that may be null.
 */
#include "lumitra/platform/registry.h"

#include "registry_path.h"
#include "registry_store.h"

#include "lumitra/platform/environment.h"

#include <algorithm>

namespace lumitra::platform {

using namespace registry_detail;

namespace {

void report(RegistryError* destination, RegistryError error) {
    if (destination)
        *destination = error;
}

bool isStringType(ValueType type) {
    return type == ValueType::String || type == ValueType::ExpandString || type == ValueType::MultiString;
}

// Work on an open key: refused once another store has been selected, since
// the key's id means nothing there.
RegistryError onKey(uint64_t store, bool write, const StoreWork& work) {
    auto guarded = [&](StoreSession& session) {
        // Key ids are only meaningful in the store that issued them, so any generation mismatch
        // throws before work runs.
        if (session.generation() != store)
            throw StoreFailure{RegistryError::NotFound};
        work(session);
    };
    return write ? writeStore(guarded) : readStore(guarded);
}

} // namespace

RegistryValue RegistryValue::string(std::string_view text) {
    // A terminating zero is stored, so "ab" becomes the bytes 61 62 00.
    RegistryValue value{ValueType::String, std::vector<uint8_t>(text.begin(), text.end())};
    value.data.push_back(0);
    return value;
}

RegistryValue RegistryValue::number(uint32_t number) {
    // Numbers are stored least significant byte first: 0x01020304 becomes 04 03 02 01.
    return RegistryValue{ValueType::Number,
                         {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                          static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)}};
}

RegistryValue RegistryValue::binary(std::vector<uint8_t> bytes) {
    return RegistryValue{ValueType::Binary, std::move(bytes)};
}

std::string RegistryValue::text() const {
    // Text stops at the first zero byte. Data without a zero is taken whole, and bytes after an
    // embedded zero are dropped.
    auto end = std::find(data.begin(), data.end(), uint8_t{0});
    return std::string(data.begin(), end);
}

std::optional<uint32_t> RegistryValue::asNumber() const {
    // Only exactly four bytes count as a number, so a longer binary value gives nothing even if it
    // starts with a number.
    if (data.size() != 4)
        return std::nullopt;
    return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
           static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
}

const char* toString(RegistryError error) {
    switch (error) {
    case RegistryError::None: return "no error";
    case RegistryError::NotFound: return "not found";
    case RegistryError::MoreData: return "buffer too small";
    case RegistryError::Busy: return "registry busy";
    case RegistryError::Corrupt: return "registry store unusable";
    case RegistryError::InvalidName: return "invalid key name";
    case RegistryError::NotRepresentable: return "not representable in a .reg file";
    }
    // Reached only for values outside the listed enumerators.
    return "unknown error";
}

RegistryKey::RegistryKey(Hive hive, int64_t id, std::string path, uint64_t store)
    : hive_(hive), id_(id), path_(std::move(path)), store_(store) {}

RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&&) noexcept = default;
RegistryKey::~RegistryKey() = default;

std::optional<RegistryKey> RegistryKey::locate(Hive hive, int64_t parent, std::string_view parentPath,
                                               std::optional<uint64_t> parentStore, std::string_view path,
                                               bool create, RegistryError* error) {
    // A path that splitKeyPath rejects never reaches the store.
    auto names = splitKeyPath(path);
    if (!names) {
        report(error, RegistryError::InvalidName);
        return std::nullopt;
    }
    std::optional<KeyLocation> found;
    uint64_t store = 0;
    auto inParentStore = [&](StoreSession& session) {
        if (parentStore && *parentStore != session.generation())
            throw StoreFailure{RegistryError::NotFound};
        // The generation seen here becomes the new key's store, so a key opened at hive level
        // binds to whichever store is current.
        store = session.generation();
    };
    RegistryError result = readStore([&](StoreSession& session) {
        inParentStore(session);
        found = session.openPath(parent, parentPath, *names);
    });
    // Creating takes the write lock, so only when something is missing.
    if (result == RegistryError::None && !found && create) {
        result = writeStore([&](StoreSession& session) {
            inParentStore(session);
            found = session.createPath(parent, parentPath, *names);
        });
    }
    // A missing key that was not to be created is reported as NotFound, not as an empty success.
    if (result == RegistryError::None && !found)
        result = RegistryError::NotFound;
    report(error, result);
    if (result != RegistryError::None)
        return std::nullopt;
    return RegistryKey(hive, found->id, std::move(found->path), store);
}

std::optional<RegistryKey> RegistryKey::open(Hive hive, std::string_view path, RegistryError* error) {
    // Hive-level opens pass no parent store, so they succeed in any currently selected store.
    return locate(hive, hiveKeyId(hive), {}, std::nullopt, path, false, error);
}

std::optional<RegistryKey> RegistryKey::create(Hive hive, std::string_view path, RegistryError* error) {
    return locate(hive, hiveKeyId(hive), {}, std::nullopt, path, true, error);
}

std::optional<RegistryKey> RegistryKey::openSubkey(std::string_view path, RegistryError* error) const {
    // Subkeys inherit this key's store and path, so they fail with NotFound once the store has
    // changed.
    return locate(hive_, id_, path_, store_, path, false, error);
}

std::optional<RegistryKey> RegistryKey::createSubkey(std::string_view path, RegistryError* error) const {
    return locate(hive_, id_, path_, store_, path, true, error);
}

std::optional<RegistryValue> RegistryKey::query(std::string_view name, RegistryError* error) const {
    std::optional<RegistryValue> value;
    RegistryError result = onKey(store_, false, [&](StoreSession& session) { value = session.findValue(id_, name); });
    if (result == RegistryError::None && !value)
        result = RegistryError::NotFound;
    report(error, result);
    // A missing value yields NotFound and no value, even though the session lookup itself
    // succeeded.
    return result == RegistryError::None ? std::move(value) : std::nullopt;
}

std::optional<std::string> RegistryKey::queryString(std::string_view name, size_t bufferSize,
                                                     RegistryError* error) const {
    auto value = query(name, error);
    if (!value)
        return std::nullopt;
    // A string stored without its terminating zero gets one in the buffer.
    bool needsTerminator = isStringType(value->type) && (value->data.empty() || value->data.back() != 0);
    // For a String value "ab" stored without a zero, needed is 3, so a bufferSize of 2 reports
    // MoreData. Binary data never counts a terminator.
    size_t needed = value->data.size() + (needsTerminator ? 1 : 0);
    if (needed > bufferSize) {
        report(error, RegistryError::MoreData);
        return std::nullopt;
    }
    // The returned text stops at the first zero byte, so for binary data it can be shorter than
    // what was checked against bufferSize.
    return value->text();
}

bool RegistryKey::set(std::string_view name, const RegistryValue& value, RegistryError* error) const {
    RegistryError result = onKey(store_, true, [&](StoreSession& session) { session.setValue(id_, name, value); });
    report(error, result);
    return result == RegistryError::None;
}

bool RegistryKey::deleteValue(std::string_view name, RegistryError* error) const {
    RegistryError result = onKey(store_, true, [&](StoreSession& session) {
        // Deleting a value that is not there is reported as NotFound.
        if (!session.deleteValue(id_, name))
            throw StoreFailure{RegistryError::NotFound};
    });
    report(error, result);
    return result == RegistryError::None;
}

std::optional<std::string> RegistryKey::subkeyName(uint32_t index) const {
    std::optional<std::string> name;
    // Errors, including a changed store, are dropped here: the caller just sees no name.
    onKey(store_, false, [&](StoreSession& session) { name = session.subkeyNameAt(id_, index); });
    return name;
}

std::vector<std::string> RegistryKey::subkeyNames() const {
    std::vector<std::string> names;
    onKey(store_, false, [&](StoreSession& session) {
        // Names are moved out of the temporary records the session returned; any error leaves the
        // list empty.
        for (KeyRecord& subkey : session.subkeys(id_))
            names.push_back(std::move(subkey.name));
    });
    return names;
}

std::vector<std::pair<std::string, RegistryValue>> RegistryKey::values() const {
    std::vector<std::pair<std::string, RegistryValue>> result;
    onKey(store_, false, [&](StoreSession& session) { result = session.values(id_); });
    return result;
}

bool deleteRegistryKey(Hive hive, std::string_view path, RegistryError* error) {
    auto names = splitKeyPath(path);
    // An empty path is refused, so a hive's own key can never be deleted.
    if (!names || names->empty()) {
        report(error, RegistryError::InvalidName);
        return false;
    }
    RegistryError result = writeStore([&](StoreSession& session) {
        auto key = session.openPath(hiveKeyId(hive), {}, *names);
        if (!key)
            throw StoreFailure{RegistryError::NotFound};
        session.deleteKeyTree(key->id);
    });
    report(error, result);
    return result == RegistryError::None;
}

void useRegistryOf(const Environment& environment) {
    // Keys opened before this call are refused afterwards, because their recorded generation no
    // longer matches the session's.
    selectStoreFile(environment.registryFile());
}

} // namespace lumitra::platform
