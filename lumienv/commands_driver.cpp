// lumienv windows-version, install-driver and install-dialup: what a Windows
// set-up and a terminal's driver installation leave on the PC, so that any
// state the installation checker reports can be built by hand.

#include "commands.h"

#include "lumitra/facts/driver_footprint.h"
#include "lumitra/facts/registry.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <system_error>

namespace lumitra::lumienv {

namespace fs = std::filesystem;
using namespace lumitra::platform;


namespace {

// The model codes "Connected TA" uses, in the footprint table's order.
constexpr const char* kModelCodes[facts::kDriverModelCount] = {"310", "320", "330", "190", "150"};

// kModelCodes and kDriverFootprints share index order, so a code or a model name, case ignored,
// picks the same entry; the result points into kDriverFootprints and is null if nothing matches.
const facts::DriverFootprint* findFootprint(const std::string& word) {
    for (size_t model = 0; model < facts::kDriverModelCount; ++model)
        if (equalsIgnoreCase(word, kModelCodes[model]) ||
            equalsIgnoreCase(word, facts::kDriverFootprints[model].modelName))
            return &facts::kDriverFootprints[model];
    return nullptr;
}

// Takes the whole word as a decimal int from 0 to 99: "7x" fails because parsing stops before the
// end, "-1" parses but is out of range, and "100" is too big.
std::optional<int> smallCount(const std::string& word) {
    int value = -1;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || value < 0 || value > 99)
        return std::nullopt;
    return value;
}

// Gets the key through RegistryKey::create under the local machine hive and sets each value as a
// string in order; the first failure returns false, leaving the earlier values written.
bool writeKey(std::string_view path, std::initializer_list<std::pair<std::string_view, std::string>> values) {
    auto key = RegistryKey::create(Hive::LocalMachine, path);
    if (!key)
        return false;
    for (const auto& [name, text] : values)
        if (!key->set(name, RegistryValue::string(text)))
            return false;
    return true;
}

// The first four-digit subkey name not yet taken below parent, as Windows
// numbers class entries.
std::optional<std::string> freeEntryName(std::string_view parent) {
    // An absent parent key makes "0000" the answer.
    auto key = RegistryKey::open(Hive::LocalMachine, parent);
    for (int number = 0; number <= 9999; ++number) {
        char name[8];
        // %04d pads to four digits, so 7 becomes "0007"; name has room for those and the
        // terminator.
        std::snprintf(name, sizeof name, "%04d", number);
        // The first number without a subkey is taken, so gaps are reused: with 0000 and 0002
        // present the answer is 0001.
        if (!key || !key->openSubkey(name))
            return std::string(name);
    }
    return std::nullopt;
}

// The subkey of parent whose value holds text (case ignored), or a new one.
std::optional<std::string> entryHolding(std::string_view parent, std::string_view value, std::string_view text) {
    // An entry already holding the text is reused, so running the command again rewrites that
    // entry instead of adding another.
    if (auto key = RegistryKey::open(Hive::LocalMachine, parent))
        for (const std::string& name : key->subkeyNames())
            if (auto subkey = key->openSubkey(name))
                if (auto held = subkey->queryString(value, 128); held && equalsIgnoreCase(*held, text))
                    return name;
    return freeEntryName(parent);
}

std::string joinKey(std::string_view parent, std::string_view name) {
    return std::string(parent) + "\\" + std::string(name);
}

fs::path environmentPath(std::string_view folder, std::string_view name) {
    // A path given in Windows form is resolved to a path on this machine; an empty path means it
    // cannot be.
    return Environment::current().resolve(std::string(folder) + "\\" + std::string(name)).value_or(fs::path());
}

bool writeFile(const fs::path& path, const std::string& content) {
    std::error_code ec;
    // A failure to create the folders is left to show up as the stream failing to open.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
    return static_cast<bool>(file);
}

// The built programs lie beside lumienv.
fs::path builtProgram(std::string_view name) {
    std::error_code ec;
    // /proc/self/exe names the running lumienv; if it cannot be read, the parent is empty and the
    // result is name alone, relative to the working directory.
    return fs::read_symlink("/proc/self/exe", ec).parent_path() / name;
}

// A file of the driver: a copy of the built program where the suite has one
// (so the installed tools run), a marker file for the driver's own binaries.
bool installFile(std::string_view folder, std::string_view name, std::string_view builtName) {
    const fs::path target = environmentPath(folder, name);
    // An unresolvable target writes nothing.
    if (target.empty())
        return false;
    if (!builtName.empty()) {
        const fs::path source = builtProgram(builtName);
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        // A failed copy is reported and the marker file is written in its place, so the file still
        // exists.
        if (fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec))
            return true;
        std::fprintf(stderr, "lumienv: no built %s beside lumienv; %s is a marker file\n",
                     std::string(builtName).c_str(), std::string(name).c_str());
    }
    return writeFile(target, "Lumitra ISDN driver file " + std::string(name) + "\n");
}

