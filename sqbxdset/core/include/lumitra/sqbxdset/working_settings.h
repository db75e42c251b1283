#pragma once
// The working settings: what the pages show and edit between reading the
// configuration record and saving it.

#include <array>
#include <cstdint>
#include <string>

namespace lumitra::sqbxdset {

// Switch types as the record stores them.
enum class SwitchType : int {
    Tdx10a = 0,        // 한국(TDX-10A)
    Tdx1b = 1,         // 한국(TDX-1B)
    KoreaTelecom = 2,  // 한국통신(TDX-100)
    Att = 3,           // 한국(AT&T)
    Hanaro = 4,        // 하나로통신(TDX-100)
};
inline constexpr int kHanaroSwitchType = 4;

enum class DiallingMethod { Overlap, Enbloc };
enum class Codec { ALaw, ULaw };
enum class KorvanisPort { Pc1, Aux };
enum class PortUse { BothPorts, Port1Only };
enum class PcColumn { First, Second };

// Which phone ports hear the call-waiting tone.
inline constexpr int kTonePort1 = 1;
inline constexpr int kTonePort2 = 2;
inline constexpr int kToneBothPorts = 3;

inline constexpr int kSubscriberNumberCount = 8;
inline constexpr int kNumbersPerPort = 4;
inline constexpr size_t kMaxNumberDigits = 16;
inline constexpr size_t kMaxSubNumberDigits = 4;
inline constexpr int kMaxRingType = 6;

// Volumes in the units the dialogs show. Which ones a terminal has depends
// on its page variant; the others are carried along untouched.
struct Volumes {
    // 16-step models: slider positions 0 ... 15 (steps 1 ... 16).
    int listening16 = 0;
    int speaking16 = 0;
    // QBX150D: slider position 0 ... 2 (steps 1 ... 3).
    int listening3 = 0;
    // QP9000DLX: volumes 1 ... 5.
    int handsetListening = 0;
    int phonePortListening = 0;
    int ring = 0;
    int speakerphone = 0;

    bool operator==(const Volumes&) const = default;
};

struct WorkingSettings {
    // Switch-type page group.
    int switchType = 0;                 // 0 ... 4 (see SwitchType)
    DiallingMethod dialling = DiallingMethod::Overlap;
    Codec codec = Codec::ALaw;
    bool korvanisMode = false;
    KorvanisPort korvanisPort = KorvanisPort::Pc1;
    bool hiddenFlag = false;            // record byte 5, no control
    bool callWaitingTone = false;
    int callWaitingPorts = 0;           // 1, 2, 3 (kTone...), 0 when none chosen
    Volumes volumes;
    bool subNumbers = false;
    std::string subNumberPort1;         // up to 4 digits
    std::string subNumberPort2;

    // Number page group.
    bool multipleNumberService = false;
    PortUse portUse = PortUse::BothPorts;
    PcColumn pcColumn = PcColumn::First;
    bool qbx330dxFlag = false;          // record byte 10, no control
    std::array<int, kSubscriberNumberCount> ringTypes{};           // 0 ... 6
    std::array<std::string, kSubscriberNumberCount> subscriberNumbers;
    std::string telephoneNumber;

    bool operator==(const WorkingSettings&) const = default;
};

}  // namespace lumitra::sqbxdset
