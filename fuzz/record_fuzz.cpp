// The configuration record as the terminal sends it ("AT#LD" answer text) and
// as the settings rebuild it: a transfer text decodes without fault; a
// record's bytes survive the transfer text both ways; and a record saved from
// the settings read out of it reads back to the same settings, so a saved
// record is never seen as changed again.

#include "lumitra/sqbxdset/config_record.h"
#include "lumitra/sqbxdset/page_variant.h"
#include "lumitra/sqbxdset/record_codec.h"
#include "lumitra/sqbxdset/transfer_text.h"
#include "property.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

using namespace lumitra::sqbxdset;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decodeTransferText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (size < 1 + kRecordSize)
        return 0;

    constexpr PageVariant kVariants[] = {PageVariant::Standard, PageVariant::Qbx330dx, PageVariant::Qp9000dlx,
                                         PageVariant::Qbx150d};
    const PageVariant variant = kVariants[data[0] % 4];
    ConfigRecord record{};
    std::copy_n(data + 1, kRecordSize, record.begin());

    auto decoded = decodeTransferText(encodeTransferText(record));
    FUZZ_PROPERTY(decoded && *decoded == record);

    const ConfigRecord saved = buildRecord(readWorkingSettings(record, variant), record, variant);
    const ConfigRecord savedAgain = buildRecord(readWorkingSettings(saved, variant), saved, variant);
    FUZZ_PROPERTY(savedAgain == saved);
    const ChangedGroups changed = compareWithRecord(readWorkingSettings(saved, variant), saved, variant);
    FUZZ_PROPERTY(!changed.any());
    return 0;
}
