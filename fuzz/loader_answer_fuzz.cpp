// What the terminal answers the upgrade program in command mode and at the
// door of its loader: the check answer, collected byte by byte, and the
// version, memory and identification answers. The first byte says which.

#include "lumitra/wload30d/connection_check.h"
#include "lumitra/wload30d/model_table.h"
#include "lumitra/wload30d/queries.h"
#include "lumitra/wload30d/upgrade_state.h"
#include "property.h"

#include <cstdint>
#include <string>
#include <string_view>

using namespace lumitra::wload30d;

namespace {

void collectCheckAnswer(std::string_view bytes) {
    ConnectionCheck check;
    std::size_t taken = 0;
    for (char byte : bytes) {
        if (!check.wantsMore())
            break;
        check.take(static_cast<uint8_t>(byte));
        ++taken;
    }
    // The collection never goes past its 24-byte answer buffer.
    FUZZ_PROPERTY(check.stored() <= 24);
    FUZZ_PROPERTY(check.stored() == taken);
    FUZZ_PROPERTY(check.strays() <= ConnectionCheck::kStrayLimit);
    const auto verdict = check.verdict();
    if (verdict == ConnectionCheck::Verdict::Passed)
        FUZZ_PROPERTY(bytes.substr(0, taken).find("\r\nOK\r\n") != std::string_view::npos);
    FUZZ_PROPERTY(check.failureMessage().rfind("COM Port Connect fail, Retry ", 0) == 0);
}

void readVersionAnswer(std::string_view answer) {
    const auto version = versionFromAnswer(answer);
    if (answer.size() < kVersionAnswerSize)
        FUZZ_PROPERTY(!version);
    if (!version)
        return;
    // A version is digits around one point ("2.62", "10.20"): what the log
    // shows and what decides whether the firmware is old.
    FUZZ_PROPERTY(version->size() <= kVersionTextLimit);
    FUZZ_PROPERTY(version->find('.') != std::string::npos);
    for (char c : *version)
        FUZZ_PROPERTY(c == '.' || (c >= '0' && c <= '9'));
}

void readModelAnswer(std::string_view answer) {
    const int model = modelFromAnswer(answer);
    FUZZ_PROPERTY(model >= kNoModel && model <= 6);
    if (answer.size() < kModelAnswerSize)
        FUZZ_PROPERTY(model == kNoModel);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: collectCheckAnswer(bytes); break;
    case 1: readVersionAnswer(bytes); break;
    default: readModelAnswer(bytes); break;
    }
    return 0;
}
