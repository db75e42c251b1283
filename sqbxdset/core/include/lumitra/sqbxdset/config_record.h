#pragma once
// The terminal's configuration record: the 128-byte block of subscriber
// settings that "AT#LD" reads and "AT#DNA"/"AT#DNB" write back.
//
// Only bytes 0 ... 119 travel in a write and count in the checksum; the rest
// are carried along as last read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace lumitra::sqbxdset {

inline constexpr size_t kRecordSize = 128;
using ConfigRecord = std::array<uint8_t, kRecordSize>;

// The bytes a write sends (two halves of 60) and the checksum covers.
inline constexpr size_t kSentBytes = 120;
inline constexpr size_t kHalfSize = kSentBytes / 2;

// Where each setting lives in the record.
namespace offset {
inline constexpr size_t kSwitchType = 0;
inline constexpr size_t kDiallingMethod = 1;
inline constexpr size_t kCodec = 2;
inline constexpr size_t kKorvanisMode = 3;
inline constexpr size_t kHiddenFlag = 5;
inline constexpr size_t kMultipleNumberService = 6;
inline constexpr size_t kCallWaitingTone = 7;
inline constexpr size_t kPortUse = 8;
inline constexpr size_t kPcColumn = 9;
inline constexpr size_t kQbx330dxFlag = 10;
inline constexpr size_t kRingTypes = 11;         // 8 bytes
inline constexpr size_t kVolumes = 19;
inline constexpr size_t kPhonePortVolume = 20;
inline constexpr size_t kRingVolume = 21;
inline constexpr size_t kSpeakerphoneVolume = 22;
inline constexpr size_t kSubscriberNumbers = 28;  // 8 fields of 8 bytes
inline constexpr size_t kSubscriberNumberSize = 8;
inline constexpr size_t kSubNumberPort1 = 92;     // 2 bytes
inline constexpr size_t kSubNumberPort2 = 94;     // 2 bytes
inline constexpr size_t kSubNumberSize = 2;
inline constexpr size_t kTelephoneNumber = 110;   // 8 bytes
inline constexpr size_t kTelephoneNumberSize = 8;
}  // namespace offset

// The low 8 bits of the sum of the bytes a write sends.
uint8_t recordChecksum(const ConfigRecord& record);

}  // namespace lumitra::sqbxdset
