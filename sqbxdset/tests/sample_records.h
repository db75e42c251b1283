#pragma once
// Records for the tests, shaped the way a terminal holds them.

#include <span>
#include <string>

#include "lumitra/sqbxdset/config_record.h"
#include "lumitra/sqbxdset/packed_decimal.h"

namespace lumitra::sqbxdset::testing {

// A record as a terminal holds it after a save: every byte reads back to itself.
inline ConfigRecord canonicalRecord() {
    ConfigRecord record{};
    for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(0x30 + i);
    record[offset::kSwitchType] = 2;
    record[offset::kDiallingMethod] = 1;
    record[offset::kCodec] = 0;
    record[offset::kKorvanisMode] = 3;
    record[offset::kHiddenFlag] = 1;
    record[offset::kMultipleNumberService] = 1;
    record[offset::kCallWaitingTone] = 2;
    record[offset::kPortUse] = 0x77;  // not read back while the service is on, so any value
    record[offset::kPcColumn] = 1;
    record[offset::kQbx330dxFlag] = 0;
    for (size_t i = 0; i < 8; ++i) record[offset::kRingTypes + i] = static_cast<uint8_t>(i % 7);
    record[offset::kVolumes] = 0x3C;
    record[offset::kPhonePortVolume] = 0x20;
    record[offset::kRingVolume] = 0x04;
    record[offset::kSpeakerphoneVolume] = 0x05;
    for (size_t n = 0; n < 8; ++n) {
        std::span<uint8_t> field(record.data() + offset::kSubscriberNumbers + 8 * n, 8);
        writePackedDigits(std::string("0212345") + std::to_string(n), field);
    }
    writePackedDigits("1234", std::span<uint8_t>(record.data() + offset::kSubNumberPort1, 2));
    writePackedDigits("567", std::span<uint8_t>(record.data() + offset::kSubNumberPort2, 2));
    writePackedDigits("0311112222", std::span<uint8_t>(record.data() + offset::kTelephoneNumber, 8));
    return record;
}

}  // namespace lumitra::sqbxdset::testing