std::string deviceDescription(const facts::DriverFootprint& footprint) {
    return "Lumitra " + std::string(footprint.modelName) + " ISDN NT + TA";
}

// The driver's INF file; the model name appears only after the first line,
// where the INF readers look for it.
std::string infText(const facts::DriverFootprint& footprint) {
    // The %name% token on the model line is resolved through the [Strings] entry of the same name,
    // which holds deviceDescription.
    return "; " + std::string(footprint.infFile) + ": Lumitra ISDN terminal adapter\n"
           "[Version]\n"
           "Signature=\"$CHICAGO$\"\n"
           "Class=Modem\n"
           "Provider=%Mfg%\n"
           "\n"
           "[Manufacturer]\n"
           "%Mfg%=Lumitra\n"
           "\n"
           "[Lumitra]\n"
           "%" + std::string(footprint.modelName) + "%=Modem1, " + std::string(footprint.hardwareId) + "\n"
           "\n"
           "[Strings]\n"
           "Mfg=\"Lumitra\"\n" +
           std::string(footprint.modelName) + "=\"" + deviceDescription(footprint) + "\"\n";
}

// Windows keeps each installed INF as the next free oemN.inf.
fs::path freeInfCopy() {
    for (int number = 0; number < 10000; ++number) {
        const fs::path copy = environmentPath(kInfDirectory, "oem" + std::to_string(number) + ".inf");
        std::error_code ec;
        // symlink_status counts a dangling link as taken; an empty path means oem0.inf to
        // oem9999.inf are all in use.
        if (!fs::exists(fs::symlink_status(copy, ec)))
            return copy;
    }
    return {};
}

// Only the three files the suite builds get a program name; any other gets an empty name and
// becomes a marker file.
std::string_view builtNameOf(std::string_view fileName, const facts::DriverFootprint& footprint) {
    if (fileName == footprint.panelManager)
        return "fpanel";
    if (fileName == footprint.linkAgent)
        return "qbxbacp";
    if (fileName == footprint.notifier)
        return "sqbxview";
    return {};
}

// Defaults: two modem class entries, one oemN.inf copy, and none of the plug-and-play, manual or
// old keys.
struct DriverOptions {
    bool plugAndPlay = false;
    bool manual = false;
    bool old = false;
    int modems = 2;
    int infCopies = 1;
};

