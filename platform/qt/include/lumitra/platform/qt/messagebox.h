#pragma once
// Message boxes as the programs show them: a caption, a text, one of four
// button sets and an icon. The box is a published window titled with the
// caption; its text is control kIdMessageText and its buttons carry the
// Windows ids, so another program can read it and answer it like a person
// ("send CAPTION 1").

#include <QString>

class QWidget;

namespace lumitra::platform::qt {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageIcon { None, Information, Exclamation, Stop, Question };

struct MessageBoxStyle {
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
};

// Shows the box modally (owned by parent, or by no window) and returns the id
// of the button that ended it: kIdOk, kIdCancel, kIdYes or kIdNo. An empty
// caption shows the application's name. The text is shown as plain text.
// Escape and the close box answer Cancel (OK in a box with only OK); a Yes/No
// box can only be answered with one of its buttons.
int messageBox(QWidget* parent, const QString& text, const QString& caption, MessageBoxStyle style = {});

} // namespace lumitra::platform::qt
