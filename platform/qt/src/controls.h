#pragma once
// The controls of a published widget window: finding them by address,
// describing them, and acting on them as a person would. Everything here runs
// on the window's thread.

#include "lumitra/platform/windows.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace lumitra::platform::qt::controls {

// Names of the properties and helper objects that carry the settings made by
// the functions of window.h.
inline constexpr const char* kIdProperty = "lumitraControlId";
inline constexpr const char* kKindProperty = "lumitraControlKind";

struct Control {
    QWidget* widget = nullptr;
    int page = 0;
    int id = 0;
};

// Every control of the window (not of windows it owns), in tree order.
std::vector<Control> controlsOf(QWidget* window);
QWidget* findControl(QWidget* window, const ControlAddress& address);

std::string kindOf(QWidget* control);
std::string textOf(QWidget* control);
ControlInfo describe(QWidget* window, const Control& control);

// A command id, as the window's command handler, a click or a dialog's
// OK/Cancel takes it.
WindowError runCommand(QWidget* window, int id);
WindowError setValue(QWidget* control, std::string_view value);

// The window-level command handler kept with a window.
void setCommandHandler(QWidget* window, std::function<bool(int)> handler);

} // namespace lumitra::platform::qt::controls