bool installDriver(const facts::DriverFootprint& footprint, const DriverOptions& options) {
    // Each step is written as step && ok, so the step runs even after an earlier failure and ok
    // ends false if any step failed.
    bool ok = true;
    // Empty names are skipped, so a model without one of these files installs fewer.
    for (std::string_view name : {footprint.deviceDriver, footprint.portDriver, footprint.userInterface,
                                  footprint.linkAgent, footprint.notifier, footprint.panelManager})
        if (!name.empty())
            ok = installFile(kSystemDirectory, name, builtNameOf(name, footprint)) && ok;
    const std::string inf = infText(footprint);
    ok = writeFile(environmentPath(kInfDirectory, footprint.infFile), inf) && ok;
    for (int copy = 0; copy < options.infCopies; ++copy) {
        const fs::path path = freeInfCopy();
        // Each copy is written before the next free name is sought, so copies take successive free
        // oemN.inf names; an empty path skips the write.
        ok = !path.empty() && writeFile(path, inf) && ok;
    }

    const std::string description = deviceDescription(footprint);
    const std::string hardwareId(footprint.hardwareId);
    // Each device key gets a "0000" subkey holding the same four values.
    auto deviceKey = [&](std::string_view key) {
        return writeKey(joinKey(key, "0000"), {{"DeviceDesc", description}, {"Class", "Modem"},
                                               {"HardwareID", hardwareId}, {"Mfg", "Lumitra"}});
    };
    ok = deviceKey(footprint.driverKey) && ok;
    if (options.plugAndPlay)
        ok = deviceKey(footprint.plugAndPlayKey) && ok;
    if (options.old)
        ok = deviceKey(footprint.oldDriverKey) && deviceKey(footprint.oldPlugAndPlayKey) && ok;
    for (int modem = 0; modem < options.modems; ++modem) {
        // Each modem entry is written before the next number is sought: under an empty class key,
        // two modems take 0000 and 0001.
        auto entry = freeEntryName(facts::kModemClassKey);
        // A missing entry short-circuits before *entry is read.
        ok = entry &&
             writeKey(joinKey(facts::kModemClassKey, *entry),
                      {{facts::kPortDriverValue, std::string(footprint.portDriver)}, {"DriverDesc", description}}) &&
             ok;
    }
    if (options.manual) {
        auto entry = freeEntryName(facts::kManualInstallKey);
        ok = entry &&
             writeKey(joinKey(facts::kManualInstallKey, *entry),
                      {{facts::kHardwareIdValue, hardwareId}, {"DeviceDesc", description}, {"Class", "Modem"}}) &&
             ok;
    }
    return ok;
}

} // namespace

int commandWindowsVersion(const Arguments& args) {
    // Exactly one word is taken; "95" and "98" must match as written, while "OTHER" in any case
    // stands for Windows Me.
    if (args.size() != 1)
        return usageError("usage: windows-version 95|98|OTHER");
    std::string version;
    if (args[0] == "95" || args[0] == "98")
        version = "Windows " + args[0];
    else if (equalsIgnoreCase(args[0], "OTHER"))
        version = "Windows Me";
    else
        return usageError("not a Windows version 95, 98 or OTHER: " + args[0]);
    if (!writeKey(facts::kWindowsVersionKey, {{facts::kWindowsVersionValue, version}})) {
        std::fprintf(stderr, "lumienv: cannot write the Windows version\n");
        return kFailed;
    }
    return kOk;
}

bool writeDefaultWindowsVersion() {
    auto key = RegistryKey::create(Hive::LocalMachine, facts::kWindowsVersionKey);
    if (!key)
        return false;
    // Any value already there is kept, whatever it holds.
    if (key->query(facts::kWindowsVersionValue))
        return true;
    return key->set(facts::kWindowsVersionValue, RegistryValue::string("Windows 98"));
}

int commandInstallDriver(const Arguments& args) {
    if (args.empty())
        return usageError("usage: install-driver MODEL [--pnp] [--manual] [--old] [--modems N] [--inf-copies N]");
    const facts::DriverFootprint* footprint = findFootprint(args[0]);
    if (!footprint)
        return usageError("unknown model " + args[0] + " (330, 320, 310, 190, 150 or a model name)");
    DriverOptions options;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--pnp") {
            options.plugAndPlay = true;
        } else if (word == "--manual") {
            options.manual = true;
        } else if (word == "--old") {
            // --old is refused for a model whose footprint has no old driver key.
            if (footprint->oldDriverKey.empty())
                return usageError(std::string(footprint->modelName) + " has no old driver");
            options.old = true;
        } else if ((word == "--modems" || word == "--inf-copies") && i + 1 < args.size()) {
            // Reached only when a word follows, so a count option given last falls through to the
            // unknown-option error.
            auto count = smallCount(args[++i]);
            // On success the conditional expression below picks which field receives the count; a
            // repeated option overwrites the earlier count.
            if (!count)
                return usageError(word + " takes a number 0 to 99: " + args[i]);
            (word == "--modems" ? options.modems : options.infCopies) = *count;
        } else {
            return usageError("unknown option " + word);
        }
    }
    // The environment is made ready before anything is written into it.
    Environment::current().ensureCreated();
    if (!installDriver(*footprint, options)) {
        std::fprintf(stderr, "lumienv: cannot write the driver's files or keys\n");
        return kFailed;
    }
    std::printf("%s driver installed\n", std::string(footprint->modelName).c_str());
    return kOk;
}

