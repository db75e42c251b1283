// The named settings: what is shown for a record, what a change does to the
// working settings and which changes are refused.

#include <gtest/gtest.h>

#include <algorithm>

#include "lumitra/lumictl/settings.h"
#include "lumitra/sqbxdset/record_codec.h"

namespace lumitra::lumictl {
namespace {

// Searches the shown list by name; "(not shown)" lets a test assert that a setting is left out for
// these settings and this variant.
std::string shownValue(const WorkingSettings& settings, PageVariant variant, const std::string& name) {
    for (const ShownSetting& setting : showSettings(settings, variant))
        if (setting.name == name)
            return setting.value;
    return "(not shown)";
}

// Parses each assignment for the variant, then applies all of them in one call to the starting
// settings, which are taken by value so the caller's copy is untouched; parse and apply failures
// become test failures.
WorkingSettings changed(std::vector<std::string> assignments, PageVariant variant, WorkingSettings settings = {}) {
    std::vector<SettingChange> changes;
    for (const std::string& assignment : assignments) {
        std::string error;
        auto change = parseAssignment(assignment, variant, &error);
        EXPECT_TRUE(change.has_value()) << assignment << ": " << error;
        // An assignment that did not parse is left out, so the others are still applied.
        if (change)
            changes.push_back(*change);
    }
    std::string error;
    EXPECT_TRUE(applyChanges(changes, settings, variant, &error)) << error;
    return settings;
}

TEST(LumictlSettings, ValuesAreTakenAsKeysOrInTheDialogsWords) {
    // A value can be given as its key or in the dialog's own words: the key form here gives 4, the
    // dialog text below gives 3.
    EXPECT_EQ(changed({"switch-type=HANARO-TDX-100"}, PageVariant::Standard).switchType, 4);
    EXPECT_EQ(changed({"switch-type=한국(AT&T)"}, PageVariant::Standard).switchType, 3);
    auto settings = changed({"korvanis=aux", "call-waiting-tone=port2", "codec=u-law"}, PageVariant::Qbx330dx);
    EXPECT_TRUE(settings.korvanisMode);
    EXPECT_EQ(settings.korvanisPort, sqbxdset::KorvanisPort::Aux);
    EXPECT_TRUE(settings.callWaitingTone);
    EXPECT_EQ(settings.callWaitingPorts, 2);
    EXPECT_EQ(shownValue(settings, PageVariant::Qbx330dx, "call-waiting-tone"), "전화포트2 만 사용함");
    // Starting from the settings above, only the tone is turned off.
    EXPECT_FALSE(changed({"call-waiting-tone=off"}, PageVariant::Standard, settings).callWaitingTone);
}

TEST(LumictlSettings, VolumesAreStepsAsTheSlidersShowThem) {
    auto settings = changed({"listening-volume=16", "speaking-volume=1"}, PageVariant::Standard);
    // Steps are given 1-based as the sliders show them and stored one lower: 16 becomes 15 and 1
    // becomes 0; the three-step slider of the next model stores 3 as 2.
    EXPECT_EQ(settings.volumes.listening16, 15);
    EXPECT_EQ(settings.volumes.speaking16, 0);
    EXPECT_EQ(changed({"listening-volume=3"}, PageVariant::Qbx150d).volumes.listening3, 2);
    auto qp = changed({"ring-volume=5", "handset-volume=1"}, PageVariant::Qp9000dlx);
    // For this model the ring and handset volumes are stored as given: 5 stays 5 and 1 stays 1.
    EXPECT_EQ(qp.volumes.ring, 5);
    EXPECT_EQ(qp.volumes.handsetListening, 1);
    std::string error;
    // The three-step slider refuses 4 while parsing, before any settings are touched.
    EXPECT_FALSE(parseAssignment("listening-volume=4", PageVariant::Qbx150d, &error));
    EXPECT_EQ(error, "listening-volume takes a step 1 to 3, not '4'");
}

TEST(LumictlSettings, RingTypesFollowTheListItemsOfTheModel) {
    WorkingSettings service;
    // The ring settings are applied with the multiple-number service already on in the starting
    // settings.
    service.multipleNumberService = true;
    // The QP9000DLX handset column's item "0" stands for ring type 6.
    auto qp = changed({"ring1=0", "ring5=2"}, PageVariant::Qp9000dlx, service);
    EXPECT_EQ(qp.ringTypes[0], 6);
    EXPECT_EQ(qp.ringTypes[4], 2);
    // It is shown back as the list item "0", not as the stored 6.
    EXPECT_EQ(shownValue(qp, PageVariant::Qp9000dlx, "ring1"), "0");
    std::string error;
    // ring5's list on this model has no item "0".
    EXPECT_FALSE(parseAssignment("ring5=0", PageVariant::Qp9000dlx, &error));
    EXPECT_FALSE(parseAssignment("ring1=1", PageVariant::Qbx150d, &error));
    EXPECT_EQ(error, "this terminal has no setting ring1");
    // "-" stores ring type 0.
    EXPECT_EQ(changed({"ring2=-"}, PageVariant::Standard, service).ringTypes[1], 0);
}

TEST(LumictlSettings, ChangesTheRecordWouldNotCarryAreRefused) {
    struct Case {
        std::vector<std::string> assignments;
        std::string reason;
    };
    const std::vector<Case> cases{
        {{"number1=021234"}, "number1 is kept only with the multiple-number service on (number-service=on)"},
        {{"number-service=on", "port-use=port1"}, "port-use is kept only with the multiple-number service off"},
        {{"sub-number1=12"}, "sub-number1 is kept only with sub-numbers on (sub-numbers=on)"},
        {{"number-service=on", "pc-column=second"}, "pc-column applies only to switch-type=hanaro-tdx-100"},
    };
    for (const Case& c : cases) {
        std::vector<SettingChange> changes;
        for (const auto& assignment : c.assignments)
            changes.push_back(*parseAssignment(assignment, PageVariant::Standard, nullptr));
        WorkingSettings settings;
        std::string error;
        EXPECT_FALSE(applyChanges(changes, settings, PageVariant::Standard, &error));
        // rfind at position 0 finds the reason only as the start of the error, which may go on
        // after it.
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
    }
    // The changes refused above are given here together with the settings they asked for, in one
    // list, and are accepted.
    auto hanaro = changed({"switch-type=hanaro-tdx-100", "number-service=on", "pc-column=second", "sub-numbers=on",
                           "sub-number1=12"},
                          PageVariant::Standard);
    EXPECT_EQ(hanaro.pcColumn, sqbxdset::PcColumn::Second);
    EXPECT_EQ(shownValue(hanaro, PageVariant::Standard, "pc-column"), "second");
    // Under these settings telephone-number is not among the shown settings.
    EXPECT_EQ(shownValue(hanaro, PageVariant::Standard, "telephone-number"), "(not shown)");
}

TEST(LumictlSettings, TheOperatorSwitchTypeFollowsTheProgramsRule) {
    EXPECT_EQ(operatorSwitchTypeAfter(2, 4, 2), 4);
    EXPECT_EQ(operatorSwitchTypeAfter(4, 1, 4), 0);
    EXPECT_EQ(operatorSwitchTypeAfter(2, 1, 2), 2);
    EXPECT_EQ(operatorSwitchTypeAfter(3, 3, 3), 3);
}

TEST(LumictlSettings, EveryModelsSettingIsNamedOnce) {
    auto names = allSettingNames();
    EXPECT_NE(std::ranges::find(names, "korvanis"), names.end());
    EXPECT_NE(std::ranges::find(names, "speakerphone-volume"), names.end());
    std::ranges::sort(names);
    // After sorting, adjacent_find finds any two equal names side by side; end means no name
    // appears twice.
    EXPECT_EQ(std::ranges::adjacent_find(names), names.end());
}

} // namespace
} // namespace lumitra::lumictl
