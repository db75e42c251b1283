#pragma once
// Dial-up networking: the list of active dial-up connections.
//
// A program asks for the active connections the way RasEnumConnections
// answers: the caller hands over an array of DialupConnection records whose
// first record has its `size` field set to sizeof(DialupConnection), and the
// number of bytes the array holds. When the array holds fewer records than
// there are connections, the call answers kDialupBufferTooSmall and sets the
// byte count to what it needs; the caller enlarges its array and asks again.
// The connections come in the order they were established.
//
// Each active connection is registered in the environment by the program that
// holds it (the dial-up stand-in): one file in run/ras/ per connection, held
// locked by its owner while the connection is up. The file of a program that
// died is not a connection; the next enumeration removes it.
//
// For tests the environment can be told to make every enumeration fail with a
// given error (setDialupFailure).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lumitra::platform {

class Environment;

// Longest texts of a connection record, in bytes, without the terminating zero.
inline constexpr std::size_t kMaxEntryName = 256;
inline constexpr std::size_t kMaxDeviceType = 16;
inline constexpr std::size_t kMaxDeviceName = 128;

// One active connection: the Windows 95 layout, 412 bytes. The texts are
// UTF-8 and always zero-terminated.
struct DialupConnection {
    std::uint32_t size = sizeof(DialupConnection); // set by the caller in the first record
    std::uint32_t handle = 0;                       // identifies the connection while it is up
    char entryName[kMaxEntryName + 1] = {};         // the phone-book entry, e.g. "Lumitra"
    char deviceType[kMaxDeviceType + 1] = {};       // "ISDN" or "modem"
    char deviceName[kMaxDeviceName + 1] = {};       // e.g. "Lumitra QBX330DX ISDN Modem"
};
static_assert(sizeof(DialupConnection) == 412, "dial-up connection records keep the Windows 95 layout");

// Error codes of the dial-up calls. 0 is success.
inline constexpr unsigned kDialupSuccess = 0;
inline constexpr unsigned kDialupBufferTooSmall = 603; // the byte count now holds what is needed
inline constexpr unsigned kDialupInvalidBuffer = 610;  // no array, byte count or count given
inline constexpr unsigned kDialupCannotReadList = 611; // run/ras/ or the failure marker is unreadable
inline constexpr unsigned kDialupInvalidSize = 632;    // the first record's size field is wrong

// Fills `connections` (room for *bufferBytes bytes) with the active
// connections of the environment and sets *count to their number.
// Answers kDialupSuccess, or:
// - kDialupBufferTooSmall: *bufferBytes is set to the bytes all records need
//   and *count to the number of connections; nothing is written to the array;
// - kDialupInvalidSize: the array has room for a record but its first
//   record's size field is not sizeof(DialupConnection);
// - kDialupInvalidBuffer: a pointer argument is null;
// - the code of the failure marker while one is set;
// - kDialupCannotReadList when the environment cannot be read.
// A byte count too small for even one record is fine while there are no
// connections (the answer is then 0 connections).
unsigned enumerateDialupConnections(DialupConnection* connections, std::uint32_t* bufferBytes,
                                    std::uint32_t* count);
unsigned enumerateDialupConnections(const Environment& environment, DialupConnection* connections,
                                    std::uint32_t* bufferBytes, std::uint32_t* count);

// The text of a dial-up error, like RasGetErrorString: known for the codes
// above; nothing for any other code (the caller then shows its own fallback).
std::optional<std::string> dialupErrorText(unsigned error);

// ---- The side of the program that holds a connection ----------------------

struct DialupConnectionInfo {
    std::string entryName;
    std::string deviceType;
    std::string deviceName;
};

enum class DialupRegistrationError {
    None,
    BadEntryName,  // empty, longer than kMaxEntryName or containing a line break
    BadDeviceType, // empty, longer than kMaxDeviceType or containing a line break
    BadDeviceName, // empty, longer than kMaxDeviceName or containing a line break
    CannotWrite,   // run/ras/ cannot be written
};
const char* toString(DialupRegistrationError error);

// An active connection, listed while this object lives (or until the process
// ends, whichever comes first).
class DialupRegistration {
public:
    static std::unique_ptr<DialupRegistration> create(const Environment& environment,
                                                      const DialupConnectionInfo& info,
                                                      DialupRegistrationError* error = nullptr);
    ~DialupRegistration();
    DialupRegistration(const DialupRegistration&) = delete;
    DialupRegistration& operator=(const DialupRegistration&) = delete;

    std::uint32_t handle() const { return handle_; }

private:
    DialupRegistration(int fd, std::string path, std::uint32_t handle);
    int fd_;
    std::string path_;
    std::uint32_t handle_;
};

// Makes every enumeration of the environment answer `error` (any non-zero
// code, known or not) until cleared with nothing. Returns false for 0 or when
// the marker cannot be written or removed.
bool setDialupFailure(const Environment& environment, std::optional<unsigned> error);

} // namespace lumitra::platform