int commandInstallDialup(const Arguments& args) {
    // Both parts are installed unless turned off; --missing may repeat, and each file is kept
    // case-folded so a name given twice or in another case counts once.
    bool tcpip = true;
    bool adapter = true;
    std::set<std::string> missing;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--no-tcpip") {
            tcpip = false;
        } else if (args[i] == "--no-adapter") {
            adapter = false;
        } else if (args[i] == "--missing" && i + 1 < args.size()) {
            const std::string& file = args[++i];
            // Only the dial-up INF file or one of the dial-up system files may be named missing.
            bool known = equalsIgnoreCase(file, facts::kDialupInfFile);
            for (std::string_view name : facts::kDialupSystemFiles)
                known = known || equalsIgnoreCase(file, name);
            if (!known)
                return usageError("not a dial-up networking file: " + file);
            missing.insert(foldCase(file));
        } else {
            return usageError("usage: install-dialup [--no-tcpip] [--no-adapter] [--missing FILE]...");
        }
    }
    Environment::current().ensureCreated();
    bool ok = true;
    if (adapter) {
        ok = writeKey(joinKey(facts::kDialupAdapterKey, "0000"), {{"DeviceDesc", "Dial-Up Adapter"}}) && ok;
        auto entry = entryHolding(facts::kNetClassKey, facts::kAdapterNameValue, facts::kDialupAdapterName);
        // With no free entry the key stays empty, but entry is then false and the writes below are
        // skipped.
        const std::string key = entry ? joinKey(facts::kNetClassKey, *entry) : std::string();
        // The entry key is written first, then the parameters subkey formed by appending
        // kIpMtuParametersSubkey to it without joinKey's separator; a failure skips what follows.
        ok = entry &&
             writeKey(key, {{facts::kAdapterNameValue, std::string(facts::kDialupAdapterName)},
                            {"DriverDesc", "Dial-Up Adapter"},
                            {facts::kIpMtuValue, "1500"}}) &&
             writeKey(key + std::string(facts::kIpMtuParametersSubkey),
                      {{facts::kIpMtuDefaultValue, "1500"}, {facts::kIpMtuKoreanDefaultValue, "1500"}}) &&
             ok;
    }
    if (tcpip) {
        // An existing transport entry holding the TCP/IP description is reused; otherwise the next
        // free one is taken.
        auto entry = entryHolding(facts::kNetTransportKey, facts::kDriverDescValue, facts::kTcpIpDescription);
        ok = entry &&
             writeKey(joinKey(facts::kNetTransportKey, *entry),
                      {{facts::kDriverDescValue, std::string(facts::kTcpIpDescription)},
                       {facts::kDriverDateValue, " 5-11-1998"}}) &&
             ok;
    }
    // Files named with --missing are not written; case is folded on both sides of the check.
    for (std::string_view name : facts::kDialupSystemFiles)
        if (!missing.count(foldCase(name)))
            ok = writeFile(environmentPath(kSystemDirectory, name), "dial-up networking\n") && ok;
    if (!missing.count(foldCase(facts::kDialupInfFile)))
        ok = writeFile(environmentPath(kInfDirectory, facts::kDialupInfFile), "; dial-up networking\n") && ok;
    // One message covers every failed key or file; the ones that succeeded stay written.
    if (!ok) {
        std::fprintf(stderr, "lumienv: cannot write the dial-up networking keys or files\n");
        return kFailed;
    }
    std::printf("dial-up networking installed\n");
    return kOk;
}

} // namespace lumitra::lumienv
