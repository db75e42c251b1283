#pragma once
// The registry store: the hives HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER of
// the environment, kept in an SQLite database (registry.db at the root).
//
// Every write is its own transaction (WAL mode, BEGIN IMMEDIATE, a busy
// timeout of seconds), so several processes may write at once and a writer
// killed at any moment loses no committed value. Key and value names compare
// case-insensitively and keep the spelling they were created with.
//
// Values are typed bytes, as the programs store them: a string is its UTF-8
// bytes including the terminating zero when the writer included it, a number
// is 4 bytes little-endian.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumitra::platform {

class Environment;

enum class Hive { LocalMachine, CurrentUser };

enum class ValueType : uint32_t {
    None = 0,
    String = 1,        // REG_SZ
    ExpandString = 2,  // REG_EXPAND_SZ
    Binary = 3,        // REG_BINARY
    Number = 4,        // REG_DWORD, little-endian
    MultiString = 7,   // REG_MULTI_SZ
};

struct RegistryValue {
    ValueType type = ValueType::None;
    std::vector<uint8_t> data;

    static RegistryValue string(std::string_view text);  // stored with its terminating zero
    static RegistryValue number(uint32_t value);
    static RegistryValue binary(std::vector<uint8_t> bytes);

    // The text of a string value without its terminating zero (and anything
    // after a zero).
    std::string text() const;
    // The number in a value of exactly 4 bytes, whatever its type, as a read
    // into a 4-byte number gives it.
    std::optional<uint32_t> asNumber() const;
};

enum class RegistryError {
    None,
    NotFound,      // key or value missing
    MoreData,      // the caller's buffer is too small for the value
    Busy,          // the store stayed locked past the busy timeout
    Corrupt,       // the store cannot be used: not a registry store, damaged, or unwritable
    InvalidName,   // an empty or malformed key path
    NotRepresentable, // a .reg file cannot hold a name or string so that it reads back the same
};
const char* toString(RegistryError error);

// An open key. Opening resolves the path once; the key id stays valid while
// the key exists. Closing is the destructor.
class RegistryKey {
public:
    RegistryKey(RegistryKey&&) noexcept;
    RegistryKey& operator=(RegistryKey&&) noexcept;
    ~RegistryKey();

    // RegOpenKey / RegCreateKey. A path is backslash-separated below the hive;
    // an empty path is the hive itself.
    static std::optional<RegistryKey> open(Hive hive, std::string_view path, RegistryError* error = nullptr);
    static std::optional<RegistryKey> create(Hive hive, std::string_view path, RegistryError* error = nullptr);

    std::optional<RegistryKey> openSubkey(std::string_view path, RegistryError* error = nullptr) const;
    std::optional<RegistryKey> createSubkey(std::string_view path, RegistryError* error = nullptr) const;

    // RegQueryValueEx. An empty name is the key's default value.
    std::optional<RegistryValue> query(std::string_view name, RegistryError* error = nullptr) const;

    // A string value read into a buffer of bufferSize bytes, as the programs
    // read them: fails with MoreData when its bytes do not fit, counting a
    // terminating zero for a string stored without one ("320" fits 4 bytes,
    // "3200" does not). Fails with NotFound for a missing value. Any type is
    // read as bytes; the text ends at the first zero.
    std::optional<std::string> queryString(std::string_view name, size_t bufferSize,
                                           RegistryError* error = nullptr) const;

    // RegSetValueEx.
    bool set(std::string_view name, const RegistryValue& value, RegistryError* error = nullptr) const;
    bool deleteValue(std::string_view name, RegistryError* error = nullptr) const;

    // RegEnumKey: the name of the subkey at index (in creation order), or
    // nothing past the last one.
    std::optional<std::string> subkeyName(uint32_t index) const;
    std::vector<std::string> subkeyNames() const;
    // All values in creation order.
    std::vector<std::pair<std::string, RegistryValue>> values() const;

    Hive hive() const { return hive_; }
    // The path as stored (original spelling), without the hive.
    const std::string& path() const { return path_; }

private:
    RegistryKey(Hive hive, int64_t id, std::string path, uint64_t store);
    // Opens (or creates) path below the key parent, whose own path is parentPath.
    static std::optional<RegistryKey> locate(Hive hive, int64_t parent, std::string_view parentPath,
                                             std::optional<uint64_t> parentStore, std::string_view path,
                                             bool create, RegistryError* error);
    Hive hive_;
    int64_t id_;
    std::string path_;
    uint64_t store_;  // which store the key was opened in (see useRegistryOf)
};

// RegDeleteKey: deletes the key with its values and all its subkeys. Deleting a
// hive itself is refused.
bool deleteRegistryKey(Hive hive, std::string_view path, RegistryError* error = nullptr);

// "HKEY_LOCAL_MACHINE\\Software\\X", "HKLM\\Software\\X", "HKEY_CURRENT_USER",
// "HKCU\\..." into a hive and a path (root names in any case; HKEY_CLASSES_ROOT
// and HKCR are HKEY_LOCAL_MACHINE\\Software\\Classes). Nothing for another
// root key or a malformed path.
std::optional<std::pair<Hive, std::string>> parseRegistryPath(std::string_view fullPath);
std::string_view hiveName(Hive hive);  // "HKEY_LOCAL_MACHINE" / "HKEY_CURRENT_USER"

// Uses the store of another environment than the current one in this process
// (tools and tests); the default is Environment::current(). Keys opened
// before the switch are refused afterwards (NotFound).
void useRegistryOf(const Environment& environment);

// The registry editor's text files.
enum class RegFileFormat {
    Regedit4,    // "REGEDIT4", 8-bit text: UTF-8, or CP949 as a Korean PC writes it
    Version5,    // "Windows Registry Editor Version 5.00", UTF-16LE with BOM
};

struct RegFileResult {
    bool ok = false;
    std::string error;      // "line 12: ..." on failure
    size_t keys = 0;        // key lines applied: "[KEY]" and "[-KEY]"
    size_t values = 0;      // value lines applied: set or deleted
};

// Imports a .reg file of either format (told apart by its header and BOM),
// applying "[-KEY]" deletions and "\"name\"=-" value deletions. The whole file is
// applied in one transaction: a malformed file changes nothing.
// HKEY_CLASSES_ROOT keys go to HKEY_LOCAL_MACHINE\Software\Classes.
RegFileResult importRegFile(const std::string& fileBytes);
// Exports the key with all keys below it, depth-first in creation order, or,
// given no key, both hives. A key that cannot be exported (NotFound, the
// store unusable, or NotRepresentable: a name that is not UTF-8 or holds a
// line break, or in version 5.00 string data that is not UTF-8) gives the
// header alone, with the reason in error and, when asked, in words in reason.
// Whatever is exported imports back as the same keys and values.
std::string exportRegFile(std::optional<std::pair<Hive, std::string>> key, RegFileFormat format,
                          RegistryError* error = nullptr, std::string* reason = nullptr);

} // namespace lumitra::platform
