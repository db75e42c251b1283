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

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "lumitra/devicelink/terminal_model.h"

namespace lumitra::devicelink {

inline constexpr std::string_view kSettingsKey = "Software\\Lumitra ISDN";
inline constexpr std::string_view kConnectedTaValue = "Connected TA";
inline constexpr std::string_view kPortNameValue = "PORTNAME";
inline constexpr std::string_view kAttachedToValue = "AttachedTo";
inline constexpr std::size_t kModelCodeBufferSize = 4;
inline constexpr std::size_t kPortValueBufferSize = 16;

// The COM port of the terminal: 0 ... 3 for COM1 ... COM4, -1 when unknown.
// Process-wide: `CheckCom` sets it, the advanced settings show and change it,
// `SetAttachedTo` writes it back.
inline std::atomic<int> PortIndex{-1};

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

// The port lookup and test made before every command transaction: model,
// both device instances, and a test open of the "AttachedTo" port, which
// fails while another program holds it. Returns instance 0's "PORTNAME" (the
// name to open) and sets `PortIndex` from "AttachedTo"; on failure `PortIndex`
// stays -1.
std::optional<std::string> CheckCom();

// The hardware key found by the last `CheckCom` (empty before one found a
// model).
std::string checkedHardwareKey();

// Writes "AttachedTo" = "COM1" ... "COM4" for port index 0 ... 3 into an
// existing device instance key. Any other index writes nothing.
bool SetAttachedTo(std::string_view instanceKey, int portIndex);

// The port index a port name stands for ("COM2" gives 1), from its fourth
// character; nothing when that is not 1 ... 4.
std::optional<int> portIndexOf(std::string_view portName);

} // namespace lumitra::devicelink
