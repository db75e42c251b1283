#pragma once
// The panel's values in the suite's settings key of HKEY_CURRENT_USER (their
// names are the suite's facts, lumitra/facts/registry.h): "FPANELPANEL Show"
// and "PROTOCOL" choose the sections and the protocol at start; "FPANEL View"
// records whether the panel is in view, for others to read (the panel never
// reads it).

#include <optional>
#include <string>
#include <string_view>

namespace lumitra::fpanel {

// Both start-up values are read into a buffer of this many bytes; a longer
// value does not fit and counts as absent.
inline constexpr size_t kStartupValueBufferSize = 7;

// The panel's bands, top to bottom.
enum class Section { Lcd, Protocol, Text1, Text2, Tools };

struct SectionFlags {
    bool lcd = true;
    bool protocol = false;
    bool text1 = false;
    bool text2 = false;
    bool tools = true;

    bool isOn(Section section) const;
    void set(Section section, bool on);
    bool operator==(const SectionFlags&) const = default;
};

// The protocol selection: 0 or 5.
inline constexpr int kProtocolDefault = 0;
inline constexpr int kProtocolAlternate = 5;

struct StartupSettings {
    SectionFlags sections;
    int protocol = kProtocolDefault;
    bool operator==(const StartupSettings&) const = default;
};

// The sections a "FPANELPANEL Show" text asks for: when present, the LCD
// section is on only if the text includes "E", the tools section only if it
// includes "M", the protocol and text sections are off. When absent the
// current flags stand.
SectionFlags sectionsFromShowText(const std::optional<std::string>& showText, SectionFlags current);

// The protocol a "PROTOCOL" text selects: "0" to "3" select 0, "5" selects 5,
// anything else (or nothing) leaves the selection as it is.
int protocolFromText(const std::optional<std::string>& protocolText, int current);

// Reads both values (creating the key if missing) over the given settings.
StartupSettings readStartupSettings(StartupSettings current = {});

// "FPANEL View" = "1" or "0". False when the registry cannot be written.
bool writePanelView(bool inView);

} // namespace lumitra::fpanel
