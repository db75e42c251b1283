#pragma once
// Finding the terminal: its model from "Connected TA", its COM port from the
// Plug and Play keys of the model, and the test that the port can be had.
//
// HKEY_CURRENT_USER\Software\Lumitra ISDN "Connected TA" names the model (read
// into 4 bytes: three digits and the terminating zero, so a longer value
// counts as none). Instance 0 of the model's hardware key holds "PORTNAME",
// the name the connection opens, and "AttachedTo", the port the user chose;
// instance 1 must exist with a "PORTNAME" of its own. Each value is read into
// its own 16-byte buffer. Every key is closed on every path.

#include <optional>
#include <string>
#include <string_view>

#include "lumitra/devicelink/terminal_model.h"
#include "lumitra/facts/registry.h"

namespace lumitra::devicelink {

using facts::kAttachedToValue;
using facts::kConnectedTaValue;
using facts::kPortNameValue;
using facts::kSettingsKey;
inline constexpr std::size_t kModelCodeBufferSize = 4;
inline constexpr std::size_t kPortValueBufferSize = 16;

// What opening a device name adds in front of a port name ("\\.\COM2").
inline constexpr std::string_view kDevicePrefix = "\\\\.\\";

// Whether an operation writes its trace lines. The overlapped channel and the
// firmware program look the port up silently.
enum class Tracing { On, Off };

// Reads "Connected TA" (creating the settings key when missing) and returns
// the lookup result: the model whose code matches, case-insensitively, in
// table order; Unknown when nothing matches. On a match the model's hardware
// key is copied into `hardwareKey`; otherwise `hardwareKey` is left untouched.
TerminalModel ModelLookup(std::string& hardwareKey);

// The values of one device instance. `attachedTo` is empty when not asked for.
struct ComId {
    std::string portName;
    std::string attachedTo;
};

// Reads "PORTNAME" (and, when asked, "AttachedTo") of a device instance under
// HKEY_LOCAL_MACHINE. Nothing when the key cannot be opened or a value cannot
// be read into its buffer.
std::optional<ComId> GetComId(std::string_view instanceKey, bool withAttachedTo, Tracing tracing = Tracing::On);

// Where the terminal is: what the model lookup and one device instance of
// its hardware key say.
struct TerminalPort {
    TerminalModel model = TerminalModel::Unknown;
    std::string hardwareKey;  // the model's key, ending in "000"
    std::string portName;     // the instance's "PORTNAME": the name to open
    std::string attachedTo;   // instance 0's "AttachedTo": the port the user chose
    int portIndex = -1;       // 0 ... 3 for an "AttachedTo" of COM1 ... COM4, else -1

    // The device name that opens the port: "\\.\" + "PORTNAME" (a name that
    // carries the prefix already is left as it is).
    std::string deviceName() const;
};

// Locates the terminal's port: the model from "Connected TA", then
// "PORTNAME" of device instance `instance` of its hardware key, with
// "AttachedTo" and the port index for instance 0 (instance 1 has no
// "AttachedTo"). Nothing when no model is known or a value cannot be read.
std::optional<TerminalPort> LocateTerminalPort(int instance = 0, Tracing tracing = Tracing::On);

// The port lookup and test made before every command transaction: the
// terminal's port (instance 0), instance 1's "PORTNAME", and a test open of
// the "AttachedTo" port, which fails while another program holds it.
// Nothing when any of them fails.
std::optional<TerminalPort> CheckCom();

// Writes "AttachedTo" = "COM1" ... "COM4" for port index 0 ... 3 into an
// existing device instance key. Any other index writes nothing.
bool SetAttachedTo(std::string_view instanceKey, int portIndex);

// The port index a port name stands for ("COM2" gives 1), from its fourth
// character; nothing when that is not 1 ... 4.
std::optional<int> portIndexOf(std::string_view portName);

} // namespace lumitra::devicelink
