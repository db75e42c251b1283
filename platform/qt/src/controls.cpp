/*
 * Finds, reads and drives the controls of a published Qt window. controlsOf walks the window's
 * widget tree once and gives each widget that has a control id a page: the sheet that sheetOf
 * finds supplies its stacked pages, and every widget under the N-th page is on page N. findControl
 * resolves an address against that list. describe reads a control through kindOf, textOf and
 * valueOf, and setValue picks a setter by widget class that acts as a person would. runCommand
 * sends a command id to the window's command handler first, then to a button, then to a dialog's
 * accept or reject. The handler is kept on a child QObject of the window, so it is destroyed with
 * the window.
 */
#include "controls.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

#include <charconv>
#include <deque>

namespace lumitra::platform::qt::controls {

namespace {

// The object name that marks the handler holder among a window's children; commandHandlerOf looks
// for it.
constexpr const char* kCommandHandlerName = "lumitra_command_handler";

// Holds a window's command handler as a Qt child of the window, so the handler is deleted with the
// window and needs no separate table.
class CommandHandlerHolder : public QObject {
public:
    explicit CommandHandlerHolder(QObject* window) : QObject(window) { setObjectName(kCommandHandlerName); }
    std::function<bool(int)> handler;
};

// Looks only at direct children. The name test is a cheap filter; the dynamic_cast then rejects
// any other object that has the same name. Returns null when no handler was ever set.
CommandHandlerHolder* commandHandlerOf(QWidget* window) {
    for (QObject* child : window->children())
        if (child->objectName() == QLatin1String(kCommandHandlerName))
            if (auto* holder = dynamic_cast<CommandHandlerHolder*>(child))
                return holder;
    return nullptr;
}

// Accepts only a whole decimal int. Empty text, a leading '+', spaces, trailing characters ("12a")
// or a value out of int range give nothing. from_chars accepts a leading minus, so "-1" gives -1,
// and callers must check ranges.
std::optional<int> parseInteger(std::string_view text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The ids a dialog button box's standard buttons answer to.
int windowsIdOf(QDialogButtonBox::StandardButton button) {
    // Standard buttons without a named constant use their bare numbers. Any other button,
    // including a non-standard one in the box, gets -1 and so is not a control.
    switch (button) {
    case QDialogButtonBox::Ok: return kIdOk;
    case QDialogButtonBox::Cancel: return kIdCancel;
    case QDialogButtonBox::Abort: return 3;
    case QDialogButtonBox::Retry: return 4;
    case QDialogButtonBox::Ignore: return 5;
    case QDialogButtonBox::Yes: return kIdYes;
    case QDialogButtonBox::No: return kIdNo;
    case QDialogButtonBox::Close: return 8;
    case QDialogButtonBox::Help: return 9;
    default: return -1;
    }
}

// The control id of a widget: its own, or the one it answers to by role.
int controlIdOf(QWidget* widget) {
    // An id set explicitly with setControlId wins over any role-based id.
    QVariant own = widget->property(kIdProperty);
    if (own.isValid())
        return own.toInt();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        if (auto* box = qobject_cast<QDialogButtonBox*>(button->parentWidget()))
            return windowsIdOf(box->standardButton(button));
    // The label with this object name is taken as a QMessageBox's text, so it answers to
    // kIdMessageText.
    if (widget->objectName() == QLatin1String("qt_msgbox_label"))
        return kIdMessageText;
    // -1 means "not a control"; collect skips it.
    return -1;
}

bool isMarked(QWidget* widget, const char* kind) {
    return widget->property(kKindProperty).toString() == QLatin1String(kind);
}

// The window's property sheet: its first tab widget, or a stacked widget
// marked as a sheet, nearest to the top.
QWidget* sheetOf(QWidget* window) {
    // Breadth-first, so the sheet nearest the top wins over a tab widget nested deeper, for
    // example one inside a page of the sheet. The window itself is never its own sheet, and child
    // windows are not searched.
    std::deque<QWidget*> queue{window};
    while (!queue.empty()) {
        QWidget* widget = queue.front();
        queue.pop_front();
        if (widget != window &&
            (qobject_cast<QTabWidget*>(widget) || (qobject_cast<QStackedWidget*>(widget) && isMarked(widget, "sheet"))))
            return widget;
        for (QObject* child : widget->children())
            if (auto* childWidget = qobject_cast<QWidget*>(child); childWidget && !childWidget->isWindow())
                queue.push_back(childWidget);
    }
    return nullptr;
}

// The stacked widget that holds a sheet's pages.
QStackedWidget* pagesOf(QWidget* sheet) {
    if (!sheet)
        return nullptr;
    // A sheet-marked stack holds its own pages; a tab widget's pages are found as its direct
    // QStackedWidget child.
    if (auto* stack = qobject_cast<QStackedWidget*>(sheet))
        return stack;
    return sheet->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

int currentPageOf(QWidget* sheet) {
    QStackedWidget* pages = pagesOf(sheet);
    // Turns the 0-based index into a 1-based page: index 2 gives page 3. No sheet, or an empty
    // stack (index -1), gives 0.
    return pages ? pages->currentIndex() + 1 : 0;
}

// Depth-first, parents before their children, and a control's own children are searched too, such
// as the buttons inside a group box. Page numbers are handed down the tree.
void collect(QWidget* widget, int page, QStackedWidget* pages, std::vector<Control>& found) {
    for (QObject* child : widget->children()) {
        auto* childWidget = qobject_cast<QWidget*>(child);
        if (!childWidget || childWidget->isWindow())
            continue;  // a window of its own (a dialog it owns) has its own controls
        int childPage = page;
        // Only the direct children of the page stack start a page, and only while still outside
        // pages. For example, the third widget in the stack has indexOf 2, so it and everything
        // under it are on page 3.
        if (page == 0 && widget == pages)
            childPage = pages->indexOf(childWidget) + 1;
        if (int id = controlIdOf(childWidget); id >= 0)
            found.push_back({childWidget, childPage, id});
        collect(childWidget, childPage, pages, found);
    }
}

// Shown unless it, or a container between it and its page or window, has
// been hidden on purpose: a page not on top or a window not shown does not
// hide the controls on it.
bool isShown(QWidget* control, QWidget* window, int page) {
    // For a control on a page, the walk stops at that page's widget, so a page that is not on top
    // does not count as hiding its controls.
    QWidget* root = window;
    if (page > 0)
        if (QStackedWidget* pages = pagesOf(sheetOf(window)))
            root = pages->widget(page - 1);
    // WA_WState_ExplicitShowHide separates an explicit hide() from a widget that has simply never
    // been shown yet.
    for (QWidget* widget = control; widget && widget != root && !widget->isWindow(); widget = widget->parentWidget())
        if (widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return false;
    return true;
}

// The order of the casts matters: QCheckBox comes before QAbstractButton so that it can report 2
// for partly checked. A combo with nothing selected gives -1, and a control without a value gives
// 0.
int valueOf(QWidget* control) {
    if (auto* check = qobject_cast<QCheckBox*>(control))
        return check->checkState() == Qt::PartiallyChecked ? 2 : check->isChecked() ? 1 : 0;
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->isChecked() ? 1 : 0;
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentIndex();
    if (auto* view = qobject_cast<QAbstractItemView*>(control))
        return view->currentIndex().isValid() ? view->currentIndex().row() : -1;
    if (auto* slider = qobject_cast<QAbstractSlider*>(control))
        return slider->value();
    if (auto* spin = qobject_cast<QSpinBox*>(control))
        return spin->value();
    if (auto* progress = qobject_cast<QProgressBar*>(control))
        return progress->value();
    if (auto* tabs = qobject_cast<QTabWidget*>(control))
        return tabs->currentIndex();
    if (auto* stack = qobject_cast<QStackedWidget*>(control))
        return stack->currentIndex();
    if (auto* group = qobject_cast<QGroupBox*>(control))
        return group->isChecked() ? 1 : 0;
    return 0;
}

// Unlike valueOf, a button or group that cannot be checked always counts as unchecked.
bool isChecked(QWidget* control) {
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->isCheckable() && button->isChecked();
    if (auto* group = qobject_cast<QGroupBox*>(control))
        return group->isCheckable() && group->isChecked();
    return false;
}

// Values 0 to 1 are valid, or 0 to 2 for a tristate box; anything else is Refused before any
// click.
WindowError setCheckBox(QCheckBox* check, std::string_view value) {
    auto state = parseInteger(value);
    if (!state || *state < 0 || *state > (check->isTristate() ? 2 : 1))
        return WindowError::Refused;
    // A person clicks until the box shows the state: each click goes to the
    // next state, with the signals of a click.
    for (int clicks = 0; clicks < 3 && valueOf(check) != *state; ++clicks)
        check->click();
    return valueOf(check) == *state ? WindowError::None : WindowError::Refused;
}

WindowError setRadioButton(QRadioButton* radio, std::string_view value) {
    auto state = parseInteger(value);
    if (!state || (*state != 0 && *state != 1))
        return WindowError::Refused;
    if (*state == 1) {
        if (!radio->isChecked())
            radio->click();
        return WindowError::None;
    }
    // No click clears a radio button; this is what clearing its check does.
    bool exclusive = radio->autoExclusive();
    radio->setAutoExclusive(false);
    radio->setChecked(false);
    radio->setAutoExclusive(exclusive);
    return WindowError::None;
}

WindowError setToggleButton(QAbstractButton* button, std::string_view value) {
    auto state = parseInteger(value);
    // A plain push button that cannot be checked is Refused. The button is clicked only when its
    // state differs, so a matching state emits nothing.
    if (!button->isCheckable() || !state || (*state != 0 && *state != 1))
        return WindowError::Refused;
    if (button->isChecked() != (*state == 1))
        button->click();
    return WindowError::None;
}

WindowError setLineEdit(QLineEdit* edit, std::string_view value) {
    if (edit->isReadOnly())
        return WindowError::Refused;
    // setText emits textChanged but not textEdited, so textEdited is sent by hand. editingFinished
    // follows only when the validator or input mask accepts the text.
    edit->setText(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    Q_EMIT edit->textEdited(edit->text());
    if (edit->hasAcceptableInput())
        Q_EMIT edit->editingFinished();
    return WindowError::None;
}

template <typename TextEdit>
WindowError setTextEdit(TextEdit* edit, std::string_view value) {
    if (edit->isReadOnly())
        return WindowError::Refused;
    // Text edits get plain text and only the signals that setPlainText itself emits.
    edit->setPlainText(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    return WindowError::None;
}

WindowError setSpinBox(QSpinBox* spin, std::string_view value) {
    auto number = parseInteger(value);
    // Numbers out of range are Refused, not clamped.
    if (spin->isReadOnly() || !number || *number < spin->minimum() || *number > spin->maximum())
        return WindowError::Refused;
    spin->setValue(*number);
    // setValue emits valueChanged only, so editingFinished is sent by hand, as when a person
    // leaves the field.
    Q_EMIT spin->editingFinished();
    return WindowError::None;
}

// A number is always taken as an index first, so an item whose text is a number cannot be chosen
// by that text. "2" selects the third item. An unknown text becomes the edit text of an editable
// combo. An out-of-range number is Refused even on an editable combo.
WindowError setComboBox(QComboBox* combo, std::string_view value) {
    QString text = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    auto index = parseInteger(value);
    if (!index)
        index = combo->findText(text, Qt::MatchExactly);
    if (*index < 0 || *index >= combo->count()) {
        if (!combo->isEditable() || parseInteger(value))
            return WindowError::Refused;
        combo->setEditText(text);
        return WindowError::None;
    }
    combo->setCurrentIndex(*index);
    // setCurrentIndex emits only when the index changes, so the signals of a user's pick are sent
    // by hand, even when the index is already selected.
    Q_EMIT combo->activated(*index);
    Q_EMIT combo->textActivated(combo->itemText(*index));
    return WindowError::None;
}

WindowError setItemView(QAbstractItemView* view, std::string_view value) {
    auto row = parseInteger(value);
    QAbstractItemModel* model = view->model();
    // Counts only the rows under the view's root index and selects column 0.
    if (!row || !model || *row < 0 || *row >= model->rowCount(view->rootIndex()))
        return WindowError::Refused;
    QModelIndex index = model->index(*row, 0, view->rootIndex());
    view->setCurrentIndex(index);
    Q_EMIT view->clicked(index);
    return WindowError::None;
}

WindowError setSlider(QAbstractSlider* slider, std::string_view value) {
    auto position = parseInteger(value);
    if (!position || *position < slider->minimum() || *position > slider->maximum())
        return WindowError::Refused;
    // A drag of the handle: pressed, moved, released.
    slider->setSliderDown(true);
    slider->setSliderPosition(*position);
    slider->setSliderDown(false);
    return WindowError::None;
}

WindowError setTabs(QTabWidget* tabs, std::string_view value) {
    auto page = parseInteger(value);
    // A disabled tab is Refused. tabBarClicked is emitted before the switch, in the order a click
    // on the tab bar gives.
    if (!page || *page < 0 || *page >= tabs->count() || !tabs->isTabEnabled(*page))
        return WindowError::Refused;
    Q_EMIT tabs->tabBarClicked(*page);
    tabs->setCurrentIndex(*page);
    return WindowError::None;
}

// setValue reaches this only for stacks marked as sheets.
WindowError setStack(QStackedWidget* stack, std::string_view value) {
    auto page = parseInteger(value);
    if (!page || *page < 0 || *page >= stack->count())
        return WindowError::Refused;
    stack->setCurrentIndex(*page);
    return WindowError::None;
}

WindowError setGroup(QGroupBox* group, std::string_view value) {
    auto state = parseInteger(value);
    if (!group->isCheckable() || !state || (*state != 0 && *state != 1))
        return WindowError::Refused;
    // setChecked emits toggled, and clicked is added by hand. An unchanged state emits nothing.
    if (group->isChecked() != (*state == 1)) {
        group->setChecked(*state == 1);
        Q_EMIT group->clicked(*state == 1);
    }
    return WindowError::None;
}

} // namespace

// Controls come back in tree order, each with its page; they are found afresh on each call.
std::vector<Control> controlsOf(QWidget* window) {
    std::vector<Control> found;
    collect(window, 0, pagesOf(sheetOf(window)), found);
    return found;
}

// An explicit page searches only that page. Page 0 tries controls outside pages, then the sheet's
// current page, then the lowest page that has the id. For example, id 1005 on pages 2 and 3 with
// page 3 on top gives page 3. Within one page, the first control in tree order wins.
QWidget* findControl(QWidget* window, const ControlAddress& address) {
    std::vector<Control> all = controlsOf(window);
    auto onPage = [&](int page) -> QWidget* {
        for (const auto& control : all)
            if (control.page == page && control.id == address.id)
                return control.widget;
        return nullptr;
    };
    if (address.page > 0)
        return onPage(address.page);
    if (QWidget* outside = onPage(0))
        return outside;
    if (int current = currentPageOf(sheetOf(window)); current > 0)
        if (QWidget* onCurrent = onPage(current))
            return onCurrent;
    // The strict '<' keeps the first control found when two share the lowest page.
    const Control* first = nullptr;
    for (const auto& control : all)
        if (control.id == address.id && (!first || control.page < first->page))
            first = &control;
    return first ? first->widget : nullptr;
}

// A kind set with setControlKind wins. The check box and radio tests come before the general
// button test, and an unmarked QStackedWidget falls through to "custom".
std::string kindOf(QWidget* control) {
    if (QString kind = control->property(kKindProperty).toString(); !kind.isEmpty())
        return kind.toStdString();
    if (qobject_cast<QCheckBox*>(control))
        return "check";
    if (qobject_cast<QRadioButton*>(control))
        return "radio";
    if (qobject_cast<QAbstractButton*>(control))
        return "button";
    if (qobject_cast<QLineEdit*>(control) || qobject_cast<QTextEdit*>(control) ||
        qobject_cast<QPlainTextEdit*>(control) || qobject_cast<QSpinBox*>(control))
        return "edit";
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->pixmap().isNull() ? "static" : "image";
    if (qobject_cast<QComboBox*>(control))
        return "combo";
    if (qobject_cast<QAbstractItemView*>(control))
        return "list";
    if (qobject_cast<QSlider*>(control))
        return "slider";
    if (qobject_cast<QProgressBar*>(control))
        return "progress";
    if (qobject_cast<QTabWidget*>(control))
        return "tabs";
    if (qobject_cast<QGroupBox*>(control))
        return "group";
    return "custom";
}

// A stack gives the window title of its current page. A custom widget gives its "text" property
// when it has one it can convert, and otherwise its window title.
std::string textOf(QWidget* control) {
    QString text;
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        text = button->text();
    else if (auto* line = qobject_cast<QLineEdit*>(control))
        text = line->text();
    else if (auto* rich = qobject_cast<QTextEdit*>(control))
        text = rich->toPlainText();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        text = plain->toPlainText();
    else if (auto* spin = qobject_cast<QSpinBox*>(control))
        text = spin->text();
    else if (auto* label = qobject_cast<QLabel*>(control))
        text = label->text();
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        text = combo->currentText();
    else if (auto* view = qobject_cast<QAbstractItemView*>(control))
        text = view->currentIndex().data().toString();
    else if (auto* slider = qobject_cast<QAbstractSlider*>(control))
        text = QString::number(slider->value());
    else if (auto* progress = qobject_cast<QProgressBar*>(control))
        text = QString::number(progress->value());
    else if (auto* tabs = qobject_cast<QTabWidget*>(control))
        text = tabs->tabText(tabs->currentIndex());
    else if (auto* stack = qobject_cast<QStackedWidget*>(control))
        text = stack->currentWidget() ? stack->currentWidget()->windowTitle() : QString();
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        text = group->title();
    else if (QVariant own = control->property("text"); own.canConvert<QString>())
        text = own.toString();  // a custom control that declares a text
    else
        text = control->windowTitle();
    // The text is returned as UTF-8.
    return text.toStdString();
}

ControlInfo describe(QWidget* window, const Control& control) {
    ControlInfo info;
    info.page = control.page;
    info.id = control.id;
    info.kind = kindOf(control.widget);
    info.text = textOf(control.widget);
    info.enabled = control.widget->isEnabled();
    info.checked = isChecked(control.widget);
    info.visible = isShown(control.widget, window, control.page);
    info.value = valueOf(control.widget);
    return info;
}

// The handler gets the first chance at every id, even one that matches an enabled button.
WindowError runCommand(QWidget* window, int id) {
    if (auto* holder = commandHandlerOf(window); holder && holder->handler) {
        // A copy, so that a handler that calls setCommandHandler while it runs does not destroy
        // the function being run.
        auto handler = holder->handler;  // it may replace itself while it runs
        if (handler(id))
            return WindowError::None;
    }
    // Uses the same page-0 search as findControl. A control with that id that is not a button
    // falls through to the dialog case below.
    if (auto* button = qobject_cast<QAbstractButton*>(findControl(window, {0, id}))) {
        if (!button->isEnabled())
            return WindowError::Refused;
        button->click();
        return WindowError::None;
    }
    // A message box answers only its own buttons.
    if (auto* dialog = qobject_cast<QDialog*>(window); dialog && !qobject_cast<QMessageBox*>(window)) {
        if (id == kIdOk) {
            dialog->accept();
            return WindowError::None;
        }
        if (id == kIdCancel) {
            dialog->reject();
            return WindowError::None;
        }
    }
    return WindowError::NoControl;
}

WindowError setValue(QWidget* control, std::string_view value) {
    // A disabled control of any kind is Refused before its value is parsed.
    if (!control->isEnabled())
        return WindowError::Refused;
    if (auto* check = qobject_cast<QCheckBox*>(control))
        return setCheckBox(check, value);
    if (auto* radio = qobject_cast<QRadioButton*>(control))
        return setRadioButton(radio, value);
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return setToggleButton(button, value);
    if (auto* line = qobject_cast<QLineEdit*>(control))
        return setLineEdit(line, value);
    if (auto* rich = qobject_cast<QTextEdit*>(control))
        return setTextEdit(rich, value);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        return setTextEdit(plain, value);
    if (auto* spin = qobject_cast<QSpinBox*>(control))
        return setSpinBox(spin, value);
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return setComboBox(combo, value);
    if (auto* view = qobject_cast<QAbstractItemView*>(control))
        return setItemView(view, value);
    if (auto* slider = qobject_cast<QSlider*>(control))
        return setSlider(slider, value);
    if (auto* tabs = qobject_cast<QTabWidget*>(control))
        return setTabs(tabs, value);
    // A stack that is not marked as a sheet cannot be set and ends as Refused.
    if (auto* stack = qobject_cast<QStackedWidget*>(control); stack && isMarked(stack, "sheet"))
        return setStack(stack, value);
    if (auto* group = qobject_cast<QGroupBox*>(control))
        return setGroup(group, value);
    return WindowError::Refused;
}

// Replaces the handler in the existing holder, or creates the holder once. An empty function
// leaves the holder in place but is skipped by runCommand.
void setCommandHandler(QWidget* window, std::function<bool(int)> handler) {
    auto* holder = commandHandlerOf(window);
    if (!holder)
        holder = new CommandHandlerHolder(window);
    holder->handler = std::move(handler);
}

} // namespace lumitra::platform::qt::controls
