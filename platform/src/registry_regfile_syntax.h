#pragma once
// The text of the registry editor's .reg files, apart from the store: reading
// a file into the changes it asks for, and writing keys and values as a file.
//
//   REGEDIT4                                    (or: Windows Registry Editor Version 5.00)
//
//   [HKEY_CURRENT_USER\Software\Lumitra ISDN]   a key, created when missing
//   "Connected TA"="320"                        a string (\\ and \" escaped)
//   @="..."                                     the key's default value
//   "Flag"=dword:00000001                       a 32-bit number
//   "Bytes"=hex:01,02,\                         binary, continued with a backslash
//     03
//   "Path"=hex(2):25,00,...                     any other type by its number
//   "Old"=-                                     deletes a value
//   [-HKEY_CURRENT_USER\Software\Old]           deletes a key with all below it
//
// REGEDIT4 files are 8-bit text: UTF-8, or the Korean code page CP949 of a
// file from a Korean PC (its hex string data too); version 5.00 files are
// UTF-16LE, and so is the data of string types written as hex(1), hex(2) and
// hex(7) in them. What is exported reads back as the same store, or the
// export is refused with its reason.

#include "lumitra/platform/registry.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumitra::platform::registry_detail {

// One change a file asks for, in the order of the file.
struct RegFileChange {
    enum class Kind { OpenKey, DeleteKey, SetValue, DeleteValue };
    Kind kind = Kind::OpenKey;
    Hive hive = Hive::LocalMachine;
    std::string path;  // the key below the hive; for values, the key they belong to
    std::string name;  // value name, empty for the default value
    RegistryValue value;
    size_t line = 0;
};

struct ParsedRegFile {
    RegFileFormat format = RegFileFormat::Regedit4;
    std::vector<RegFileChange> changes;
};

// Reads a whole file (with or without a byte order mark, CRLF or LF). On a
// malformed file returns nothing and sets error to "line N: reason".
std::optional<ParsedRegFile> parseRegFile(std::string_view fileBytes, std::string& error);

struct ExportedKey {
    Hive hive = Hive::LocalMachine;
    std::string path;  // below the hive, empty for the hive itself
    std::vector<std::pair<std::string, RegistryValue>> values;
};

// The bytes of a file holding the keys in the order given. Nothing, with the
// reason in error, when a name or string cannot be written so that it reads
// back the same (a name that is not UTF-8 or holds a line break; in version
// 5.00, string data that is not UTF-8).
std::optional<std::string> formatRegFile(const std::vector<ExportedKey>& keys, RegFileFormat format,
                                         std::string& error);

} // namespace lumitra::platform::registry_detail
