/*
 * Prints what is known of the installed terminal and its firmware image, as aligned text or as a
 * single JSON object. info looks up the terminal, fills a wload30d UpgradeState with its lookup
 * number and install directory, and queries the version; the model and memory queries run only
 * when the version query was answered. The image path comes from ImagePath, and its version from
 * the file's last two bytes. Every fact is printed even when the terminal is silent, with unknown
 * values shown as "-" or null, and the exit status then reports the failure.
 */
#include "lumitra/lumictl/info_command.h"

#include <cstdio>
#include <iomanip>
#include <ostream>
#include <utility>
#include <vector>

#include "lumitra/devicelink/terminal_model.h"
#include "lumitra/facts/files.h"
#include "lumitra/lumictl/exit_status.h"
#include "lumitra/lumictl/json.h"
#include "lumitra/lumictl/terminal_port.h"
#include "lumitra/wload30d/firmware_image.h"
#include "lumitra/wload30d/queries.h"

namespace lumitra::lumictl {

namespace {

// kModelQbx400d is checked before findModelInfo; a number that neither knows gives an empty
// string, which is printed as unknown.
std::string modelNameOf(int number) {
    if (number == wload30d::kModelQbx400d)
        return "QBX400D";
    const auto* info = devicelink::findModelInfo(static_cast<devicelink::TerminalModel>(number));
    return info ? std::string(info->name) : std::string();
}

// The version in an image's last two bytes, or nothing when it cannot be read.
std::optional<std::string> imageVersionOf(const std::string& windowsPath) {
    // Any failure along the way, whether an unresolvable path, a path that is not a regular file,
    // an open error or a file shorter than two bytes, gives nothing.
    auto path = wload30d::resolvePath(windowsPath);
    if (!path)
        return std::nullopt;
    std::error_code error;
    if (!std::filesystem::is_regular_file(*path, error))
        return std::nullopt;
    std::FILE* file = std::fopen(path->c_str(), "rb");
    if (!file)
        return std::nullopt;
    uint8_t trailer[2] = {0, 0};
    // Seeking two bytes back from the end fails on a shorter file, and fread must return both
    // bytes.
    const bool read = std::fseek(file, -2, SEEK_END) == 0 && std::fread(trailer, 1, 2, file) == 2;
    std::fclose(file);
    if (!read)
        return std::nullopt;
    return wload30d::formatImageVersion(trailer[0], trailer[1]);
}

} // namespace

int info(bool json, Output output) {
    auto port = lookUpTerminal();
    if (!port) {
        output.err << "lumictl: no terminal is installed (\"Connected TA\" and the model's port keys)\n";
        return kExitUnavailable;
    }
    wload30d::UpgradeState state;
    state.selectedModel = lookupNumberOf(*port);
    state.programDirectory = std::string(facts::kInstallDirectory);

    // state.romVersion is used below only when this call returned true.
    const bool answered = wload30d::QueryVersion(state);
    const std::string identified = answered ? modelNameOf(wload30d::QueryModel(state)) : std::string();
    const bool fourMegabytes = answered && wload30d::QueryMemory(state);
    // Three outcomes: empty when there is no answer (shown as unknown), "4M" when QueryMemory is
    // true, "standard" otherwise.
    const std::string memory = !answered ? "" : fourMegabytes ? "4M" : "standard";
    // The image path is computed whether or not the terminal answered.
    const std::string image = wload30d::ImagePath(state);
    const std::string imageVersion = imageVersionOf(image).value_or("");

    // Name, value; an empty value is unknown.
    const std::vector<std::pair<std::string, std::string>> facts{
        {"model", port->modelName},
        {"model-code", port->modelCode},
        {"identification", identified},
        {"port", port->portName},
        {"attached-to", port->attachedTo},
        {"firmware", answered ? state.romVersion : ""},
        {"memory", memory},
        {"image", image},
        {"image-version", imageVersion},
    };
    // Empty values become null, and names keep the vector's order, for example {"model": "...",
    // "identification": null, ...}.
    if (json) {
        output.out << "{";
        bool first = true;
        for (const auto& [name, value] : facts) {
            output.out << (first ? "" : ", ") << jsonString(name) << ": "
                       << (value.empty() ? std::string("null") : jsonString(value));
            first = false;
        }
        output.out << "}\n";
    } else {
        // Names are padded to 16 columns, and an empty value prints as "-".
        for (const auto& [name, value] : facts)
            output.out << std::left << std::setw(16) << name << (value.empty() ? "-" : value) << "\n";
    }
    // Checked only after printing, so what is known locally is shown even when the terminal is
    // silent.
    if (!answered) {
        output.err << "lumictl: the terminal does not answer on " << port->portName
                   << " (port busy, or no terminal on it)\n";
        return kExitUnavailable;
    }
    return kExitOk;
}

} // namespace lumitra::lumictl
