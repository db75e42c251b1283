// The panel's registry texts as any program or a .reg file may have left
// them: "FPANELPANEL Show" and "PROTOCOL" of any bytes give one of the
// selections the panel knows.

#include "lumitra/fpanel/panel_settings.h"
#include "property.h"

#include <cstdint>
#include <string>

using namespace lumitra::fpanel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const SectionFlags current{};
    const SectionFlags sections = sectionsFromShowText(text, current);
    FUZZ_PROPERTY(sections.isOn(Section::Lcd) == (text.find('E') != std::string::npos));
    FUZZ_PROPERTY(sectionsFromShowText(std::nullopt, sections) == sections);
    for (int current_protocol : {kProtocolDefault, kProtocolAlternate}) {
        const int protocol = protocolFromText(text, current_protocol);
        FUZZ_PROPERTY(protocol == kProtocolDefault || protocol == kProtocolAlternate);
    }
    return 0;
}
