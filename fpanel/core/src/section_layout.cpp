/*
 * Lays out the panel's sections in rows. A section's row is the number of switched-on sections
 * before it in kSections, so hidden sections leave no gap. The tables give each section's controls
 * at positions relative to that section's top. sectionPosition and controlPosition add
 * kSectionHeight for each row, and shownWindowSize grows with the count of sections that are on.
 */
#include "lumitra/fpanel/section_layout.h"

#include "lumitra/fpanel/panel_ids.h"

#include <array>

namespace lumitra::fpanel {

namespace {

// Positions are {x, y} inside one section; the close buttons of the LCD, protocol and both text
// sections share {235, 27}.
constexpr std::array<SectionControl, 1> kLcdControls{{{command::kLcdClose, {235, 27}}}};
constexpr std::array<SectionControl, 6> kProtocolControls{{
    {command::kProtocolSectionOff, {235, 27}},
    {command::kProtocol0, {14, 31}},
    {command::kProtocolV120, {60, 31}},
    {command::kProtocolX25, {105, 31}},
    {command::kProtocol5, {151, 31}},
    {command::kProtocolVoice, {198, 31}},
}};
constexpr std::array<SectionControl, 2> kText1Controls{{
    {control::kText1List, {10, 23}},
    {command::kText1SectionOff, {235, 27}},
}};
constexpr std::array<SectionControl, 2> kText2Controls{{
    {control::kText2List, {10, 23}},
    {command::kText2SectionOff, {235, 27}},
}};
constexpr std::array<SectionControl, 9> kToolsControls{{
    {command::kToolConfiguration, {7, 20}},
    {command::kToolFirmwareUpgrade, {33, 20}},
    {command::kToolUnused, {60, 20}},
    {command::kToolDriverRemover, {86, 20}},
    {command::kToolInstallationCheck, {112, 20}},
    {command::kLcdToggle, {159, 53}},
    {command::kProtocolToggle, {183, 53}},
    {command::kText1Toggle, {206, 53}},
    {command::kText2Toggle, {230, 53}},
}};

} // namespace

int sectionBackgroundId(Section section) {
    switch (section) {
    case Section::Lcd: return control::kLcdBackground;
    case Section::Protocol: return control::kProtocolBackground;
    case Section::Text1: return control::kText1Background;
    case Section::Text2: return control::kText2Background;
    case Section::Tools: return control::kToolsBackground;
    }
    // Reached only for a value no enumerator holds; sectionControls gives an empty span in the
    // same case.
    return 0;
}

std::span<const SectionControl> sectionControls(Section section) {
    switch (section) {
    case Section::Lcd: return kLcdControls;
    case Section::Protocol: return kProtocolControls;
    case Section::Text1: return kText1Controls;
    case Section::Text2: return kText2Controls;
    case Section::Tools: return kToolsControls;
    }
    return {};
}

int sectionsOn(const SectionFlags& flags) {
    int count = 0;
    for (Section section : kSections)
        count += flags.isOn(section) ? 1 : 0;
    return count;
}

// The section's own flag is not checked. For example, if two sections ahead of it in kSections are
// on, the row is 2, whether or not this section is shown.
int sectionRow(Section section, const SectionFlags& flags) {
    int row = 0;
    for (Section above : kSections) {
        if (above == section)
            break;
        row += flags.isOn(above) ? 1 : 0;
    }
    return row;
}

Point sectionPosition(Section section, const SectionFlags& flags) {
    // A section's top is pushed down by kTitleStripHeight; controlPosition adds only the row
    // offset to the control's own y.
    return {0, kSectionHeight * sectionRow(section, flags) + kTitleStripHeight};
}

Point controlPosition(Section section, const SectionControl& control, const SectionFlags& flags) {
    return {control.position.x, kSectionHeight * sectionRow(section, flags) + control.position.y};
}

// For example, three sections on give a height of 3 * kSectionHeight + kWindowExtraHeight at the
// fixed panel width.
Size shownWindowSize(const SectionFlags& flags) {
    return {kPanelWidth, kSectionHeight * sectionsOn(flags) + kWindowExtraHeight};
}

} // namespace lumitra::fpanel
