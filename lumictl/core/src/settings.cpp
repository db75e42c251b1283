/*
 * Maps the configuration dialogs' settings to named settings that scripts can read and write. Each
 * page variant has a list of Definitions in dialog order, and each Definition's Kind decides how
 * its value is shown, parsed and stored in WorkingSettings. showSettings turns a record's settings
 * into ShownSetting entries with a name, the dialog's label, the displayed value and a key.
 * parseAssignment turns NAME=VALUE into a SettingChange, and applyChanges stores a batch of
 * changes, then refuses it when any change would not be kept given the resulting settings. Volumes
 * and ring types are translated between the dialogs' positions and the steps shown.
 */
#include "lumitra/lumictl/settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>

#include "lumitra/platform/environment.h"
#include "lumitra/sqbxdset/ring_type_lists.h"
#include "lumitra/sqbxdset/string_table.h"

namespace lumitra::lumictl {

namespace {

using sqbxdset::Codec;
using sqbxdset::DiallingMethod;
using sqbxdset::KorvanisPort;
using sqbxdset::PcColumn;
using sqbxdset::PortUse;

constexpr std::size_t kNumberCount = sqbxdset::kSubscriberNumberCount;

// One value of a choice: its code, the key scripts type, the dialog's words.
struct Choice {
    int code;
    std::string_view key;
    std::string_view words;
};

constexpr std::array<Choice, 5> kSwitchTypes{{
    {0, "tdx-10a", "한국(TDX-10A)"},
    {1, "tdx-1b", "한국(TDX-1B)"},
    {2, "kt-tdx-100", "한국통신(TDX-100)"},
    {3, "att", "한국(AT&T)"},
    {4, "hanaro-tdx-100", "하나로통신(TDX-100)"},
}};
// In each of these choice lists the codes run from 0 in order; apply turns these codes back into
// the settings' enums.
constexpr std::array<Choice, 2> kDiallings{{{0, "overlap", "Overlap"}, {1, "enbloc", "Enbloc"}}};
constexpr std::array<Choice, 2> kCodecs{{{0, "a-law", "A-law"}, {1, "u-law", "u-law"}}};
constexpr std::array<Choice, 3> kKorvanisModes{{{0, "off", "off"}, {1, "pc1", "PC1"}, {2, "aux", "AUX"}}};
constexpr std::array<Choice, 2> kOnOff{{{0, "off", "off"}, {1, "on", "on"}}};
constexpr std::array<Choice, 2> kNumberServices{{
    {0, "off", "복수번호 서비스 사용하지 않음"},
    {1, "on", "복수번호서비스 사용함"},
}};
constexpr std::array<Choice, 2> kPcColumns{{{0, "first", "first"}, {1, "second", "second"}}};

// The tone and port-use radios; the QP9000DLX relabels them.
std::array<Choice, 4> toneChoices(PageVariant variant) {
    if (variant == PageVariant::Qp9000dlx)
        return {{{0, "off", "off"},
                 {1, "port1", sqbxdset::loadString(sqbxdset::text::kQp9000ToneHandsetOnly)},
                 {2, "port2", sqbxdset::loadString(sqbxdset::text::kQp9000TonePhonePortOnly)},
                 {3, "both", sqbxdset::loadString(sqbxdset::text::kQp9000ToneBoth)}}};
    return {{{0, "off", "off"},
             {1, "port1", "전화포트1 만 사용함"},
             {2, "port2", "전화포트2 만 사용함"},
             {3, "both", "전화포트1, 전화포트2  모두 사용함"}}};
}

// Code 0 is both ports and code 1 is port 1 only, matching PortUse in show and apply.
std::array<Choice, 2> portUseChoices(PageVariant variant) {
    if (variant == PageVariant::Qp9000dlx)
        return {{{0, "both", sqbxdset::loadString(sqbxdset::text::kQp9000PhonePortUsed)},
                 {1, "port1", sqbxdset::loadString(sqbxdset::text::kQp9000PhonePortUnused)}}};
    return {{{0, "both", "전화포트1, 전화포트2 모두 사용함"}, {1, "port1", "전화포트1 만 사용함"}}};
}

template <std::size_t N>
const Choice* choiceOfCode(const std::array<Choice, N>& choices, int code) {
    auto found = std::ranges::find(choices, code, &Choice::code);
    return found == choices.end() ? nullptr : &*found;
}

template <std::size_t N>
const Choice* choiceOfText(const std::array<Choice, N>& choices, std::string_view text) {
    for (const Choice& choice : choices)
        if (platform::equalsIgnoreCase(choice.key, text) || choice.words == text)
            return &choice;
    return nullptr;
}

template <std::size_t N>
std::string choiceList(const std::array<Choice, N>& choices) {
    std::string list;
    for (const Choice& choice : choices) {
        if (!list.empty())
            list += ", ";
        list += choice.key;
    }
    return list;
}

// The whole text must be an integer: "3x", "" and " 3" fail, while from_chars accepts a leading
// '-'.
std::optional<int> parseInteger(std::string_view text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// True for empty text, so "number1=" passes the digit check and clears that number.
bool allDigits(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// What kind of value a setting takes.
enum class Kind { SwitchType, Dialling, Codec, Korvanis, Tone, Service, PortUse, Number, Ring, PcColumn,
                  TelephoneNumber, SubNumbers, SubNumber, Volume };

enum class VolumeSlot { Listening16, Speaking16, Listening3, PhonePort, Handset, Speakerphone, Ring };

struct Definition {
    std::string name;
    Kind kind;
    // For Volume, index holds a VolumeSlot cast to int; show, parseValue and apply cast it back.
    int index = 0;  // the number or sub-number (0 based), or the volume slot
};

// The dialog's words for each setting.
std::string labelOf(const Definition& definition, PageVariant variant) {
    const bool qp = variant == PageVariant::Qp9000dlx;
    switch (definition.kind) {
    case Kind::SwitchType: return "교환기 타입";
    case Kind::Dialling: return "발신방식";
    case Kind::Codec: return "음성부호화";
    case Kind::Korvanis: return "Korvanis Mode 사용";
    case Kind::Tone: return "통화중대기음 사용함";
    case Kind::Service: return "복수번호서비스";
    case Kind::PortUse: return qp ? "전화포트" : "전화포트1, 전화포트2";
    case Kind::Number:
    case Kind::Ring: {
        const bool first = definition.index < sqbxdset::kNumbersPerPort;
        std::string port = qp ? (first ? "QP9000DLX" : "전화포트") : (first ? "전화포트1" : "전화포트2");
        std::string row = "[" + std::to_string(definition.index % sqbxdset::kNumbersPerPort + 1) + "]";
        return port + " " + row + (definition.kind == Kind::Number ? " 복수번호" : " 링타입");
    }
    case Kind::PcColumn: return "PC";
    case Kind::TelephoneNumber: return "전 화 번 호";
    case Kind::SubNumbers: return "부번호 사용함 선택";
    case Kind::SubNumber:
        if (qp)
            return definition.index == 0 ? "QP9000DLX 부번호" : "전화포트 부번호";
        return definition.index == 0 ? "전화포트 1 부번호" : "전화포트 2 부번호";
    case Kind::Volume:
        switch (static_cast<VolumeSlot>(definition.index)) {
        case VolumeSlot::Listening16: return "듣는 볼륨 조절 (1단계  - 16단계)";
        case VolumeSlot::Speaking16: return "말하는 볼륨 조절 (1단계  - 16단계)";
        case VolumeSlot::Listening3: return "듣는 볼륨 조절 (1 단계  - 3 단계)";
        case VolumeSlot::PhonePort: return "전 화 포 트 듣는 볼륨 조절 (1-5)";
        case VolumeSlot::Handset: return "Q P 9 0 0 0 D L X 듣는 볼륨 조절 (1-5)";
        case VolumeSlot::Speakerphone: return "스피커폰 볼륨 조절 (1-5)";
        case VolumeSlot::Ring: return "링 볼륨 조절 (1-5)";
        }
    }
    return {};
}

// The volumes of a variant: their names, slots and ranges in steps.
struct VolumeDefinition {
    std::string_view name;
    VolumeSlot slot;
    int lowest;
    int highest;
};

// Qbx150d has one 3-step volume, Qp9000dlx has four 1–5 volumes, and every other variant has two
// 16-step volumes.
std::vector<VolumeDefinition> volumesOf(PageVariant variant) {
    switch (variant) {
    case PageVariant::Qbx150d: return {{"listening-volume", VolumeSlot::Listening3, 1, 3}};
    case PageVariant::Qp9000dlx:
        return {{"phone-port-volume", VolumeSlot::PhonePort, 1, 5},
                {"handset-volume", VolumeSlot::Handset, 1, 5},
                {"speakerphone-volume", VolumeSlot::Speakerphone, 1, 5},
                {"ring-volume", VolumeSlot::Ring, 1, 5}};
    case PageVariant::Standard:
    case PageVariant::Qbx330dx:
    default:
        return {{"listening-volume", VolumeSlot::Listening16, 1, 16},
                {"speaking-volume", VolumeSlot::Speaking16, 1, 16}};
    }
}

// The settings of a variant in the dialogs' order.
std::vector<Definition> definitionsOf(PageVariant variant) {
    std::vector<Definition> definitions{{"switch-type", Kind::SwitchType},
                                        {"dialling", Kind::Dialling},
                                        {"call-waiting-tone", Kind::Tone}};
    if (variant == PageVariant::Qbx330dx)
        definitions.push_back({"korvanis", Kind::Korvanis});
    definitions.push_back({"codec", Kind::Codec});
    for (const VolumeDefinition& volume : volumesOf(variant))
        definitions.push_back({std::string(volume.name), Kind::Volume, static_cast<int>(volume.slot)});
    definitions.push_back({"sub-numbers", Kind::SubNumbers});
    definitions.push_back({"sub-number1", Kind::SubNumber, 0});
    definitions.push_back({"sub-number2", Kind::SubNumber, 1});
    definitions.push_back({"number-service", Kind::Service});
    definitions.push_back({"port-use", Kind::PortUse});
    for (int i = 0; i < static_cast<int>(kNumberCount); ++i) {
        definitions.push_back({"number" + std::to_string(i + 1), Kind::Number, i});
        if (variant != PageVariant::Qbx150d)
            definitions.push_back({"ring" + std::to_string(i + 1), Kind::Ring, i});
    }
    definitions.push_back({"pc-column", Kind::PcColumn});
    definitions.push_back({"telephone-number", Kind::TelephoneNumber});
    return definitions;
}

// Returns a pointer into the given volumes; nullptr only for a slot outside the enum.
int* volumeOf(sqbxdset::Volumes& volumes, VolumeSlot slot) {
    switch (slot) {
    case VolumeSlot::Listening16: return &volumes.listening16;
    case VolumeSlot::Speaking16: return &volumes.speaking16;
    case VolumeSlot::Listening3: return &volumes.listening3;
    case VolumeSlot::PhonePort: return &volumes.phonePortListening;
    case VolumeSlot::Handset: return &volumes.handsetListening;
    case VolumeSlot::Speakerphone: return &volumes.speakerphone;
    case VolumeSlot::Ring: return &volumes.ring;
    }
    return nullptr;
}

// Slider positions of the 16- and 3-step dialogs count from 0; the steps
// shown count from 1.
bool stepsFromPosition(VolumeSlot slot) {
    return slot == VolumeSlot::Listening16 || slot == VolumeSlot::Speaking16 || slot == VolumeSlot::Listening3;
}

// A ring list with a zero item shows positions as they are; otherwise they count from 1, so
// position 2 shows as "2" or "3". No selection shows as "-".
std::string ringItemText(PageVariant variant, int number, int position) {
    if (position == sqbxdset::kNoSelection)
        return "-";
    if (sqbxdset::hasZeroItem(variant, number))
        return std::to_string(position);
    return std::to_string(position + 1);
}

template <std::size_t N>
ShownSetting shownChoice(const Definition& definition, PageVariant variant, const std::array<Choice, N>& choices,
                         int code) {
    const Choice* choice = choiceOfCode(choices, code);
    return {definition.name, labelOf(definition, variant), choice ? std::string(choice->words) : std::to_string(code),
            choice ? std::string(choice->key) : std::to_string(code)};
}

// Free text settings use the same string as both value and key.
ShownSetting shownText(const Definition& definition, PageVariant variant, const std::string& text) {
    return {definition.name, labelOf(definition, variant), text, text};
}

// With the tone off the code is 0, whatever callWaitingPorts holds; otherwise it is the stored
// port code.
int toneCode(const WorkingSettings& settings) { return settings.callWaitingTone ? settings.callWaitingPorts : 0; }

// Off gives 0, the Aux port gives 2, and any other port gives 1.
int korvanisCode(const WorkingSettings& settings) {
    if (!settings.korvanisMode)
        return 0;
    return settings.korvanisPort == KorvanisPort::Aux ? 2 : 1;
}

ShownSetting show(const Definition& definition, const WorkingSettings& settings, PageVariant variant) {
    switch (definition.kind) {
    case Kind::SwitchType: return shownChoice(definition, variant, kSwitchTypes, settings.switchType);
    case Kind::Dialling:
        return shownChoice(definition, variant, kDiallings, settings.dialling == DiallingMethod::Enbloc ? 1 : 0);
    case Kind::Codec: return shownChoice(definition, variant, kCodecs, settings.codec == Codec::ULaw ? 1 : 0);
    case Kind::Korvanis: return shownChoice(definition, variant, kKorvanisModes, korvanisCode(settings));
    case Kind::Tone: return shownChoice(definition, variant, toneChoices(variant), toneCode(settings));
    case Kind::Service:
        return shownChoice(definition, variant, kNumberServices, settings.multipleNumberService ? 1 : 0);
    case Kind::PortUse:
        return shownChoice(definition, variant, portUseChoices(variant),
                           settings.portUse == PortUse::Port1Only ? 1 : 0);
    case Kind::Number:
        return shownText(definition, variant, settings.subscriberNumbers[static_cast<std::size_t>(definition.index)]);
    case Kind::Ring: {
        const int ringType = settings.ringTypes[static_cast<std::size_t>(definition.index)];
        std::string item = ringItemText(variant, definition.index,
                                        sqbxdset::ringTypeListPosition(variant, definition.index, ringType));
        return {definition.name, labelOf(definition, variant), item, item};
    }
    case Kind::PcColumn:
        return shownChoice(definition, variant, kPcColumns, settings.pcColumn == PcColumn::Second ? 1 : 0);
    case Kind::TelephoneNumber: return shownText(definition, variant, settings.telephoneNumber);
    case Kind::SubNumbers: return shownChoice(definition, variant, kOnOff, settings.subNumbers ? 1 : 0);
    case Kind::SubNumber:
        return shownText(definition, variant, definition.index == 0 ? settings.subNumberPort1 : settings.subNumberPort2);
    case Kind::Volume: {
        auto slot = static_cast<VolumeSlot>(definition.index);
        // Copied because volumeOf takes a non-const reference.
        sqbxdset::Volumes volumes = settings.volumes;
        int value = *volumeOf(volumes, slot) + (stepsFromPosition(slot) ? 1 : 0);
        return shownText(definition, variant, std::to_string(value));
    }
    }
    return {};
}

// Whether the number page shows a setting on this line.
bool shownOnLine(const Definition& definition, const WorkingSettings& settings) {
    const bool hanaro = settings.switchType == sqbxdset::kHanaroSwitchType;
    if (definition.kind == Kind::PcColumn)
        return hanaro;
    if (definition.kind == Kind::TelephoneNumber)
        return !hanaro;
    return true;
}

template <std::size_t N>
std::optional<int> parseChoice(const std::array<Choice, N>& choices, std::string_view value, const std::string& name,
                               std::string* error) {
    if (const Choice* choice = choiceOfText(choices, value))
        return choice->code;
    *error = "'" + std::string(value) + "' is not a value of " + name + " (one of: " + choiceList(choices) + ")";
    return std::nullopt;
}

// Choice kinds store their code in number, digit kinds store the text in digits, and ring and
// volume kinds convert the step typed into a stored number.
std::optional<SettingChange> parseValue(const Definition& definition, std::string_view value, PageVariant variant,
                                        std::string* error) {
    SettingChange change;
    change.name = definition.name;
    std::optional<int> code;
    switch (definition.kind) {
    case Kind::SwitchType: code = parseChoice(kSwitchTypes, value, definition.name, error); break;
    case Kind::Dialling: code = parseChoice(kDiallings, value, definition.name, error); break;
    case Kind::Codec: code = parseChoice(kCodecs, value, definition.name, error); break;
    case Kind::Korvanis: code = parseChoice(kKorvanisModes, value, definition.name, error); break;
    case Kind::Tone: code = parseChoice(toneChoices(variant), value, definition.name, error); break;
    case Kind::Service: code = parseChoice(kNumberServices, value, definition.name, error); break;
    case Kind::PortUse: code = parseChoice(portUseChoices(variant), value, definition.name, error); break;
    case Kind::PcColumn: code = parseChoice(kPcColumns, value, definition.name, error); break;
    case Kind::SubNumbers: code = parseChoice(kOnOff, value, definition.name, error); break;
    case Kind::Number:
    case Kind::TelephoneNumber:
    case Kind::SubNumber: {
        // Sub-numbers and other numbers have separate length limits; every character must be a
        // digit 0–9.
        const std::size_t limit =
            definition.kind == Kind::SubNumber ? sqbxdset::kMaxSubNumberDigits : sqbxdset::kMaxNumberDigits;
        if (!allDigits(value) || value.size() > limit) {
            *error = definition.name + " takes up to " + std::to_string(limit) + " digits 0-9, not '" +
                     std::string(value) + "'";
            return std::nullopt;
        }
        change.digits = std::string(value);
        return change;
    }
    case Kind::Ring: {
        // "-" and "none" both clear the ring type.
        if (value == "-" || value == "none") {
            change.number = sqbxdset::kNoRingType;
            return change;
        }
        // The accepted range starts at 0 when the list has a zero item, else at 1, and ends at 5.
        // Without a zero item "3" is list position 2; with one it is position 3. The position is
        // then turned into a ring type.
        const bool zeroItem = sqbxdset::hasZeroItem(variant, definition.index);
        auto item = parseInteger(value);
        const int lowest = zeroItem ? 0 : 1;
        if (!item || *item < lowest || *item > 5) {
            *error = definition.name + " takes a ring type " + std::to_string(lowest) + " to 5, or - for none, not '" +
                     std::string(value) + "'";
            return std::nullopt;
        }
        const int position = zeroItem ? *item : *item - 1;
        change.number = sqbxdset::ringTypeOfListPosition(variant, definition.index, position);
        return change;
    }
    case Kind::Volume: {
        auto slot = static_cast<VolumeSlot>(definition.index);
        // The definition came from definitionsOf for this same variant, so its slot is in this
        // list and found is valid.
        auto volumes = volumesOf(variant);
        auto found = std::ranges::find(volumes, slot, &VolumeDefinition::slot);
        auto step = parseInteger(value);
        if (!step || *step < found->lowest || *step > found->highest) {
            *error = definition.name + " takes a step " + std::to_string(found->lowest) + " to " +
                     std::to_string(found->highest) + ", not '" + std::string(value) + "'";
            return std::nullopt;
        }
        // speaking-volume=16 is stored as 15, while ring-volume=3 is stored as 3.
        change.number = *step - (stepsFromPosition(slot) ? 1 : 0);
        return change;
    }
    }
    // parseChoice has already written the error.
    if (!code)
        return std::nullopt;
    change.number = *code;
    return change;
}

// Turning Korvanis or the tone off keeps the stored port, so turning it back on with a port code
// overwrites that port.
void apply(const Definition& definition, const SettingChange& change, WorkingSettings& settings) {
    const auto index = static_cast<std::size_t>(definition.index);
    switch (definition.kind) {
    case Kind::SwitchType: settings.switchType = change.number; break;
    case Kind::Dialling: settings.dialling = change.number == 1 ? DiallingMethod::Enbloc : DiallingMethod::Overlap; break;
    case Kind::Codec: settings.codec = change.number == 1 ? Codec::ULaw : Codec::ALaw; break;
    case Kind::Korvanis:
        settings.korvanisMode = change.number != 0;
        if (change.number != 0)
            settings.korvanisPort = change.number == 2 ? KorvanisPort::Aux : KorvanisPort::Pc1;
        break;
    case Kind::Tone:
        settings.callWaitingTone = change.number != 0;
        if (change.number != 0)
            settings.callWaitingPorts = change.number;
        break;
    case Kind::Service: settings.multipleNumberService = change.number == 1; break;
    case Kind::PortUse: settings.portUse = change.number == 1 ? PortUse::Port1Only : PortUse::BothPorts; break;
    case Kind::Number: settings.subscriberNumbers[index] = change.digits; break;
    case Kind::Ring: settings.ringTypes[index] = change.number; break;
    case Kind::PcColumn: settings.pcColumn = change.number == 1 ? PcColumn::Second : PcColumn::First; break;
    case Kind::TelephoneNumber: settings.telephoneNumber = change.digits; break;
    case Kind::SubNumbers: settings.subNumbers = change.number == 1; break;
    case Kind::SubNumber: (index == 0 ? settings.subNumberPort1 : settings.subNumberPort2) = change.digits; break;
    case Kind::Volume: *volumeOf(settings.volumes, static_cast<VolumeSlot>(definition.index)) = change.number; break;
    }
}

// Why the record would not carry a change to this setting, or nothing.
std::optional<std::string> notCarried(const Definition& definition, const WorkingSettings& settings) {
    const bool service = settings.multipleNumberService;
    switch (definition.kind) {
    case Kind::Number:
    case Kind::Ring:
    case Kind::TelephoneNumber:
        if (!service)
            return definition.name + " is kept only with the multiple-number service on (number-service=on)";
        break;
    case Kind::PcColumn:
        if (!service)
            return definition.name + " is kept only with the multiple-number service on (number-service=on)";
        if (settings.switchType != sqbxdset::kHanaroSwitchType)
            return definition.name + " applies only to switch-type=hanaro-tdx-100";
        break;
    case Kind::PortUse:
        if (service)
            return definition.name + " is kept only with the multiple-number service off (number-service=off)";
        break;
    case Kind::SubNumber:
        if (!settings.subNumbers)
            return definition.name + " is kept only with sub-numbers on (sub-numbers=on)";
        break;
    default: break;
    }
    return std::nullopt;
}

// Names match ignoring case, and the first match wins.
const Definition* findDefinition(const std::vector<Definition>& definitions, std::string_view name) {
    auto found = std::ranges::find_if(definitions, [&](const Definition& d) { return platform::equalsIgnoreCase(d.name, name); });
    return found == definitions.end() ? nullptr : &*found;
}

} // namespace

std::vector<ShownSetting> showSettings(const WorkingSettings& settings, PageVariant variant) {
    std::vector<ShownSetting> shown;
    for (const Definition& definition : definitionsOf(variant))
        if (shownOnLine(definition, settings))
            shown.push_back(show(definition, settings, variant));
    return shown;
}

// error may be null. The split is at the first '=', so the value may contain '=' and may be empty.
// A name known only to another variant gets its own message.
std::optional<SettingChange> parseAssignment(std::string_view assignment, PageVariant variant, std::string* error) {
    std::string ignored;
    if (!error)
        error = &ignored;
    const std::size_t equals = assignment.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        *error = "'" + std::string(assignment) + "' is not NAME=VALUE";
        return std::nullopt;
    }
    const std::string_view name = assignment.substr(0, equals);
    const std::string_view value = assignment.substr(equals + 1);
    const auto definitions = definitionsOf(variant);
    const Definition* definition = findDefinition(definitions, name);
    if (!definition) {
        const auto every = allSettingNames();
        const bool known = std::ranges::any_of(every, [&](const std::string& n) { return platform::equalsIgnoreCase(n, name); });
        *error = known ? "this terminal has no setting " + std::string(name)
                       : "unknown setting '" + std::string(name) + "' (lumictl config show lists them)";
        return std::nullopt;
    }
    return parseValue(*definition, value, variant, error);
}

// Two passes: all changes are applied first (a later duplicate overrides an earlier one), then
// each is checked against the final settings. On false, settings still holds the applied changes.
// Names with no definition for the variant are skipped.
bool applyChanges(const std::vector<SettingChange>& changes, WorkingSettings& settings, PageVariant variant,
                  std::string* error) {
    const auto definitions = definitionsOf(variant);
    for (const SettingChange& change : changes)
        if (const Definition* definition = findDefinition(definitions, change.name))
            apply(*definition, change, settings);
    for (const SettingChange& change : changes) {
        const Definition* definition = findDefinition(definitions, change.name);
        if (!definition)
            continue;
        if (auto reason = notCarried(*definition, settings)) {
            if (error)
                *error = *reason;
            return false;
        }
    }
    return true;
}

// An unchanged switch type keeps the operator's value, a change to hanaro records hanaro, and a
// change away from hanaro resets an operator value of hanaro to 0. So with the operator on hanaro
// and the switch changed from hanaro to 1, the result is 0, not 1.
int operatorSwitchTypeAfter(int operatorSwitchType, int newSwitchType, int oldSwitchType) {
    if (newSwitchType == oldSwitchType)
        return operatorSwitchType;
    if (newSwitchType == sqbxdset::kHanaroSwitchType)
        return sqbxdset::kHanaroSwitchType;
    return operatorSwitchType == sqbxdset::kHanaroSwitchType ? 0 : operatorSwitchType;
}

// Every name of every variant in first-seen order, without duplicates; parseAssignment uses it to
// tell a setting that this terminal lacks from an unknown name.
std::vector<std::string> allSettingNames() {
    std::vector<std::string> names;
    for (PageVariant variant : {PageVariant::Standard, PageVariant::Qbx330dx, PageVariant::Qp9000dlx,
                                PageVariant::Qbx150d})
        for (const Definition& definition : definitionsOf(variant))
            if (std::ranges::find(names, definition.name) == names.end())
                names.push_back(definition.name);
    return names;
}

} // namespace lumitra::lumictl
