/*
 * Builds the installation checker's report as text lines drawn from a fixed id-to-text table.
 * generalLines checks the Windows version, the dial-up adapter, TCP/IP and the dial-up files.
 * runChecks follows those lines with a heading and the model lines for each ticked model, and ends
 * with text 136. A model's lines come from its list of registry-key steps, counts over modem,
 * manual-install and INF data, and probes of its files. runChecks reads the shared registry and
 * INF data once per run; modelLines reads it again on each call.
 */
#include "lumitra/qbxcheck/report.h"

#include "lumitra/facts/driver_footprint.h"
#include "lumitra/footprint/probes.h"

#include <map>
#include <optional>

namespace lumitra::qbxcheck {

namespace facts = lumitra::facts;
using footprint::Folder;
using footprint::FootprintFile;

namespace {

const std::map<int, std::string_view>& stringTable() {
    // A function-local static built on first use; ids 107 and 118 carry the same text.
    static const std::map<int, std::string_view> table{
        {1, "운영체계는  Windows 95 입니다..."},
        {102, "운영체계는  Windows 98 입니다..."},
        {103, "운영체계는  Windows Unknown 입니다..."},
        {104, "시작..."},
        {105, "전화접속어뎁터가 설치되어 있습니다..."},
        {106, "TCP/IP 프로토콜이 설치되어 있습니다..."},
        {107, " 파일이 존재하지 않습니다..."},
        {108, "***제어판/네트워크에서 전화접속어뎁터를 제거하십시오..."},
        {109, "***재부팅 후 제공된 디스켓에서 MSISDN11.EXE 또는 MSDUN12.EXE를 설치하십시오..."},
        {110, "***재부팅 후 제어판/네트워크에서 전화접속어뎁터를 추가, TCP/IP 프로토콜을 추가 하십시오...."},
        {111, "QBX310D Old 드라이브가 설치되어 있습니다..."},
        {112, "QBX310D 드라이브가 설치되지 않았습니다..."},
        {113, "Plug And Play로 QBX310D 드라이브가 설치되어 있습니다..."},
        {114, "COM 포트에 두개의 모뎀이 잘 설치되어 있습니다..."},
        {115, "COM 포트에 두개의 모뎀이 불안전하게 설치되어 있습니다..."},
        {116, "Lumitra ISDN 드라이브가 수동으로 설치되어 있습니다..."},
        {117, "Lumitra ISDN 드라이브의 수동설치가 불안전합니다..."},
        {118, " 파일이 존재하지 않습니다..."},
        {119, "설치정보 파일(INF)이 불안전하게 설치되어 있습니다..."},
        {120, "QBX320D Old 드라이브가 설치되어 있습니다..."},
        {121, "Plug And Play로 Old QBX320D 드라이브가 설치되어 있습니다..."},
        {122, "Plug And Play로 QBX320D 드라이브가 설치되어 있습니다..."},
        {123, "QBX320D 드라이브가 설치되어 있습니다..."},
        {124, "QBX320D 드라이브가 설치되지 않았습니다..."},
        {125, "QBX330DX Old 드라이브가 설치되어 있습니다..."},
        {126, "Plug And Play로 Old QBX330DX 드라이브가 설치되어 있습니다..."},
        {127, "Plug And Play로 QBX330DX 드라이브가 설치되어 있습니다..."},
        {128, "QBX330DX 드라이브가 설치되어 있습니다..."},
        {129, "QBX330DX 드라이브가 설치되지 않았습니다..."},
        {130, "Plug And Play로 QBX150D 드라이브가 설치되어 있습니다..."},
        {131, "QBX150D 드라이브가 설치되어 있습니다..."},
        {132, "QBX150D 드라이브가 설치되지 않았습니다..."},
        {133, "Plug And Play로 QP9000DLX 드라이브가 설치되어 있습니다..."},
        {134, "QP9000DLX 드라이브가 설치되어 있습니다..."},
        {135, "QP9000DLX 드라이브가 설치되지 않았습니다..."},
        {136, "완료..."},
    };
    return table;
}

// One step of a model's key checks: a key of its footprint, the line when
// the key is there and, for some steps, the line when it is not.
enum class KeyField { DriverKey, PlugAndPlayKey, OldDriverKey, OldPlugAndPlayKey };
struct KeyStep {
    KeyField key;
    int presentId;
    int absentId;  // 0: nothing when absent
};

// Steps are checked in list order, so the lines follow it; for Qbx310d with neither key present,
// only 112 is added.
std::vector<KeyStep> keyStepsOf(DriverModel model) {
    switch (model) {
    case DriverModel::Qbx310d:
        return {{KeyField::DriverKey, 111, 112}, {KeyField::PlugAndPlayKey, 113, 0}};
    case DriverModel::Qbx320d:
        return {{KeyField::OldDriverKey, 120, 0},
                {KeyField::OldPlugAndPlayKey, 121, 0},
                {KeyField::PlugAndPlayKey, 122, 0},
                {KeyField::DriverKey, 123, 124}};
    case DriverModel::Qbx330dx:
        return {{KeyField::OldDriverKey, 125, 0},
                {KeyField::OldPlugAndPlayKey, 126, 0},
                {KeyField::PlugAndPlayKey, 127, 0},
                {KeyField::DriverKey, 128, 129}};
    case DriverModel::Qp9000dlx:
        return {{KeyField::PlugAndPlayKey, 133, 0}, {KeyField::DriverKey, 134, 135}};
    case DriverModel::Qbx150d:
        return {{KeyField::PlugAndPlayKey, 130, 0}, {KeyField::DriverKey, 131, 132}};
    }
    return {};
}

// An unmatched field yields an empty view, which keyPresent treats as absent.
std::string_view keyOf(const facts::DriverFootprint& footprint, KeyField field) {
    switch (field) {
    case KeyField::DriverKey:
        return footprint.driverKey;
    case KeyField::PlugAndPlayKey:
        return footprint.plugAndPlayKey;
    case KeyField::OldDriverKey:
        return footprint.oldDriverKey;
    case KeyField::OldPlugAndPlayKey:
        return footprint.oldPlugAndPlayKey;
    }
    return {};
}

// A file the check looks for, and whether its absence is reported.
struct CheckedFile {
    FootprintFile file;
    bool reported;
};

// Qbx310d checks four files, every other model six.
std::vector<CheckedFile> checkedFilesOf(DriverModel model) {
    const facts::DriverFootprint& footprint = facts::footprintOf(model);
    if (model == DriverModel::Qbx310d)
        return {{{Folder::System, footprint.deviceDriver}, true},
                {{Folder::System, footprint.portDriver}, true},
                {{Folder::System, footprint.userInterface}, true},
                {{Folder::Inf, footprint.infFile}, true}};
    // The newer models' user-interface library is looked for but its absence
    // is never reported.
    return {{{Folder::System, footprint.deviceDriver}, true},
            {{Folder::System, footprint.portDriver}, true},
            {{Folder::System, footprint.userInterface}, false},
            {{Folder::System, footprint.linkAgent}, true},
            {{Folder::Inf, footprint.infFile}, true},
            {{Folder::System, footprint.notifier}, true}};
}

bool keyPresent(std::string_view key) {
    // An empty key name is never probed; otherwise the key counts only when subkeyCount finds at
    // least one subkey.
    return !key.empty() && footprint::subkeyCount(key) >= 1;
}

void add(std::vector<std::string>& lines, int id) {
    // An id missing from the table adds an empty line, since reportText then returns an empty
    // view.
    lines.emplace_back(reportText(id));
}

// What every model's check reads from shared places, read once a run: the
// port drivers of the modem entries, the hardware ids of the manual-install
// entries, and which INF copies mention which model.
struct SharedFindings {
    std::vector<std::string> portDrivers;
    std::vector<std::string> hardwareIds;
    std::vector<size_t> infMentions;  // by the footprint table's order
};

SharedFindings readSharedFindings() {
    // Names are taken in footprint table order, so infMentions lines up with the index that
    // modelLinesWith uses.
    std::vector<std::string_view> modelNames;
    for (const auto& footprint : facts::kDriverFootprints)
        modelNames.push_back(footprint.modelName);
    return {footprint::subkeyValues(facts::kModemClassKey, facts::kPortDriverValue),
            footprint::subkeyValues(facts::kManualInstallKey, facts::kHardwareIdValue),
            footprint::infMentionCounts(modelNames)};
}

std::vector<std::string> modelLinesWith(DriverModel model, const SharedFindings& shared) {
    const facts::DriverFootprint& footprint = facts::footprintOf(model);
    std::vector<std::string> lines;
    for (const KeyStep& step : keyStepsOf(model)) {
        if (keyPresent(keyOf(footprint, step.key)))
            add(lines, step.presentId);
        else if (step.absentId != 0)
            add(lines, step.absentId);
    }
    const size_t modems = footprint::countIgnoringCase(shared.portDrivers, footprint.portDriver);
    // Only exactly two modem entries with this model's port driver give 114; zero, one or three
    // give 115.
    add(lines, modems == 2 ? 114 : 115);
    const size_t manual = footprint::countIgnoringCase(shared.hardwareIds, footprint.hardwareId);
    // No manual-install entry adds nothing, one adds 116, and duplicates add 117.
    if (manual == 1)
        add(lines, 116);
    else if (manual > 1)
        add(lines, 117);
    for (const CheckedFile& checked : checkedFilesOf(model))
        if (!footprint::filePresent(checked.file) && checked.reported)
            lines.push_back(missingFileLine(checked.file.name, 118));
    // Both no INF copy and several copies give 119; only exactly one copy passes.
    if (shared.infMentions[static_cast<size_t>(model)] != 1)
        add(lines, 119);
    return lines;
}

} // namespace

std::string_view reportText(int id) {
    const auto& table = stringTable();
    auto found = table.find(id);
    // An unknown id gives an empty view rather than failing.
    return found == table.end() ? std::string_view{} : found->second;
}

std::string modelHeading(DriverModel model) {
    return "Lumitra " + std::string(facts::footprintOf(model).modelName) + "...";
}

std::string missingFileLine(std::string_view name, int missingTextId) {
    return std::string(name) + std::string(reportText(missingTextId));
}

std::vector<std::string> generalLines() {
    std::vector<std::string> lines;
    add(lines, 104);
    const int version = footprint::windowsVersion();
    // 95 maps to 1, 98 to 102, and any other version to 103.
    add(lines, version == 95 ? 1 : version == 98 ? 102 : 103);
    const size_t adapters = footprint::subkeyCount(facts::kDialupAdapterKey);
    if (adapters >= 1)
        add(lines, 105);
    const size_t transports = footprint::matchingSubkeyCount(facts::kTcpIpDescription, facts::kNetTransportKey,
                                                             facts::kDriverDescValue, facts::kDriverDateValue);
    if (transports >= 1)
        add(lines, 106);
    for (std::string_view name : facts::kDialupSystemFiles)
        if (!footprint::filePresent({Folder::System, name}))
            lines.push_back(missingFileLine(name, 107));
    if (!footprint::filePresent({Folder::Inf, facts::kDialupInfFile}))
        lines.push_back(missingFileLine(facts::kDialupInfFile, 107));
    // Advice follows only a missing adapter or TCP/IP, not missing files alone. An unknown version
    // gets 108 without 109 or 110.
    if (adapters < 1 || transports < 1) {
        add(lines, 108);
        if (version == 95)
            add(lines, 109);
        else if (version == 98)
            add(lines, 110);
    }
    return lines;
}

std::vector<std::string> modelLines(DriverModel model) {
    return modelLinesWith(model, readSharedFindings());
}

std::vector<std::string> runChecks(const std::array<bool, kDriverModelCount>& ticked) {
    std::vector<std::string> lines = generalLines();
    std::optional<SharedFindings> shared;
    for (size_t index = 0; index < kDriverModelCount; ++index) {
        if (!ticked[index])
            continue;
        // Read lazily, so nothing is read when no model is ticked, and only once however many
        // models are ticked.
        if (!shared)
            shared = readSharedFindings();
        // The index becomes the model directly, relying on the ticked array and the enum sharing
        // the footprint table's order.
        const auto model = static_cast<DriverModel>(index);
        lines.push_back(modelHeading(model));
        for (std::string& line : modelLinesWith(model, *shared))
            lines.push_back(std::move(line));
    }
    // 136 always closes the report, even when nothing is ticked.
    add(lines, 136);
    return lines;
}

} // namespace lumitra::qbxcheck
