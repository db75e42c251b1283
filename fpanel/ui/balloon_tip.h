#pragma once
// `BalloonTip`: the panel's tooltip, a small yellow balloon with a pointer on
// its left that follows the pointer over a tool and says what the tool does.
//
// The panel hands it every event of its window and controls (the relay)
// before handling them: a key press or a mouse button hides the tip; a
// move over a tool shows the tool's text at the pointer; a move anywhere
// else hides it.

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QWidget>

namespace lumitra::fpanel {

class BalloonTip : public QWidget {
public:
    static const QColor kFillColour;   // RGB(249, 254, 188)
    static const QColor kFrameColour;  // RGB(0, 106, 53)
    static const QColor kTextColour;   // black
    static constexpr int kFontHeight = 15;

    // A tip owned by `owner` (the panel), hidden until a tool asks for it.
    explicit BalloonTip(QWidget* owner);

    // Adds a tool with its text and colour (an invalid colour or black
    // means the default text colour). A control already in the table keeps
    // its first entry; false then.
    bool addTool(QWidget* control, const QString& text, QColor colour = QColor());

    // The relay: what the tip does with an event of the panel. Never
    // consumes the event.
    void relay(QObject* target, QEvent* event);

    QWidget* currentTool() const { return currentTool_; }
    const QString& currentText() const { return currentText_; }

    // The balloon's outline, and whether a text is drawn word-wrapped
    // because it is wider than the text rectangle.
    static QRegion balloonRegion(int width, int height);
    bool wraps(const QString& text) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Tool {
        QString text;
        QColor colour;
    };
    void showFor(QWidget* tool, QPoint globalPosition);
    void hideTip();

    QHash<QWidget*, Tool> tools_;
    QPointer<QWidget> currentTool_;
    QString currentText_;
    QColor currentColour_;
};

} // namespace lumitra::fpanel
