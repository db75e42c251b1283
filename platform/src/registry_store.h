#pragma once
// The registry's SQLite store: one cached connection per process, guarded by
// a mutex, with its prepared statements kept for the life of the connection.
//
// Work on the store runs inside readStore / readSnapshot / writeStore, which
// hold the lock, open the store when needed and turn every SQLite failure
// into a RegistryError. Inside, a StoreSession offers the operations on keys
// (by id) and values; its methods signal store failures by throwing
// StoreFailure, which never leaves this module's wrappers.

#include "lumitra/platform/registry.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumitra::platform::registry_detail {

// Ends the work on the store with an error; caught by the wrappers below.
struct StoreFailure {
    RegistryError error;
};

class Connection;

struct KeyRecord {
    int64_t id = 0;
    std::string name;  // as spelled when it was created
};

// A key found by its path: its id and the path as stored.
struct KeyLocation {
    int64_t id = 0;
    std::string path;
};

int64_t hiveKeyId(Hive hive);

class StoreSession {
public:
    explicit StoreSession(Connection& connection, uint64_t generation)
        : connection_(connection), generation_(generation) {}

    // Which store this is: changes whenever another environment's store is
    // selected, so keys opened in the previous one are no longer used.
    uint64_t generation() const { return generation_; }

    bool keyExists(int64_t id);
    std::optional<KeyRecord> findSubkey(int64_t parent, std::string_view name);
    // The existing subkey of that name, or a new one.
    KeyRecord createSubkey(int64_t parent, std::string_view name);

    // Follows names below parent; nothing if the parent or a name is missing.
    // parentPath is the parent's path as stored, the start of the result's path.
    std::optional<KeyLocation> openPath(int64_t parent, std::string_view parentPath,
                                        const std::vector<std::string_view>& names);
    // As openPath, creating what is missing (inside a write). Fails with
    // NotFound when the parent itself no longer exists.
    KeyLocation createPath(int64_t parent, std::string_view parentPath,
                           const std::vector<std::string_view>& names);

    std::optional<std::string> subkeyNameAt(int64_t parent, uint32_t index);
    std::vector<KeyRecord> subkeys(int64_t parent);
    // Deletes the key, all keys below it and all their values.
    void deleteKeyTree(int64_t id);

    std::optional<RegistryValue> findValue(int64_t key, std::string_view name);
    void setValue(int64_t key, std::string_view name, const RegistryValue& value);
    bool deleteValue(int64_t key, std::string_view name);
    std::vector<std::pair<std::string, RegistryValue>> values(int64_t key);

private:
    Connection& connection_;
    uint64_t generation_;
};

using StoreWork = std::function<void(StoreSession&)>;

// Reads without a transaction of their own: each statement sees the latest
// committed state.
RegistryError readStore(const StoreWork& work);
// Reads that must see one consistent state (a whole tree).
RegistryError readSnapshot(const StoreWork& work);
// A write transaction (BEGIN IMMEDIATE): committed when work returns,
// rolled back when it fails.
RegistryError writeStore(const StoreWork& work);

// The store file in use from now on; nothing means the current environment's.
void selectStoreFile(std::optional<std::filesystem::path> file);

} // namespace lumitra::platform::registry_detail
