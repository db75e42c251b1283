#include "registry_store.h"

#include "registry_connection.h"

#include "lumitra/platform/environment.h"

#include <pthread.h>

#include <exception>
#include <mutex>

namespace lumitra::platform::registry_detail {

namespace fs = std::filesystem;

namespace {

// The process's one connection. Never destroyed: threads may still use the
// registry while static objects are torn down at exit.
struct Store {
    std::mutex mutex;
    std::optional<fs::path> selectedFile;  // nothing: the current environment's
    uint64_t generation = 1;
    std::unique_ptr<Connection> connection;
};

Store& store();

// A forked child shares the parent's open file descriptors but not its
// SQLite locks; using the inherited connection could damage the store. The
// child opens its own on first use. The prepare handler takes the lock so
// that no operation is half done at the moment of the fork.
void lockBeforeFork() { store().mutex.lock(); }
void unlockInParent() { store().mutex.unlock(); }
void unlockInChild() {
    Store& s = store();
    if (s.connection) {
        s.connection->abandon();
        s.connection.reset();
    }
    s.mutex.unlock();
}

Store& store() {
    static Store* instance = [] {
        auto* created = new Store;
        pthread_atfork(lockBeforeFork, unlockInParent, unlockInChild);
        return created;
    }();
    return *instance;
}

fs::path wantedFile(const Store& s) {
    return s.selectedFile ? *s.selectedFile : Environment::current().registryFile();
}

Connection& connectionOf(Store& s) {
    if (!s.connection) {
        // A store that cannot be opened is tried again on the next use.
        s.connection = Connection::open(wantedFile(s));
    }
    return *s.connection;
}

enum class Transaction { None, Snapshot, Write };

RegistryError runOnStore(Transaction transaction, const StoreWork& work) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    try {
        Connection& connection = connectionOf(s);
        StoreSession session(connection, s.generation);
        if (transaction == Transaction::None) {
            work(session);
            return RegistryError::None;
        }
        connection.run(transaction == Transaction::Write ? Sql::BeginImmediate : Sql::Begin);
        try {
            work(session);
            connection.run(Sql::Commit);
        } catch (...) {
            try {
                connection.run(Sql::Rollback);
            } catch (const StoreFailure&) {
                // The failure that ended the work is the one to report; SQLite
                // has already rolled back when the commit itself failed.
            }
            throw;
        }
        return RegistryError::None;
    } catch (const StoreFailure& failure) {
        return failure.error;
    } catch (const std::exception&) {
        // Out of memory and the like: the store could not be used.
        return RegistryError::Corrupt;
    }
}

} // namespace

int64_t hiveKeyId(Hive hive) {
    return hive == Hive::LocalMachine ? 1 : 2;
}

RegistryError readStore(const StoreWork& work) {
    return runOnStore(Transaction::None, work);
}

RegistryError readSnapshot(const StoreWork& work) {
    return runOnStore(Transaction::Snapshot, work);
}

RegistryError writeStore(const StoreWork& work) {
    return runOnStore(Transaction::Write, work);
}

void selectStoreFile(std::optional<fs::path> file) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (s.connection && file && s.connection->file() == *file)
        return;
    s.selectedFile = std::move(file);
    s.connection.reset();
    ++s.generation;
}

bool StoreSession::keyExists(int64_t id) {
    return Statement(connection_, Sql::KeyExists).bind(id).step();
}

std::optional<KeyRecord> StoreSession::findSubkey(int64_t parent, std::string_view name) {
    Statement find(connection_, Sql::FindSubkey);
    if (!find.bind(parent).bind(foldCase(name)).step())
        return std::nullopt;
    return KeyRecord{find.integer(0), find.text(1)};
}

KeyRecord StoreSession::createSubkey(int64_t parent, std::string_view name) {
    if (auto existing = findSubkey(parent, name))
        return *existing;
    Statement(connection_, Sql::InsertKey).bind(parent).bind(name).bind(foldCase(name)).run();
    return KeyRecord{connection_.lastInsertId(), std::string(name)};
}

std::optional<KeyLocation> StoreSession::openPath(int64_t parent, std::string_view parentPath,
                                                  const std::vector<std::string_view>& names) {
    KeyLocation location{parent, std::string(parentPath)};
    if (names.empty())
        return keyExists(parent) ? std::optional(location) : std::nullopt;
    for (std::string_view name : names) {
        auto subkey = findSubkey(location.id, name);
        if (!subkey)
            return std::nullopt;
        location.id = subkey->id;
        if (!location.path.empty())
            location.path += '\\';
        location.path += subkey->name;
    }
    return location;
}

KeyLocation StoreSession::createPath(int64_t parent, std::string_view parentPath,
                                     const std::vector<std::string_view>& names) {
    if (!keyExists(parent))
        throw StoreFailure{RegistryError::NotFound};
    KeyLocation location{parent, std::string(parentPath)};
    for (std::string_view name : names) {
        KeyRecord subkey = createSubkey(location.id, name);
        location.id = subkey.id;
        if (!location.path.empty())
            location.path += '\\';
        location.path += subkey.name;
    }
    return location;
}

std::optional<std::string> StoreSession::subkeyNameAt(int64_t parent, uint32_t index) {
    Statement at(connection_, Sql::SubkeyAt);
    if (!at.bind(parent).bind(static_cast<int64_t>(index)).step())
        return std::nullopt;
    return at.text(0);
}

std::vector<KeyRecord> StoreSession::subkeys(int64_t parent) {
    Statement list(connection_, Sql::Subkeys);
    list.bind(parent);
    std::vector<KeyRecord> result;
    while (list.step())
        result.push_back(KeyRecord{list.integer(0), list.text(1)});
    return result;
}

void StoreSession::deleteKeyTree(int64_t id) {
    Statement(connection_, Sql::DeleteTreeValues).bind(id).run();
    Statement(connection_, Sql::DeleteTreeKeys).bind(id).run();
}

std::optional<RegistryValue> StoreSession::findValue(int64_t key, std::string_view name) {
    Statement find(connection_, Sql::FindValue);
    if (!find.bind(key).bind(foldCase(name)).step())
        return std::nullopt;
    return RegistryValue{static_cast<ValueType>(find.integer(0)), find.blob(1)};
}

void StoreSession::setValue(int64_t key, std::string_view name, const RegistryValue& value) {
    // The key may have been deleted by another process since it was opened.
    if (!keyExists(key))
        throw StoreFailure{RegistryError::NotFound};
    Statement(connection_, Sql::UpsertValue)
        .bind(key)
        .bind(name)
        .bind(foldCase(name))
        .bind(static_cast<int64_t>(value.type))
        .bindBlob(value.data)
        .run();
}

bool StoreSession::deleteValue(int64_t key, std::string_view name) {
    Statement(connection_, Sql::DeleteValue).bind(key).bind(foldCase(name)).run();
    return connection_.changes() > 0;
}

std::vector<std::pair<std::string, RegistryValue>> StoreSession::values(int64_t key) {
    Statement list(connection_, Sql::Values);
    list.bind(key);
    std::vector<std::pair<std::string, RegistryValue>> result;
    while (list.step())
        result.emplace_back(list.text(0), RegistryValue{static_cast<ValueType>(list.integer(1)), list.blob(2)});
    return result;
}

} // namespace lumitra::platform::registry_detail
