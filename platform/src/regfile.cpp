/*
 * Moves registry contents between .reg text and the store. Import parses the whole file first and
 * stops at the first parse error. It then applies every change inside one writeStore call and
 * counts keys and values only after that succeeds. Export reads one snapshot of either a single
 * key's subtree or both hives, flattens it depth-first and formats it. On any failure it still
 * returns a formatted file holding no keys, with the reason passed alongside.
 */
#include "lumitra/platform/registry.h"

#include "registry_path.h"
#include "registry_regfile_syntax.h"
#include "registry_store.h"

#include <unordered_set>

namespace lumitra::platform {

using namespace registry_detail;

namespace {

// The parser puts every value below a key; should it not, nothing is applied.
int64_t keyOfValue(const std::optional<int64_t>& currentKey) {
    if (!currentKey)
        throw StoreFailure{RegistryError::InvalidName};
    return *currentKey;
}

void applyChanges(StoreSession& session, const std::vector<RegFileChange>& changes) {
    std::optional<int64_t> currentKey;
    for (const RegFileChange& change : changes) {
        // The parser has checked every key path.
        std::vector<std::string_view> names = splitKeyPath(change.path).value_or(std::vector<std::string_view>{});
        switch (change.kind) {
        case RegFileChange::Kind::OpenKey:
            // Opening a key creates any missing part of its path and makes it the target of the
            // value lines that follow.
            currentKey = session.createPath(hiveKeyId(change.hive), {}, names).id;
            break;
        case RegFileChange::Kind::DeleteKey:
            if (auto key = session.openPath(hiveKeyId(change.hive), {}, names))
                session.deleteKeyTree(key->id);
            // After a deletion no key is current, so a value line that follows throws InvalidName
            // and the whole import is rolled back.
            currentKey.reset();
            break;
        case RegFileChange::Kind::SetValue:
            session.setValue(keyOfValue(currentKey), change.name, change.value);
            break;
        case RegFileChange::Kind::DeleteValue:
            session.deleteValue(keyOfValue(currentKey), change.name);
            break;
        }
    }
}

// The key and every key below it, depth-first in creation order. Walks with
// its own stack and remembers what it has seen, so that no store, however
// damaged, can exhaust the stack or make it loop.
std::vector<ExportedKey> collectTree(StoreSession& session, Hive hive, int64_t root, std::string rootPath) {
    std::vector<ExportedKey> keys;
    std::vector<std::pair<int64_t, std::string>> pending{{root, std::move(rootPath)}};
    std::unordered_set<int64_t> seen;
    while (!pending.empty()) {
        auto [id, path] = std::move(pending.back());
        pending.pop_back();
        // A key id already seen is skipped, which stops a damaged store whose keys point back at
        // each other from looping.
        if (!seen.insert(id).second)
            continue;
        keys.push_back(ExportedKey{hive, path, session.values(id)});
        std::vector<KeyRecord> subkeys = session.subkeys(id);
        // Subkeys are pushed in reverse so that the first-created is popped next. With subkeys A
        // then B, A and all its descendants come out before B.
        for (auto subkey = subkeys.rbegin(); subkey != subkeys.rend(); ++subkey)
            pending.emplace_back(subkey->id, path.empty() ? subkey->name : path + '\\' + subkey->name);
    }
    return keys;
}

} // namespace

RegFileResult importRegFile(const std::string& fileBytes) {
    RegFileResult result;
    auto parsed = parseRegFile(fileBytes, result.error);
    if (!parsed)
        return result;

    // One transaction: a file that cannot be applied completely changes nothing.
    RegistryError error = writeStore([&](StoreSession& session) { applyChanges(session, parsed->changes); });
    if (error != RegistryError::None) {
        result.error = std::string("cannot write the registry: ") + toString(error);
        return result;
    }
    // Counting runs only after a successful write, and it counts change records, so a key opened
    // twice counts twice.
    for (const RegFileChange& change : parsed->changes) {
        bool isKey = change.kind == RegFileChange::Kind::OpenKey || change.kind == RegFileChange::Kind::DeleteKey;
        ++(isKey ? result.keys : result.values);
    }
    result.ok = true;
    return result;
}

std::string exportRegFile(std::optional<std::pair<Hive, std::string>> key, RegFileFormat format,
                          RegistryError* error, std::string* reason) {
    std::vector<ExportedKey> keys;
    RegistryError result = readSnapshot([&](StoreSession& session) {
        if (!key) {
            // A whole-registry export lists LocalMachine before CurrentUser, each from its hive
            // key with an empty path.
            for (Hive hive : {Hive::LocalMachine, Hive::CurrentUser}) {
                std::vector<ExportedKey> tree = collectTree(session, hive, hiveKeyId(hive), {});
                keys.insert(keys.end(), std::make_move_iterator(tree.begin()), std::make_move_iterator(tree.end()));
            }
            return;
        }
        auto names = splitKeyPath(key->second);
        if (!names)
            throw StoreFailure{RegistryError::InvalidName};
        auto location = session.openPath(hiveKeyId(key->first), {}, *names);
        if (!location)
            throw StoreFailure{RegistryError::NotFound};
        keys = collectTree(session, key->first, location->id, location->path);
    });
    std::string why;
    if (result != RegistryError::None) {
        // Keys gathered before a failure are dropped, so a failed export never yields a partial
        // tree.
        keys.clear();
        why = toString(result);
    }
    std::optional<std::string> file = formatRegFile(keys, format, why);
    // When the keys cannot be written as the chosen format, an empty file with the same reason is
    // produced instead.
    if (!file) {
        result = RegistryError::NotRepresentable;
        file = formatRegFile({}, format, why);
    }
    if (error)
        *error = result;
    // The reason stays empty on success even if why was set earlier.
    if (reason)
        *reason = result == RegistryError::None ? std::string() : why;
    return *file;
}

} // namespace lumitra::platform
