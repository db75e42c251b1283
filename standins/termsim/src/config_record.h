#pragma once
// The terminal's 128-byte configuration record and the factory values it
// starts with. The terminal itself interprets few of its bytes; it keeps the
// record, hands it out, takes it back in two halves and resets it to the
// factory values of a switch type.

#include "terminal_model.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace termsim {

inline constexpr size_t kRecordSize = 128;
// The PC sends bytes 0 ... 119 in two halves of 60; bytes 120 ... 127 are the
// terminal's own and never change over the line.
inline constexpr size_t kHalfSize = 60;
inline constexpr size_t kWritableSize = 2 * kHalfSize;

using ConfigRecord = std::array<uint8_t, kRecordSize>;
using RecordHalf = std::array<uint8_t, kHalfSize>;

// The switch types, with the value they have in byte 0.
enum class SwitchType : uint8_t {
    Tdx10A = 0,
    Tdx1B = 1,
    KoreaTelecomTdx100 = 2,
    Att = 3,
    HanaroTdx100 = 4,
};

// Byte positions the factory values fill in.
namespace record_byte {
inline constexpr size_t kSwitchType = 0;
inline constexpr size_t kDiallingMethod = 1;
inline constexpr size_t kVoiceCodec = 2;
inline constexpr size_t kVolumes = 19;              // 19 ... 22
inline constexpr size_t kSubscriberNumbers = 28;    // 8 numbers of 8 bytes
inline constexpr size_t kSubNumbers = 92;           // 2 of 2 bytes
inline constexpr size_t kTelephoneNumber = 110;     // 8 bytes
inline constexpr size_t kTerminalOwn = kWritableSize;
} // namespace record_byte

inline constexpr SwitchType kFactorySwitchType = SwitchType::KoreaTelecomTdx100;

// The record as the factory leaves it for a model and switch type.
ConfigRecord factoryRecord(Model model, SwitchType switchType);

// The switch type byte 0 names, if it names one.
std::optional<SwitchType> switchTypeOf(const ConfigRecord& record);

// Low 8 bits of the sum of the bytes.
uint8_t checksumOf(std::span<const uint8_t> bytes);

} // namespace termsim
