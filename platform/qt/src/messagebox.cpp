/*
 * Shows a modal message box with the requested icon, buttons captioned as on a Korean system, the
 * Gulim 9 dialog font, and control ids on its text and buttons. The box is published as a window
 * before its modal loop runs, and the id of the button chosen is returned.
 */
#include "lumitra/platform/qt/messagebox.h"

#include "lumitra/platform/qt/dialog_template.h"
#include "lumitra/platform/qt/window.h"
#include "lumitra/platform/windows.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace lumitra::platform::qt {

namespace {

struct ButtonSpec {
    QMessageBox::StandardButton standard;
    int id;
    const char* text;  // as the buttons of a Korean system read
};

constexpr ButtonSpec kOk{QMessageBox::Ok, kIdOk, "확인"};
constexpr ButtonSpec kCancel{QMessageBox::Cancel, kIdCancel, "취소"};
constexpr ButtonSpec kYes{QMessageBox::Yes, kIdYes, "예(&Y)"};
constexpr ButtonSpec kNo{QMessageBox::No, kIdNo, "아니오(&N)"};

std::vector<ButtonSpec> buttonsOf(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok: return {kOk};
    case MessageButtons::OkCancel: return {kOk, kCancel};
    case MessageButtons::YesNo: return {kYes, kNo};
    case MessageButtons::YesNoCancel: return {kYes, kNo, kCancel};
    }
    // An unlisted value falls back to OK alone.
    return {kOk};
}

QMessageBox::Icon iconOf(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::None: return QMessageBox::NoIcon;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Exclamation: return QMessageBox::Warning;
    case MessageIcon::Stop: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// A box without Cancel (other than OK alone) has no way out but its buttons:
// Escape and the close box do nothing.
class OnlyButtonsAnswer : public QObject {
public:
    using QObject::QObject;
    // Close events are ignored and swallowed and an Escape press is swallowed before the box sees
    // it; every other event passes on.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        return false;
    }
};

} // namespace

int messageBox(QWidget* parent, const QString& text, const QString& caption, MessageBoxStyle style) {
    // Declared before the box, so it is destroyed after it and outlives the box's use of it as a
    // filter.
    OnlyButtonsAnswer onlyButtons;
    // An empty caption takes the application's name.
    QMessageBox box(iconOf(style.icon), caption.isEmpty() ? QCoreApplication::applicationName() : caption, text,
                    QMessageBox::NoButton, parent);
    // Plain text, so markup in the message shows as written.
    box.setTextFormat(Qt::PlainText);
    // The system's message font of the programs' time: 굴림 9.
    box.setFont(dialogFont(DialogFont::Gulim9));
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        setControlId(label, kIdMessageText);

    std::vector<ButtonSpec> choices = buttonsOf(style.buttons);
    QAbstractButton* escape = nullptr;
    for (const auto& choice : choices) {
        QPushButton* button = box.addButton(choice.standard);
        button->setText(QString::fromUtf8(choice.text));
        setControlId(button, choice.id);
        // Cancel is the escape button, and a lone OK is its own; a YesNo box gets none and is
        // filtered instead.
        if (choice.id == kIdCancel || choices.size() == 1)
            escape = button;
    }
    box.setDefaultButton(choices.front().standard);
    if (escape)
        box.setEscapeButton(escape);
    else
        box.installEventFilter(&onlyButtons);

    // Published before exec, so requests can reach the box while its modal loop runs.
    publishWindow(&box);
    box.exec();

    if (QAbstractButton* clicked = box.clickedButton()) {
        for (const auto& choice : choices)
            if (box.button(choice.standard) == clicked)
                return choice.id;
    }
    // With no button clicked, a box with an escape button answers OK when OK is its only button
    // and Cancel otherwise; a YesNo box answers its last button, No.
    return escape ? (choices.size() == 1 ? kIdOk : kIdCancel) : choices.back().id;
}

} // namespace lumitra::platform::qt
