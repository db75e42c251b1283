// A .reg file from anywhere: imported into a fresh store, it is applied whole
// or refused whole; an imported store exports in both formats, and each
// export imports back into another fresh store as the same keys and values
// (or the export is refused, never altered).

#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"
#include "property.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace lumitra::platform;

namespace {

// One directory for the process; stores are made and removed below it.
const std::filesystem::path& workDirectory() {
    static const std::filesystem::path directory = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumitra-regfile-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        std::atexit([] { std::filesystem::remove_all(workDirectory()); });
        return std::filesystem::path(pattern);
    }();
    return directory;
}

void useFreshStore(const char* name) {
    const std::filesystem::path root = workDirectory() / name;
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    useRegistryOf(Environment(root));
}

std::string dumpKey(const RegistryKey& key, const std::string& label) {
    std::string text = "[" + label + "]\n";
    for (const auto& [name, value] : key.values()) {
        text += name + "=" + std::to_string(static_cast<uint32_t>(value.type)) + ":";
        text.append(value.data.begin(), value.data.end());
        text += "\n";
    }
    for (const std::string& name : key.subkeyNames()) {
        auto subkey = key.openSubkey(name);
        FUZZ_PROPERTY(subkey.has_value());
        text += dumpKey(*subkey, label + "\\" + name);
    }
    return text;
}

std::string dumpStore() {
    std::string text;
    for (Hive hive : {Hive::LocalMachine, Hive::CurrentUser}) {
        auto root = RegistryKey::open(hive, "");
        FUZZ_PROPERTY(root.has_value());
        text += dumpKey(*root, std::string(hiveName(hive)));
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    useFreshStore("original");
    const std::string empty = dumpStore();
    const RegFileResult imported = importRegFile(std::string(reinterpret_cast<const char*>(data), size));
    const std::string original = dumpStore();
    if (!imported.ok) {
        FUZZ_PROPERTY(original == empty);
        FUZZ_PROPERTY(imported.error.starts_with("line "));
        return 0;
    }
    std::vector<std::string> files;
    for (RegFileFormat format : {RegFileFormat::Regedit4, RegFileFormat::Version5}) {
        RegistryError error = RegistryError::None;
        std::string file = exportRegFile(std::nullopt, format, &error);
        FUZZ_PROPERTY(error == RegistryError::None || error == RegistryError::NotRepresentable);
        if (error == RegistryError::None)
            files.push_back(std::move(file));
    }
    FUZZ_PROPERTY(!files.empty());  // what was imported can always be written as REGEDIT4
    for (const std::string& file : files) {
        useFreshStore("copy");
        const RegFileResult again = importRegFile(file);
        FUZZ_PROPERTY(again.ok);
        FUZZ_PROPERTY(dumpStore() == original);
    }
    return 0;
}
