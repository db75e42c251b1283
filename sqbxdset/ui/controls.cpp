/*
 * Helpers that create Qt widgets under a parent, tag each with a numeric control id and object
 * name, and apply the behaviour the dialogs expect: buttons never auto-default, lists start
 * unselected and sliders move one step at a time. Also batch enable and show helpers, and a
 * message box whose text comes from the string table.
 */
#include "controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "lumitra/platform/qt/messagebox.h"
#include "lumitra/platform/qt/window.h"
#include "lumitra/sqbxdset/string_table.h"

namespace lumitra::sqbxdset {

namespace {

template <typename Widget>
Widget* tagged(Widget* widget, int id) {
    // kNoId skips tagging, so decorative labels and groups get neither an id nor an object name.
    if (id != kNoId) tagControl(widget, id);
    return widget;
}

}  // namespace

// The id with an "id" prefix, so 1014 becomes id1014 and the control can be found by that name
// with findChild.
QString controlObjectName(int id) { return QStringLiteral("id%1").arg(id); }

void tagControl(QWidget* widget, int id) {
    platform::qt::setControlId(widget, id);
    widget->setObjectName(controlObjectName(id));
}

QRadioButton* makeRadio(int id, const QString& text, QWidget* parent) {
    return tagged(new QRadioButton(text, parent), id);
}

QCheckBox* makeCheck(int id, const QString& text, QWidget* parent) { return tagged(new QCheckBox(text, parent), id); }

QPushButton* makeButton(int id, const QString& text, QWidget* parent) {
    auto* button = tagged(new QPushButton(text, parent), id);
    // Off, so Enter triggers only the button marked with setDefault, not whichever button has
    // focus.
    button->setAutoDefault(false);
    return button;
}

QLabel* makeLabel(int id, const QString& text, QWidget* parent) { return tagged(new QLabel(text, parent), id); }

QLineEdit* makeEdit(int id, int maxLength, QWidget* parent) {
    auto* edit = tagged(new QLineEdit(parent), id);
    edit->setMaxLength(maxLength);
    return edit;
}

QComboBox* makeList(int id, const QStringList& items, QWidget* parent) {
    auto* list = tagged(new QComboBox(parent), id);
    list->addItems(items);
    // Clears the first item that addItems selects automatically in an empty list.
    list->setCurrentIndex(-1);
    return list;
}

QGroupBox* makeGroup(int id, const QString& title, QWidget* parent) { return tagged(new QGroupBox(title, parent), id); }

QSlider* makeSlider(int id, int minimum, int maximum, QWidget* parent) {
    auto* slider = tagged(new QSlider(Qt::Horizontal, parent), id);
    slider->setRange(minimum, maximum);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    slider->setSingleStep(1);
    // The page step is 1 as well, so a click on the groove also moves one step.
    slider->setPageStep(1);
    return slider;
}

void enableAll(std::initializer_list<QWidget*> widgets, bool enabled) {
    for (QWidget* widget : widgets) widget->setEnabled(enabled);
}

void showAll(std::initializer_list<QWidget*> widgets, bool visible) {
    for (QWidget* widget : widgets) widget->setVisible(visible);
}

QString stringText(int stringId) { return QString::fromUtf8(loadString(stringId)); }

void showMessage(QWidget* owner, int stringId) {
    const QString message = stringText(stringId);
    // No box appears when the string table gives no text for the id.
    if (message.isEmpty()) return;
    platform::qt::messageBox(owner, message, stringText(text::kMessageCaption),
                             {platform::qt::MessageButtons::Ok, platform::qt::MessageIcon::Exclamation});
}

}  // namespace lumitra::sqbxdset
