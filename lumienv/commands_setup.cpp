// lumienv init, com and install-terminal: what Windows and the terminal's
// installation leave behind.

#include "commands.h"

#include "lumitra/facts/registry.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"
#include "lumitra/platform/serial.h"

#include <array>
#include <cstdio>

namespace lumitra::lumienv {

using namespace platform;

namespace {

// The models as the terminal's installation registers them: the code it
// writes to "Connected TA" and the Plug and Play key of its two device
// instances.
struct InstalledModel {
    // The code written to "Connected TA", also accepted as MODEL on the command line.
    const char* code;
    // Also accepted as MODEL, ignoring case, and printed once installation succeeds.
    const char* name;
    // Key under HKEY_LOCAL_MACHINE without its last digit; install-terminal appends "0" and "1" to
    // reach the two instances.
    const char* hardwareKey;
};

constexpr std::array kInstalledModels{
    InstalledModel{"330", "QBX330DX", "Enum\\KORVANIS\\SQBX3X0D\\000"},
    InstalledModel{"320", "QBX320D", "Enum\\KORVANIS\\SQBX320D\\000"},
    InstalledModel{"310", "QBX310D", "Enum\\FERNLIGHTCO\\QBX310D\\000"},
    InstalledModel{"190", "QP9000DLX", "Enum\\KORVANIS\\QP9000D\\000"},
    InstalledModel{"150", "QBX150D", "Enum\\KORVANIS\\SQBX150D\\000"},
};

// Matches the code or the name ignoring case, so "320" and its name in lowercase find the same
// entry; returns the first match in table order, or nullptr.
const InstalledModel* findModel(const std::string& word) {
    for (const auto& model : kInstalledModels)
        if (equalsIgnoreCase(word, model.code) || equalsIgnoreCase(word, model.name))
            return &model;
    return nullptr;
}

// "COM1" .. "COM4" in any case, spelled back in capitals.
std::optional<std::string> portName(const std::string& word) {
    // "com3" passes and comes back as "COM3"; "COM5", "COM10" and "COM" fail the length or digit
    // check.
    if (word.size() != 4 || !equalsIgnoreCase(word.substr(0, 3), "COM") || word[3] < '1' || word[3] > '4')
        return std::nullopt;
    return "COM" + word.substr(3);
}

// Writes PortName and, when asked, AttachedTo, both holding the port text. The first failed create
// or set returns false.
bool writePortValues(const std::string& instanceKey, const std::string& port, bool withAttachedTo) {
    auto key = RegistryKey::create(Hive::LocalMachine, instanceKey);
    if (!key || !key->set(facts::kPortNameValue, RegistryValue::string(port)))
        return false;
    return !withAttachedTo || key->set(facts::kAttachedToValue, RegistryValue::string(port));
}

} // namespace

int commandInit(const Arguments& args) {
    if (!args.empty())
        return usageError("usage: init");
    const Environment& environment = Environment::current();
    // The environment is prepared before the registry is touched; on success its root is printed
    // so scripts can capture it.
    environment.ensureCreated();
    // Touch the store so that it exists from now on.
    if (!RegistryKey::create(Hive::CurrentUser, "Software") || !writeDefaultWindowsVersion()) {
        std::fprintf(stderr, "lumienv: cannot create the registry in %s\n", environment.root().c_str());
        return kFailed;
    }
    std::printf("%s\n", environment.root().c_str());
    return kOk;
}

int commandCom(const Arguments& args) {
    if (args.size() != 2)
        return usageError("usage: com COMn DEVICE");
    auto port = portName(args[0]);
    if (!port)
        return usageError("not a port COM1 to COM4: " + args[0]);
    // DEVICE is passed as given; mapPort's result is the only check made on it.
    if (!SerialPort::mapPort(*port, args[1])) {
        std::fprintf(stderr, "lumienv: cannot map %s to %s\n", port->c_str(), args[1].c_str());
        return kFailed;
    }
    return kOk;
}

int commandInstallTerminal(const Arguments& args) {
    if (args.size() != 2)
        return usageError("usage: install-terminal MODEL COMn");
    const InstalledModel* model = findModel(args[0]);
    if (!model)
        return usageError("unknown model " + args[0] + " (330, 320, 310, 190, 150 or a model name)");
    auto port = portName(args[1]);
    if (!port)
        return usageError("not a port COM1 to COM4: " + args[1]);

    // Settings go under HKEY_CURRENT_USER, the instance keys under HKEY_LOCAL_MACHINE. The &&
    // chain stops at the first failed write, so earlier writes stay in place when a later one
    // fails. AttachedTo is written only for instance 0.
    auto settings = RegistryKey::create(Hive::CurrentUser, facts::kSettingsKey);
    bool written = settings && settings->set(facts::kConnectedTaValue, RegistryValue::string(model->code)) &&
                   writePortValues(std::string(model->hardwareKey) + "0", *port, true) &&
                   writePortValues(std::string(model->hardwareKey) + "1", *port, false);
    if (!written) {
        std::fprintf(stderr, "lumienv: cannot write the terminal's keys\n");
        return kFailed;
    }
    std::printf("%s installed on %s\n", model->name, port->c_str());
    return kOk;
}

} // namespace lumitra::lumienv
