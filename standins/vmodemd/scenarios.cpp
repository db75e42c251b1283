/*
 * Builds the event lists of the named demo scenarios. Small helpers each return one step of a call
 * as event codes, and join concatenates them. table pairs each name and help text with a function
 * of the activity count. scenarios copies the infos for the help text once, and scenarioEvents
 * finds a name and runs its function.
 */
#include "scenarios.h"

#include "modem_codes.h"

#include <functional>

namespace vmodemd {

namespace {

using Events = std::vector<uint32_t>;

Events callUp() { return {kEventDcd, kEventDsr}; }

// pairs counts RX/TX pairs: 2 gives RX, TX, RX, TX, and 0 gives nothing.
Events activity(unsigned pairs) {
    Events events;
    for (unsigned i = 0; i < pairs; ++i) {
        events.push_back(kEventRx);
        events.push_back(kEventTx);
    }
    return events;
}

// The agent takes the connection down to one channel; then the line reports
// the second channel suspended.
Events channelDrop() { return {kEventDrop, kEventSus}; }
Events channelAdd() { return {kEventAdd, kEventRes}; }
Events callWaiting() { return {kEventCallWaitingOn, kEventCallWaitingOff}; }
Events hangUp() { return {kEventOff}; }

// Parts are appended in the order listed, which becomes the delivery order.
Events join(std::initializer_list<Events> parts) {
    Events all;
    for (const Events& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct Scenario {
    ScenarioInfo info;
    std::function<Events(unsigned)> events;
};

const std::vector<Scenario>& table() {
    // Built once on first use; initialising a function-local static is thread-safe.
    static const std::vector<Scenario> scenarios{
        {{"call-up", "a call comes up: DCD, DSR"}, [](unsigned) { return callUp(); }},
        {{"activity", "data flows: RX, TX, --count times"}, [](unsigned n) { return activity(n); }},
        {{"channel-drop", "second channel dropped: agent event 1, then SUS"}, [](unsigned) { return channelDrop(); }},
        {{"channel-add", "second channel added: agent event 2, then RES"}, [](unsigned) { return channelAdd(); }},
        {{"call-waiting", "a call waits and goes: events 4, 5"}, [](unsigned) { return callWaiting(); }},
        {{"hang-up", "the call ends: OFF"}, [](unsigned) { return hangUp(); }},
        {{"call", "the whole story: call-up, activity, channel-drop, call-waiting, channel-add, activity, hang-up"},
         [](unsigned n) {
             // n feeds both activity steps, so a count of 1 gives 13 events: 10, 11, 7, 8, 1, 14,
             // 4, 5, 2, 13, 7, 8, 12.
             return join({callUp(), activity(n), channelDrop(), callWaiting(), channelAdd(), activity(n), hangUp()});
         }},
    };
    return scenarios;
}

} // namespace

const std::vector<ScenarioInfo>& scenarios() {
    // The infos are copied once so the returned reference stays valid; their string_views point at
    // the literals in table.
    static const std::vector<ScenarioInfo> infos = [] {
        std::vector<ScenarioInfo> list;
        for (const Scenario& scenario : table())
            list.push_back(scenario.info);
        return list;
    }();
    return infos;
}

std::optional<std::vector<uint32_t>> scenarioEvents(std::string_view name, unsigned activityPairs) {
    // A linear search with an exact, case-sensitive match; scenarios without activity ignore
    // activityPairs.
    for (const Scenario& scenario : table())
        if (scenario.info.name == name)
            return scenario.events(activityPairs);
    return std::nullopt;
}

} // namespace vmodemd
