#pragma once
// Conversions between the configuration record and the working settings.

#include "lumitra/sqbxdset/config_record.h"
#include "lumitra/sqbxdset/page_variant.h"
#include "lumitra/sqbxdset/working_settings.h"

namespace lumitra::sqbxdset {

WorkingSettings readWorkingSettings(const ConfigRecord& record, PageVariant variant);

// The record to write: built over the record last read, so that the bytes
// without a setting, and the settings a mode leaves unused (the numbers while
// the multiple-number service is off, the port use while it is on), keep
// their values.
ConfigRecord buildRecord(const WorkingSettings& settings, const ConfigRecord& lastRead, PageVariant variant);

// Which page's settings differ from the record last read.
struct ChangedGroups {
    bool switchPage = false;   // switch type, dialling, codec, sub-numbers, byte 5, Korvanis, tone, volumes
    bool numberPage = false;   // service, port use, bytes 9 and 10, ring types, numbers, telephone number
    bool any() const { return switchPage || numberPage; }
};
ChangedGroups compareWithRecord(const WorkingSettings& settings, const ConfigRecord& lastRead, PageVariant variant);

}  // namespace lumitra::sqbxdset
