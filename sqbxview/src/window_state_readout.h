#pragma once
// A control that is not part of the dialog: it reads out the state of its
// window for scripts and tests, which otherwise cannot see whether the
// notifier is shown, where, and whether it stays on top. Published windows
// list it among their controls; its text is, for example,
// "visible=1 topmost=1 x=630 y=20 width=150 height=45 screen=800x600".

#include <QString>
#include <QWidget>

namespace sqbxview {

// Outside the range of the dialog's own control ids.
inline constexpr int kWindowStateId = 0xFFFE;

class WindowStateReadout : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    explicit WindowStateReadout(QWidget* window);

    QString text() const;
};

} // namespace sqbxview
