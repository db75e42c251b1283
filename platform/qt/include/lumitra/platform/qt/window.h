#pragma once
// Publishing Qt widgets as windows (see lumitra/platform/windows.h): a
// published top-level widget can be found by its exact title by any program
// of the same user, and driven as a person would drive it.
//
// Controls are the widgets that carry a control id (setControlId). Their kind
// follows the widget class: QPushButton and QToolButton "button", QCheckBox
// "check", QRadioButton "radio", QLineEdit, QTextEdit, QPlainTextEdit and
// QSpinBox "edit", QLabel "static" (or "image" when it shows a pixmap),
// QComboBox "combo", QListWidget and other item views "list", QSlider
// "slider", QProgressBar "progress", QTabWidget "tabs", QGroupBox "group",
// anything else "custom"; setControlKind overrides it (a QTabWidget or
// QStackedWidget marked "sheet" is a property sheet).
//
// Pages: the first QTabWidget (or sheet-marked QStackedWidget) of a window
// is its sheet; controls on its N-th page are on page N (1-based), all others
// on page 0. Buttons of a QDialogButtonBox (and so of a QMessageBox) without
// an id of their own answer to the Windows button ids (OK 1, Cancel 2,
// Abort 3, Retry 4, Ignore 5, Yes 6, No 7, Close 8, Help 9), a QMessageBox's
// text to kIdMessageText.
//
// Requests are carried out on the widget's thread; a request that arrives
// while that thread runs a modal loop is carried out inside that loop.
//
// A command id goes first to the window's command handler (setCommandHandler);
// if that does not take it, the enabled button with that id is clicked (a
// disabled one refuses); failing that, ids 1 and 2 accept or reject a QDialog
// (a message box answers only its own buttons).
// Setting a control does what a person's action would and emits the same
// signals: an edit's text ("textEdited", then "editingFinished" when the text
// is acceptable), "1" or "0" for a check box, radio button, checkable button or
// group, a 0-based index (or an item's exact text) for a combo, a 0-based row
// for a list, a position for a slider or spin box, a 0-based page for tabs or
// a sheet. A progress bar, static text or plain button cannot be set.
//
// All functions here are called on the widget's (GUI) thread.

#include <QString>

#include <functional>
#include <string_view>

class QWidget;

namespace lumitra::platform::qt {

// Publishes a top-level widget under its window title while it exists, shown
// or hidden; follows title changes and withdraws it when it is destroyed.
// Publishing twice is harmless. False for a widget that is not a window.
bool publishWindow(QWidget* topLevel);

// Publishes every top-level window of the application (windows, dialogs,
// message boxes, tool windows; not menus or tooltips) when it is first shown.
// Windows that live hidden from the start are published with publishWindow.
void installWindowPublisher();

// The control id of a widget (a 16-bit dialog control id).
void setControlId(QWidget* control, int id);
// Overrides the kind a control is listed with ("image", "sheet", ...).
void setControlKind(QWidget* control, std::string_view kind);

// A window-level handler of command ids, asked before any button: returns
// true when it took the command. Replaces an earlier one.
void setCommandHandler(QWidget* window, std::function<bool(int id)> handler);

} // namespace lumitra::platform::qt
