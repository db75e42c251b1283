/*
 * Sends the terminal the defaults command for the chosen switch type and waits for an OK reply.
 * The selection page is asked in a fixed order, and the first selected type wins. With no page at
 * all, a separate command is sent. A page with nothing selected sends nothing and fails.
 */
#include "lumitra/devicelink/switch_defaults.h"

#include <array>

#include "lumitra/platform/time.h"
#include "lumitra/devicelink/commands.h"
#include "lumitra/devicelink/reply.h"
#include "lumitra/devicelink/sync_connection.h"
#include "lumitra/devicelink/trace.h"

namespace lumitra::devicelink {

namespace {

// The order in which the page's buttons are asked.
constexpr std::array<SwitchType, 5> kSelectionOrder{
    SwitchType::HanaroTdx100, SwitchType::Tdx1B, SwitchType::Tdx10A, SwitchType::KoreaTelecomTdx100,
    SwitchType::Att,
};

} // namespace

std::string_view defaultsCommand(SwitchType type) {
    switch (type) {
    case SwitchType::Tdx10A: return kCommandDefaultsTdx10A;
    case SwitchType::Tdx1B: return kCommandDefaultsTdx1B;
    case SwitchType::KoreaTelecomTdx100: return kCommandDefaultsKoreaTelecomTdx100;
    case SwitchType::Att: return kCommandDefaultsAtt;
    case SwitchType::HanaroTdx100: return kCommandDefaultsHanaroTdx100;
    }
    // Reached only for a value that no case names; the result is then an empty command.
    return {};
}

std::optional<std::string_view> defaultsCommandFor(const SwitchTypeSelection* page) {
    if (!page)
        return kCommandDefaultsWithoutPage;
    for (SwitchType type : kSelectionOrder)
        if (page->isSelected(type))
            return defaultsCommand(type);
    return std::nullopt;
}

bool SendSwitchDefaults(SyncConnection& connection, const SwitchTypeSelection* page) {
    auto command = defaultsCommandFor(page);
    if (!command)
        return false;
    if (!connection.writeAll(*command))
        return false;
    // ReadReply closes the connection on any reply but OK, so a false return here can leave it
    // closed.
    if (ReadReply(connection) != ReplyCode::Ok)
        return false;
    trace("ConfigSet delay2:1=%d\n", static_cast<int>(platform::tickCount()));
    return true;
}

} // namespace lumitra::devicelink
