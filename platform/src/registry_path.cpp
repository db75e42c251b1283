/*
 * Splits backslash-separated key paths into names, and resolves a full path whose first name is a
 * root key into a hive and a path below that hive. parseRegistryPath uses splitKeyPath only to
 * validate the part after the root and keeps that part as written. It then looks the root up in a
 * fixed table of long and short names. The classes-root names map into the local machine hive
 * below Software\Classes. hiveName gives the long name that paths are written back with.
 */
#include "registry_path.h"

#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"

#include <array>
#include <string>

namespace lumitra::platform {

namespace registry_detail {

std::optional<std::vector<std::string_view>> splitKeyPath(std::string_view path) {
    if (path.starts_with('\\'))
        path.remove_prefix(1);
    if (path.ends_with('\\'))
        path.remove_suffix(1);
    std::vector<std::string_view> names;
    // A path that is empty, or is just one or two backslashes, gives an empty list, which means
    // the key itself.
    if (path.empty())
        return names;
    size_t start = 0;
    while (true) {
        size_t end = path.find('\\', start);
        // For "a\b" the first pass takes "a" (end 1), then start becomes 2 and, with no further
        // backslash, "b" runs to the end.
        std::string_view name = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Doubled backslashes make an empty name, and that refuses the whole path.
        if (name.empty() || name.size() > kMaxKeyNameLength)
            return std::nullopt;
        names.push_back(name);
        if (end == std::string_view::npos)
            return names;
        start = end + 1;
    }
}

} // namespace registry_detail

namespace {

struct RootKeyName {
    std::string_view name;
    Hive hive;
    std::string_view pathBelowHive;  // where the root key lives in the hive
};

// HKEY_CLASSES_ROOT is a view of HKEY_LOCAL_MACHINE\Software\Classes; files
// brought over from a PC may use it.
constexpr std::array kRootKeyNames{
    RootKeyName{"HKEY_LOCAL_MACHINE", Hive::LocalMachine, ""},
    RootKeyName{"HKLM", Hive::LocalMachine, ""},
    RootKeyName{"HKEY_CURRENT_USER", Hive::CurrentUser, ""},
    RootKeyName{"HKCU", Hive::CurrentUser, ""},
    RootKeyName{"HKEY_CLASSES_ROOT", Hive::LocalMachine, "Software\\Classes"},
    RootKeyName{"HKCR", Hive::LocalMachine, "Software\\Classes"},
};

} // namespace

std::string_view hiveName(Hive hive) {
    return hive == Hive::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

std::optional<std::pair<Hive, std::string>> parseRegistryPath(std::string_view fullPath) {
    size_t separator = fullPath.find('\\');
    std::string_view root = fullPath.substr(0, separator);
    std::string_view rest = separator == std::string_view::npos ? std::string_view{} : fullPath.substr(separator + 1);
    if (rest.ends_with('\\'))
        rest.remove_suffix(1);
    // A root followed by two backslashes is refused here, because splitKeyPath would tolerate the
    // second one as a leading backslash.
    if (rest.starts_with('\\') || (!rest.empty() && !registry_detail::splitKeyPath(rest)))
        return std::nullopt;
    for (const RootKeyName& candidate : kRootKeyNames) {
        if (!equalsIgnoreCase(root, candidate.name))
            continue;
        // For HKCR\.txt this gives LocalMachine with Software\Classes\.txt, and for HKCR alone it
        // gives Software\Classes.
        std::string path(candidate.pathBelowHive);
        if (!path.empty() && !rest.empty())
            path += '\\';
        path += rest;
        return std::pair{candidate.hive, std::move(path)};
    }
    // An unknown root name gives nothing.
    return std::nullopt;
}

} // namespace lumitra::platform
