// lumienv reg: import, export, query, set and delete.

#include "commands.h"

#include "lumitra/platform/registry.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace lumitra::lumienv {

using namespace platform;

namespace {

// Thin wrapper so every command here parses KEY the same way; a nullopt result is what each caller
// turns into the "not a registry key" usage error.
std::optional<std::pair<Hive, std::string>> parseKey(const std::string& text) {
    return parseRegistryPath(text);
}

// "@" is the command-line spelling of a key's default value, which the registry layer names with
// the empty string; any other word, including "", passes through unchanged.
std::string valueName(const std::string& word) { return word == "@" ? std::string() : word; }

// Joins bytes as two-digit lowercase hex, with a comma before every byte but the first: {0x01,
// 0xff} gives "01,ff", and an empty vector gives "".
std::string hexBytes(const std::vector<uint8_t>& bytes) {
    std::string text;
    char piece[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Each piece is at most ",xx" plus its terminator, so four chars are enough.
        std::snprintf(piece, sizeof piece, i ? ",%02x" : "%02x", bytes[i]);
        text += piece;
    }
    return text;
}

// Gives the REG_* spelling that query prints; None, and any value outside the listed cases, falls
// through to "REG_NONE".
const char* typeName(ValueType type) {
    switch (type) {
    case ValueType::String: return "REG_SZ";
    case ValueType::ExpandString: return "REG_EXPAND_SZ";
    case ValueType::Binary: return "REG_BINARY";
    case ValueType::Number: return "REG_DWORD";
    case ValueType::MultiString: return "REG_MULTI_SZ";
    case ValueType::None: break;
    }
    return "REG_NONE";
}

// Text types print their text. A number prints as hex and decimal, so 258 gives "0x00000102
// (258)". Anything else, or a number that asNumber cannot read, falls back to comma-separated hex
// bytes.
std::string describe(const RegistryValue& value) {
    switch (value.type) {
    case ValueType::String:
    case ValueType::ExpandString:
        return value.text();
    case ValueType::Number:
        if (auto number = value.asNumber()) {
            char text[32];
            std::snprintf(text, sizeof text, "0x%08x (%u)", *number, *number);
            return text;
        }
        return hexBytes(value.data);
    default:
        return hexBytes(value.data);
    }
}

// Prints one indented line per value in the query listing; the empty name shows as "(Default)".
void printValue(const std::string& name, const RegistryValue& value) {
    std::printf("    %s    %s    %s\n", name.empty() ? "(Default)" : name.c_str(), typeName(value.type),
                describe(value).c_str());
}

// Accepts "01,ff", "01ff" or "01 ff" alike: commas and spaces are dropped, then the remaining hex
// digits are paired. Any other character, or an odd number of digits, rejects the whole text.
// Empty text yields an empty byte vector, not nullopt.
std::optional<std::vector<uint8_t>> parseHexBytes(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string digits;
    for (char c : text) {
        if (c == ',' || c == ' ')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        digits += c;
    }
    if (digits.size() % 2)
        return std::nullopt;
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Base 0 lets strtoull take decimal, 0x hex or leading-zero octal: "0x10" and "16" both give 16,
// while "010" gives 8.
std::optional<uint32_t> parseNumber(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    unsigned long long number = std::strtoull(text.c_str(), &end, 0);
    // strtoull would accept "-1" and wrap it to a huge value, so a leading minus is refused here.
    // *end rejects trailing text such as "12abc", and the bound keeps the result within 32 bits.
    if (errno || *end || number > 0xFFFFFFFFull || text[0] == '-')
        return std::nullopt;
    return static_cast<uint32_t>(number);
}

// Type words are case-sensitive, and lowercase aliases exist only for string, dword and binary. An
// unknown type and unparsable data both return nullopt, so set reports them with one message.
std::optional<RegistryValue> parseValue(const std::string& type, const std::string& data) {
    if (type == "REG_SZ" || type == "string")
        return RegistryValue::string(data);
    if (type == "REG_EXPAND_SZ") {
        // Built as a string first so the data matches REG_SZ; only the type tag is then changed.
        RegistryValue value = RegistryValue::string(data);
        value.type = ValueType::ExpandString;
        return value;
    }
    if (type == "REG_DWORD" || type == "dword") {
        auto number = parseNumber(data);
        if (!number)
            return std::nullopt;
        return RegistryValue::number(*number);
    }
    if (type == "REG_BINARY" || type == "binary") {
        auto bytes = parseHexBytes(data);
        if (!bytes)
            return std::nullopt;
        return RegistryValue::binary(*bytes);
    }
    return std::nullopt;
}

// Writes the message to stderr and returns the missing key or value exit status.
int missing(const std::string& what) {
    std::fprintf(stderr, "lumienv: %s\n", what.c_str());
    return kNoKey;
}

// NotFound is kept apart so scripts can tell an absent key or value from other registry failures,
// which return the general failure status.
int registryFailure(RegistryError error) {
    if (error == RegistryError::NotFound)
        return missing("no such key or value");
    std::fprintf(stderr, "lumienv: registry: %s\n", toString(error));
    return kFailed;
}

// The file is read whole in binary mode so that importRegFile receives the raw bytes of either
// .reg format.
int importFile(const Arguments& args) {
    if (args.size() != 1)
        return usageError("usage: reg import FILE");
    std::ifstream file(args[0], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "lumienv: cannot read %s\n", args[0].c_str());
        return kFailed;
    }
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    RegFileResult result = importRegFile(bytes);
    if (!result.ok) {
        std::fprintf(stderr, "lumienv: %s: %s\n", args[0].c_str(), result.error.c_str());
        return kFailed;
    }
    std::printf("imported %zu keys, %zu values\n", result.keys, result.values);
    return kOk;
}

// Arguments may come in any order. The first word not starting with '-' is the key, and "-o" takes
// the next word as the output file. A second key, a trailing "-o" or any other option is a usage
// error. With no key, exportRegFile receives nullopt and exports everything.
int exportKeys(const Arguments& args) {
    std::optional<std::pair<Hive, std::string>> key;
    RegFileFormat format = RegFileFormat::Version5;
    std::string output;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--regedit4")
            format = RegFileFormat::Regedit4;
        else if (args[i] == "-o" && i + 1 < args.size())
            output = args[++i];
        else if (!key && args[i][0] != '-') {
            key = parseKey(args[i]);
            if (!key)
                return usageError("not a registry key: " + args[i]);
        } else
            return usageError("usage: reg export [KEY] [--regedit4] [-o FILE]");
    }
    // Opening the key first gives a missing key its own exit status, instead of the export failure
    // path.
    if (key && !RegistryKey::open(key->first, key->second))
        return missing("no such key");
    RegistryError error = RegistryError::None;
    std::string reason;
    std::string text = exportRegFile(key, format, &error, &reason);
    if (error != RegistryError::None) {
        std::fprintf(stderr, "lumienv: cannot export: %s\n", reason.c_str());
        return kFailed;
    }
    // Without -o, fwrite sends the exact bytes to stdout, so the zero bytes of UTF-16 output are
    // kept.
    if (output.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return kOk;
    }
    // trunc replaces any earlier contents. The one stream check after write covers both a failed
    // open and a failed write.
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!file) {
        std::fprintf(stderr, "lumienv: cannot write %s\n", output.c_str());
        return kFailed;
    }
    return kOk;
}

