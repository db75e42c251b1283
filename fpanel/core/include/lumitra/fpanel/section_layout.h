#pragma once
// Where the panel's bands and their controls lie.
//
// Below the title strip the sections are stacked top to bottom; a section
// that is off takes no room, so a section lies at 19 + 49 x (sections above
// it that are on). Its controls are placed relative to 49 x that row. The
// tools section always comes after the sections that are on, whatever its
// own flag: the flag only counts in the window's height, so with the tools
// section off its row lies below the window's bottom edge.

#include "lumitra/fpanel/panel_settings.h"

#include <array>
#include <span>
#include <vector>

namespace lumitra::fpanel {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

inline constexpr int kPanelWidth = 255;
inline constexpr int kTitleStripHeight = 19;
inline constexpr int kSectionWidth = 250;
inline constexpr int kSectionHeight = 49;
// The window is this much taller than its sections.
inline constexpr int kWindowExtraHeight = 23;
inline constexpr Point kHideButtonPosition{231, 2};

inline constexpr std::array<Section, 5> kSections{Section::Lcd, Section::Protocol, Section::Text1, Section::Text2,
                                                  Section::Tools};

// A control of a section and where the section's own template puts it.
struct SectionControl {
    int id;
    Point position;  // x, and y from 49 x row
};

// The background static of a section and the controls on it (the LCD
// section's lamps are listed in kLamps).
int sectionBackgroundId(Section section);
std::span<const SectionControl> sectionControls(Section section);

// Sections that are on.
int sectionsOn(const SectionFlags& flags);
// The row of a section: the sections above it that are on; for the tools
// section, all other sections that are on.
int sectionRow(Section section, const SectionFlags& flags);
// The section's background, at x 0.
Point sectionPosition(Section section, const SectionFlags& flags);
// A control of a section in the window's client area.
Point controlPosition(Section section, const SectionControl& control, const SectionFlags& flags);
// The window's size when shown: 255 by 49 x (sections on) + 23.
Size shownWindowSize(const SectionFlags& flags);

} // namespace lumitra::fpanel
