#pragma once
// Controls made with their template ids, so other programs and scripts can
// address them, and the program's message box.

#include <QString>
#include <QStringList>
#include <initializer_list>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QWidget;

namespace lumitra::sqbxdset {

// Static texts without an id of their own.
inline constexpr int kNoId = -1;

// Gives a control its id; its object name becomes "id" and the number, so
// code and tests of the program can find it too.
void tagControl(QWidget* widget, int id);
QString controlObjectName(int id);

QRadioButton* makeRadio(int id, const QString& text, QWidget* parent);
QCheckBox* makeCheck(int id, const QString& text, QWidget* parent);
QPushButton* makeButton(int id, const QString& text, QWidget* parent);
QLabel* makeLabel(int id, const QString& text, QWidget* parent);
QLineEdit* makeEdit(int id, int maxLength, QWidget* parent);
QComboBox* makeList(int id, const QStringList& items, QWidget* parent);
QGroupBox* makeGroup(int id, const QString& title, QWidget* parent);
// A slider with a tick at every step, moving one step by line and by page.
QSlider* makeSlider(int id, int minimum, int maximum, QWidget* parent);

void enableAll(std::initializer_list<QWidget*> widgets, bool enabled);
void showAll(std::initializer_list<QWidget*> widgets, bool visible);

// The text of a string id of the program's string table.
QString stringText(int stringId);

// The program's message box: string `stringId` with the caption of string
// 468 and the exclamation icon, owned by `owner`. An id without text shows
// nothing.
void showMessage(QWidget* owner, int stringId);

}  // namespace lumitra::sqbxdset
