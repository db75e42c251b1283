/*
 * Translates between the raw record and the working settings in two groups, one for each page.
 * Reading is lenient, and any byte outside its known values falls back to a default. Building
 * starts from the last-read record and overwrites only the bytes each group writes. Comparing
 * builds a record and checks each page's byte ranges against the last read one, so an edit counts
 * as a change only when it would alter the bytes written.
 */
#include "lumitra/sqbxdset/record_codec.h"

#include <algorithm>
#include <initializer_list>

#include "lumitra/sqbxdset/packed_decimal.h"
#include "lumitra/sqbxdset/volume_mapping.h"

namespace lumitra::sqbxdset {

namespace {

constexpr uint8_t kUnusedByte = 0xFF;

// Record values of the coded settings.
constexpr uint8_t kEnblocValue = 1;
constexpr uint8_t kULawValue = 1;
constexpr uint8_t kKorvanisOff = 0;
constexpr uint8_t kKorvanisPc1 = 3;
constexpr uint8_t kKorvanisAux = 5;
constexpr uint8_t kServiceUsed = 1;
constexpr uint8_t kPort1Only = 1;
constexpr uint8_t kSecondColumn = 1;
constexpr uint8_t kFlagSet = 1;

std::span<const uint8_t> field(const ConfigRecord& record, size_t start, size_t size) {
    return std::span<const uint8_t>(record).subspan(start, size);
}
std::span<uint8_t> field(ConfigRecord& record, size_t start, size_t size) {
    return std::span<uint8_t>(record).subspan(start, size);
}

size_t subscriberNumberOffset(int index) {
    return offset::kSubscriberNumbers + static_cast<size_t>(index) * offset::kSubscriberNumberSize;
}

bool isRingType(int value) { return value >= 0 && value <= kMaxRingType; }

// Example: a byte of 9 reads as switch type 0.
int switchTypeOfByte(uint8_t value) {
    return value >= 1 && value <= 4 ? value : 0;
}

void readSwitchPageGroup(const ConfigRecord& record, PageVariant variant, WorkingSettings& settings) {
    settings.switchType = switchTypeOfByte(record[offset::kSwitchType]);
    settings.dialling = record[offset::kDiallingMethod] == kEnblocValue ? DiallingMethod::Enbloc : DiallingMethod::Overlap;
    settings.codec = record[offset::kCodec] == kULawValue ? Codec::ULaw : Codec::ALaw;
    // 0 is off and 5 is on with Aux; any other non-zero byte, 3 or otherwise, reads as on with
    // PC1.
    const uint8_t korvanis = record[offset::kKorvanisMode];
    settings.korvanisMode = korvanis != kKorvanisOff;
    settings.korvanisPort = korvanis == kKorvanisAux ? KorvanisPort::Aux : KorvanisPort::Pc1;
    settings.hiddenFlag = record[offset::kHiddenFlag] != 0;
    const uint8_t tone = record[offset::kCallWaitingTone];
    // Only 1 to 3 turn the tone on; 0 or anything above 3 reads as off with no ports.
    settings.callWaitingTone = tone >= kTonePort1 && tone <= kToneBothPorts;
    settings.callWaitingPorts = settings.callWaitingTone ? tone : 0;
    settings.volumes = readVolumes(record, variant);
    // On when the first byte of either sub-number field is used, for example a field starting
    // 0x12.
    settings.subNumbers = record[offset::kSubNumberPort1] != kUnusedByte || record[offset::kSubNumberPort2] != kUnusedByte;
    settings.subNumberPort1 = readPackedDigits(field(record, offset::kSubNumberPort1, offset::kSubNumberSize));
    settings.subNumberPort2 = readPackedDigits(field(record, offset::kSubNumberPort2, offset::kSubNumberSize));
}

void readNumberPageGroup(const ConfigRecord& record, PageVariant variant, WorkingSettings& settings) {
    settings.multipleNumberService = record[offset::kMultipleNumberService] == kServiceUsed;
    settings.portUse = record[offset::kPortUse] == kPort1Only ? PortUse::Port1Only : PortUse::BothPorts;
    settings.pcColumn = record[offset::kPcColumn] == kSecondColumn ? PcColumn::Second : PcColumn::First;
    // Kept only on the QBX330DX; other variants read it as false.
    settings.qbx330dxFlag = variant == PageVariant::Qbx330dx && record[offset::kQbx330dxFlag] == kFlagSet;
    for (int i = 0; i < kSubscriberNumberCount; ++i) {
        const int ringType = record[offset::kRingTypes + static_cast<size_t>(i)];
        // A byte above 6 reads as 0.
        settings.ringTypes[static_cast<size_t>(i)] = isRingType(ringType) ? ringType : 0;
        settings.subscriberNumbers[static_cast<size_t>(i)] =
            readPackedDigits(field(record, subscriberNumberOffset(i), offset::kSubscriberNumberSize));
    }
    settings.telephoneNumber = readPackedDigits(field(record, offset::kTelephoneNumber, offset::kTelephoneNumberSize));
}

void writeSwitchPageGroup(const WorkingSettings& settings, PageVariant variant, ConfigRecord& record) {
    const bool knownSwitchType = settings.switchType >= 0 && settings.switchType <= 4;
    // Out-of-range switch types are written as 0.
    record[offset::kSwitchType] = static_cast<uint8_t>(knownSwitchType ? settings.switchType : 0);
    record[offset::kDiallingMethod] = settings.dialling == DiallingMethod::Enbloc ? kEnblocValue : 0;
    record[offset::kCodec] = settings.codec == Codec::ULaw ? kULawValue : 0;
    // A Korvanis byte read as some other non-zero value goes back as 3.
    record[offset::kKorvanisMode] = !settings.korvanisMode                      ? kKorvanisOff
                                    : settings.korvanisPort == KorvanisPort::Aux ? kKorvanisAux
                                                                                 : kKorvanisPc1;
    record[offset::kHiddenFlag] = settings.hiddenFlag ? kFlagSet : 0;
    const bool knownPorts = settings.callWaitingPorts >= kTonePort1 && settings.callWaitingPorts <= kToneBothPorts;
    // The tone turned off, or ports outside 1 to 3, write 0.
    record[offset::kCallWaitingTone] =
        static_cast<uint8_t>(settings.callWaitingTone && knownPorts ? settings.callWaitingPorts : 0);
    writeVolumes(settings.volumes, variant, record);
    auto subNumber1 = field(record, offset::kSubNumberPort1, offset::kSubNumberSize);
    auto subNumber2 = field(record, offset::kSubNumberPort2, offset::kSubNumberSize);
    // Sub-numbers switched on with both strings empty still leave both fields all 0xFF, so the
    // next read sees sub-numbers off.
    if (settings.subNumbers) {
        writePackedDigits(settings.subNumberPort1, subNumber1);
        writePackedDigits(settings.subNumberPort2, subNumber2);
    } else {
        // Off clears the stored digits from the record.
        std::ranges::fill(subNumber1, kUnusedByte);
        std::ranges::fill(subNumber2, kUnusedByte);
    }
}

void writeNumberPageGroup(const WorkingSettings& settings, PageVariant variant, ConfigRecord& record) {
    record[offset::kMultipleNumberService] = settings.multipleNumberService ? kServiceUsed : 0;
    if (!settings.multipleNumberService) {
        // Without the service only the port use means anything; the numbers
        // stay in the terminal for when the service is switched on again.
        record[offset::kPortUse] = settings.portUse == PortUse::Port1Only ? kPort1Only : 0;
        return;
    }
    // With the service on, the port-use byte keeps its last-read value.
    record[offset::kPcColumn] = settings.pcColumn == PcColumn::Second ? kSecondColumn : 0;
    // On other variants this writes 0 even if the record held 1 there.
    record[offset::kQbx330dxFlag] = variant == PageVariant::Qbx330dx && settings.qbx330dxFlag ? kFlagSet : 0;
    for (int i = 0; i < kSubscriberNumberCount; ++i) {
        const int ringType = settings.ringTypes[static_cast<size_t>(i)];
        record[offset::kRingTypes + static_cast<size_t>(i)] = static_cast<uint8_t>(isRingType(ringType) ? ringType : 0);
        writePackedDigits(settings.subscriberNumbers[static_cast<size_t>(i)],
                          field(record, subscriberNumberOffset(i), offset::kSubscriberNumberSize));
    }
    writePackedDigits(settings.telephoneNumber, field(record, offset::kTelephoneNumber, offset::kTelephoneNumberSize));
}

// The record bytes each page's settings are written to.
bool anyDiffers(const ConfigRecord& a, const ConfigRecord& b, std::initializer_list<std::pair<size_t, size_t>> ranges) {
    // True when any (start, size) range holds different bytes in the two records.
    return std::ranges::any_of(ranges, [&](const auto& range) {
        const auto [start, size] = range;
        return !std::equal(a.begin() + static_cast<long>(start), a.begin() + static_cast<long>(start + size),
                           b.begin() + static_cast<long>(start));
    });
}

}  // namespace

WorkingSettings readWorkingSettings(const ConfigRecord& record, PageVariant variant) {
    WorkingSettings settings;
    readSwitchPageGroup(record, variant, settings);
    readNumberPageGroup(record, variant, settings);
    return settings;
}

ConfigRecord buildRecord(const WorkingSettings& settings, const ConfigRecord& lastRead, PageVariant variant) {
    // A copy, so bytes no group writes keep their last-read values.
    ConfigRecord record = lastRead;
    writeSwitchPageGroup(settings, variant, record);
    writeNumberPageGroup(settings, variant, record);
    return record;
}

ChangedGroups compareWithRecord(const WorkingSettings& settings, const ConfigRecord& lastRead, PageVariant variant) {
    // Comparing built bytes rather than settings means, for example, that a subscriber number
    // edited while the service is off counts as no change, because buildRecord does not write it.
    const ConfigRecord built = buildRecord(settings, lastRead, variant);
    ChangedGroups changed;
    // Four bytes from the switch type, and both sub-number fields as one run.
    changed.switchPage = anyDiffers(built, lastRead,
                                    {{offset::kSwitchType, 4},
                                     {offset::kHiddenFlag, 1},
                                     {offset::kCallWaitingTone, 1},
                                     {offset::kVolumes, 4},
                                     {offset::kSubNumberPort1, 2 * offset::kSubNumberSize}});
    // From the port use come eleven bytes, three plus one ring type for each subscriber number.
    changed.numberPage = anyDiffers(built, lastRead,
                                    {{offset::kMultipleNumberService, 1},
                                     {offset::kPortUse, 3 + kSubscriberNumberCount},
                                     {offset::kSubscriberNumbers, kSubscriberNumberCount * offset::kSubscriberNumberSize},
                                     {offset::kTelephoneNumber, offset::kTelephoneNumberSize}});
    return changed;
}

}  // namespace lumitra::sqbxdset
