/*
 * Moves the volume settings between a configuration record and a Volumes value, using a byte
 * layout chosen by page variant. Standard and Qbx330dx share one byte: listening sits in the high
 * nibble, inverted over 16 steps, and speaking sits in the low nibble. The Qbx150d keeps only an
 * inverted three-step listening nibble. The Qp9000dlx spreads four uninverted volumes over four
 * bytes. writeVolumes mirrors readVolumes and leaves the unrelated nibble of a shared byte
 * untouched.
 */
#include "lumitra/sqbxdset/volume_mapping.h"

namespace lumitra::sqbxdset {

namespace {

int highNibble(uint8_t byte) { return byte >> 4; }
int lowNibble(uint8_t byte) { return byte & 0xF; }

// Keeps the low nibble and masks value to four bits; setting 0 into 0x1C gives 0x0C.
void setHighNibble(uint8_t& byte, int value) {
    byte = static_cast<uint8_t>((value & 0xF) << 4 | (byte & 0x0F));
}
void setLowNibble(uint8_t& byte, int value) {
    byte = static_cast<uint8_t>((byte & 0xF0) | (value & 0xF));
}

// The 16-step and 3-step models store the listening volume inverted: the
// loudest step is nibble 0.
constexpr int kTop16 = kSteps16 - 1;
constexpr int kTop3 = kSteps3 - 1;

}  // namespace

Volumes readVolumes(const ConfigRecord& record, PageVariant variant) {
    Volumes volumes;
    const uint8_t main = record[offset::kVolumes];
    switch (variant) {
        case PageVariant::Qbx150d:
            volumes.listening3 = kTop3 - highNibble(main);
            break;
        case PageVariant::Qp9000dlx:
            volumes.handsetListening = highNibble(main);
            volumes.phonePortListening = highNibble(record[offset::kPhonePortVolume]);
            volumes.ring = lowNibble(record[offset::kRingVolume]);
            volumes.speakerphone = lowNibble(record[offset::kSpeakerphoneVolume]);
            break;
        case PageVariant::Standard:
        case PageVariant::Qbx330dx:
        default:
            // With kTop16 at 15, a stored high nibble of 0 reads as listening step 15.
            volumes.listening16 = kTop16 - highNibble(main);
            volumes.speaking16 = lowNibble(main);
            break;
    }
    return volumes;
}

void writeVolumes(const Volumes& volumes, PageVariant variant, ConfigRecord& record) {
    uint8_t& main = record[offset::kVolumes];
    switch (variant) {
        case PageVariant::Qbx150d:
            setHighNibble(main, kTop3 - volumes.listening3);
            break;
        case PageVariant::Qp9000dlx:
            setHighNibble(main, volumes.handsetListening);
            setHighNibble(record[offset::kPhonePortVolume], volumes.phonePortListening);
            // Ring and speakerphone take the whole byte, so any high nibble already stored there
            // is cleared.
            record[offset::kRingVolume] = static_cast<uint8_t>(volumes.ring);
            record[offset::kSpeakerphoneVolume] = static_cast<uint8_t>(volumes.speakerphone);
            break;
        case PageVariant::Standard:
        case PageVariant::Qbx330dx:
        default:
            setHighNibble(main, kTop16 - volumes.listening16);
            setLowNibble(main, volumes.speaking16);
            break;
    }
}

}  // namespace lumitra::sqbxdset
