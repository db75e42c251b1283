/*
 * Turns the registry's startup values into section flags and a protocol number, and writes the
 * panel's view flag. Each reader takes the current value and returns it unchanged when the key or
 * its value is absent, so a partial registry keeps the earlier settings.
 */
#include "lumitra/fpanel/panel_settings.h"

#include "lumitra/facts/registry.h"
#include "lumitra/platform/registry.h"

namespace lumitra::fpanel {

using platform::Hive;
using platform::RegistryKey;
using platform::RegistryValue;

bool SectionFlags::isOn(Section section) const {
    switch (section) {
    case Section::Lcd: return lcd;
    case Section::Protocol: return protocol;
    case Section::Text1: return text1;
    case Section::Text2: return text2;
    case Section::Tools: return tools;
    }
    return false;
}

void SectionFlags::set(Section section, bool on) {
    switch (section) {
    case Section::Lcd: lcd = on; break;
    case Section::Protocol: protocol = on; break;
    case Section::Text1: text1 = on; break;
    case Section::Text2: text2 = on; break;
    case Section::Tools: tools = on; break;
    }
}

// A present text resets all five flags: protocol and both text sections go off, LCD is on only if
// the text holds 'E', and tools only if it holds 'M'. For example, "EM" gives LCD and tools, and
// "" turns every section off.
SectionFlags sectionsFromShowText(const std::optional<std::string>& showText, SectionFlags current) {
    if (!showText)
        return current;
    SectionFlags flags;
    flags.protocol = flags.text1 = flags.text2 = false;
    flags.lcd = showText->find('E') != std::string::npos;
    flags.tools = showText->find('M') != std::string::npos;
    return flags;
}

int protocolFromText(const std::optional<std::string>& protocolText, int current) {
    if (!protocolText)
        return current;
    // "0" to "3" all map to the default protocol and "5" to the alternate one; any other text,
    // such as "4" or "", keeps the current value.
    if (*protocolText == "0" || *protocolText == "1" || *protocolText == "2" || *protocolText == "3")
        return kProtocolDefault;
    if (*protocolText == "5")
        return kProtocolAlternate;
    return current;
}

StartupSettings readStartupSettings(StartupSettings current) {
    auto key = RegistryKey::create(Hive::CurrentUser, facts::kSettingsKey);
    if (!key)
        return current;
    // Each value is read on its own: a missing "PROTOCOL" is missing, whatever
    // "FPANELPANEL Show" held.
    StartupSettings settings = current;
    settings.sections = sectionsFromShowText(key->queryString(facts::kPanelSectionsValue, kStartupValueBufferSize),
                                             current.sections);
    settings.protocol = protocolFromText(key->queryString(facts::kProtocolValue, kStartupValueBufferSize),
                                         current.protocol);
    return settings;
}

bool writePanelView(bool inView) {
    auto key = RegistryKey::create(Hive::CurrentUser, facts::kSettingsKey);
    // False when the key cannot be opened or the write fails; the flag is stored as the string "1"
    // or "0".
    return key && key->set(facts::kPanelViewValue, RegistryValue::string(inView ? "1" : "0"));
}

} // namespace lumitra::fpanel