// With one argument it prints the hive and path, then every value, then the subkey names in
// brackets. With a value name it prints only that value's data, without its name or type.
int query(const Arguments& args) {
    if (args.empty() || args.size() > 2)
        return usageError("usage: reg query KEY [VALUE]");
    auto path = parseKey(args[0]);
    if (!path)
        return usageError("not a registry key: " + args[0]);
    RegistryError error = RegistryError::None;
    auto key = RegistryKey::open(path->first, path->second, &error);
    if (!key)
        return registryFailure(error);
    if (args.size() == 2) {
        auto value = key->query(valueName(args[1]), &error);
        if (!value)
            return registryFailure(error);
        std::printf("%s\n", describe(*value).c_str());
        return kOk;
    }
    // hiveName's result is copied into a std::string so that printf can be given a c_str.
    std::printf("%s\\%s\n", std::string(hiveName(path->first)).c_str(), key->path().c_str());
    for (const auto& [name, value] : key->values())
        printValue(name, value);
    for (const auto& subkey : key->subkeyNames())
        std::printf("  [%s]\n", subkey.c_str());
    return kOk;
}

// TYPE and DATA are checked before the registry is touched, so a bad value never creates the key.
// The same error variable carries whichever of create or set failed.
int set(const Arguments& args) {
    if (args.size() != 4)
        return usageError("usage: reg set KEY VALUE TYPE DATA");
    auto path = parseKey(args[0]);
    if (!path)
        return usageError("not a registry key: " + args[0]);
    auto value = parseValue(args[2], args[3]);
    if (!value)
        return usageError("bad TYPE or DATA: " + args[2] + " " + args[3]);
    RegistryError error = RegistryError::None;
    auto key = RegistryKey::create(path->first, path->second, &error);
    if (!key || !key->set(valueName(args[1]), *value, &error))
        return registryFailure(error);
    return kOk;
}

// One argument deletes the key with its subkeys. Two arguments delete only the named value, and
// the key must then already exist, since it is opened rather than created.
int remove(const Arguments& args) {
    if (args.empty() || args.size() > 2)
        return usageError("usage: reg delete KEY [VALUE]");
    auto path = parseKey(args[0]);
    if (!path)
        return usageError("not a registry key: " + args[0]);
    RegistryError error = RegistryError::None;
    if (args.size() == 1) {
        // An empty path after the hive names the hive itself.
        if (path->second.empty())
            return usageError("a hive cannot be deleted");
        return deleteRegistryKey(path->first, path->second, &error) ? kOk : registryFailure(error);
    }
    auto key = RegistryKey::open(path->first, path->second, &error);
    if (!key || !key->deleteValue(valueName(args[1]), &error))
        return registryFailure(error);
    return kOk;
}

} // namespace

// Strips the verb and passes the remaining words on; verbs are matched case-sensitively.
int commandRegistry(const Arguments& args) {
    if (args.empty())
        return usageError("usage: reg import|export|query|set|delete ...");
    Arguments rest(args.begin() + 1, args.end());
    const std::string& verb = args[0];
    if (verb == "import") return importFile(rest);
    if (verb == "export") return exportKeys(rest);
    if (verb == "query") return query(rest);
    if (verb == "set") return set(rest);
    if (verb == "delete") return remove(rest);
    return usageError("unknown reg command \"" + verb + "\"");
}

} // namespace lumitra::lumienv
