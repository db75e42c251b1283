#include "config_record.h"

#include <algorithm>
#include <numeric>

namespace termsim {

namespace {

constexpr uint8_t kEmptyDigits = 0xFF;  // a packed decimal field with no digits
constexpr uint8_t kEnbloc = 1, kOverlap = 0;
constexpr uint8_t kMuLaw = 1;

// The older switches take the whole number at once; the others digit by digit.
uint8_t diallingMethodFor(SwitchType switchType) {
    return switchType == SwitchType::Tdx1B || switchType == SwitchType::Tdx10A ? kEnbloc : kOverlap;
}

// Middle positions of each model's volume controls.
void setFactoryVolumes(ConfigRecord& record, VolumeLayout layout) {
    uint8_t* volumes = record.data() + record_byte::kVolumes;
    switch (layout) {
    case VolumeLayout::SixteenSteps:
        // High nibble 15 - listening position 7, low nibble speaking position 7.
        volumes[0] = (15 - 7) << 4 | 7;
        break;
    case VolumeLayout::ThreeSteps:
        // High nibble 2 - listening position 1.
        volumes[0] = (2 - 1) << 4;
        break;
    case VolumeLayout::HandsetFiveSteps:
        volumes[0] = 3 << 4;  // handset listening
        volumes[1] = 3 << 4;  // phone port listening
        volumes[2] = 3;       // ring
        volumes[3] = 3;       // speakerphone
        break;
    }
}

void fill(ConfigRecord& record, size_t first, size_t count, uint8_t value) {
    std::fill_n(record.begin() + static_cast<std::ptrdiff_t>(first), count, value);
}

} // namespace

ConfigRecord factoryRecord(Model model, SwitchType switchType) {
    ConfigRecord record{};
    record[record_byte::kSwitchType] = static_cast<uint8_t>(switchType);
    record[record_byte::kDiallingMethod] = diallingMethodFor(switchType);
    record[record_byte::kVoiceCodec] = kMuLaw;
    setFactoryVolumes(record, infoOf(model).volumes);
    fill(record, record_byte::kSubscriberNumbers, 64, kEmptyDigits);
    fill(record, record_byte::kSubNumbers, 4, kEmptyDigits);
    fill(record, record_byte::kTelephoneNumber, 8, kEmptyDigits);
    // The terminal's own bytes hold the first eight characters of its name.
    std::string_view name = infoOf(model).name;
    std::copy_n(name.begin(), std::min<size_t>(name.size(), kRecordSize - record_byte::kTerminalOwn),
                record.begin() + record_byte::kTerminalOwn);
    return record;
}

std::optional<SwitchType> switchTypeOf(const ConfigRecord& record) {
    uint8_t value = record[record_byte::kSwitchType];
    if (value > static_cast<uint8_t>(SwitchType::HanaroTdx100))
        return std::nullopt;
    return static_cast<SwitchType>(value);
}

uint8_t checksumOf(std::span<const uint8_t> bytes) {
    return static_cast<uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

} // namespace termsim
