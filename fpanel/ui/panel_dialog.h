#pragma once
// The panel window (dialog 102): a borderless replica of the terminal's
// front panel, drawn from the panel's own bitmaps. A title strip and up to
// five bands: the LCD with its lamps, the protocol buttons, two text fields
// and the tools. It shows the lamp state, carries the tool buttons, and
// handles every command of the window: the lamp commands of the driver
// events and the link agent, the tool and section buttons, and the tray
// menu's commands (the menu belongs to the panel window).
//
// The window is published under its title, so other programs reach it by
// title: each lamp image carries its control id, shown while the lamp is
// dark and hidden while it is lit.

#include "lumitra/driver/driver_control.h"
#include "lumitra/fpanel/panel_settings.h"
#include "lumitra/fpanel/panel_state.h"

#include <QDialog>
#include <QHash>
#include <QPoint>
#include <QTimer>

#include <functional>

class QLabel;
class QPushButton;

namespace lumitra::fpanel {

class BalloonTip;
class IconButton;

class PanelDialog : public QDialog {
public:
    // What the panel asks of the program around it; any may be left empty.
    struct Hooks {
        std::function<void()> startTrayAnimation;
        std::function<void()> stopTrayAnimation;
        // A new try at the driver when it could not be opened.
        std::function<void()> retryDriver;
        std::function<void(driver::DriverControl)> driverControl;
        // "ATB0" / "ATB5" on the terminal.
        std::function<bool(int protocol)> setProtocol;
        // The panel has ended (exit, command 2, event 101): the program ends.
        std::function<void()> ended;
    };

    // The dialog's template: every control made and named, the section
    // flags at their defaults. Nothing is shown yet.
    explicit PanelDialog(Hooks hooks = {}, QWidget* parent = nullptr);
    ~PanelDialog() override;

    // Dialog initialisation: title, tooltips, icons, the start-up place
    // (out of sight, 1 by 23), "FPANEL View" = "1", the start-up settings,
    // the layout, and publishing under the title.
    void initialise();

    // When there is no notification area to live in, the first paint shows
    // the panel instead of hiding it, so a person can still reach it.
    void setKeepInView(bool keep) { keepInView_ = keep; }

    // Every command of the window. False for ids the panel does not know.
    bool handleCommand(int id);

    // Tray menu "Lumitra 관리자 보기" (and the double-click on the icon),
    // the close button, menu "마침", and the end of the panel (command 2,
    // driver event 101). Showing from the tray activates the panel, so its
    // icons follow the pointer and Enter and Esc work at once; the panel that
    // stays in view for want of a tray is shown without taking the focus.
    enum class Activation { Activate, KeepFocusElsewhere };
    void showPanel(Activation activation = Activation::Activate);
    void hidePanel();
    void exitPanel();
    void endPanel();

    const PanelState& state() const { return state_; }
    const SectionFlags& sections() const { return sections_; }
    int protocol() const { return protocol_; }
    bool activityTimerActive() const { return activityTimer_.isActive(); }

    // A control of the dialog by id (lamp images, backgrounds, buttons).
    QWidget* control(int id) const { return controls_.value(id); }
    IconButton* iconButton(int id) const;
    BalloonTip* balloonTip() const { return balloonTip_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTemplate();
    QLabel* addImage(int id, const QPixmap& pixmap, QPoint position);
    IconButton* addIconButton(int id, int overIcon, int normalIcon, QPoint position);
    void addHiddenButton(int id);
    void addTooltips();

    void onLampCommand(LampCommand command);
    void onActivityTick();
    void applyEffects(const LampEffects& effects);
    void refresh(LedState changed = 0);
    void afterFirstPaint();

    void layoutSections();
    void placeSection(Section section);
    void sectionOff(Section section);
    void updateSectionToggleIcons();
    void selectProtocol(int protocol);
    void updateProtocolIcons();
    void showAbout();
    void launch(int toolButton);

    Hooks hooks_;
    PanelState state_;
    SectionFlags sections_;
    int protocol_ = kProtocolDefault;
    bool keepInView_ = false;
    bool firstPaintSeen_ = false;
    QTimer activityTimer_;
    QHash<int, QWidget*> controls_;
    BalloonTip* balloonTip_ = nullptr;
    // Dragging by hand where the window system offers no move of its own.
    bool dragging_ = false;
    QPoint dragOffset_;
};

} // namespace lumitra::fpanel
