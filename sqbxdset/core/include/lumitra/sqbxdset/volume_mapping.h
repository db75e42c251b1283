#pragma once
// Where the volumes sit in the record, which differs by model family:
// 16-step models keep listening and speaking in the two nibbles of byte 19,
// the QBX150D one 3-step listening volume in its high nibble, the QP9000DLX
// four 5-step volumes spread over bytes 19 to 22.

#include "lumitra/sqbxdset/config_record.h"
#include "lumitra/sqbxdset/page_variant.h"
#include "lumitra/sqbxdset/working_settings.h"

namespace lumitra::sqbxdset {

inline constexpr int kSteps16 = 16;
inline constexpr int kSteps3 = 3;
inline constexpr int kMinVolume5 = 1;
inline constexpr int kMaxVolume5 = 5;

// The volumes of the record as the variant's dialog shows them. A value the
// record holds outside the dialog's range is kept as it is: a save writes it
// back unchanged unless the advanced dialog was closed with OK, which takes
// every volume from its slider and so clamps it into the slider's range.
Volumes readVolumes(const ConfigRecord& record, PageVariant variant);

// Writes the variant's volumes into the record; every other nibble and byte
// keeps its value.
void writeVolumes(const Volumes& volumes, PageVariant variant, ConfigRecord& record);

}  // namespace lumitra::sqbxdset
