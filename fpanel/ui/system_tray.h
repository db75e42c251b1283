#pragma once
// `TrayIcon` (`CSystemTray`): the panel's icon in the notification area, with its menu
// (menu 135), its default item, the double-click that shows the panel, and
// the animation that runs while a connection is up.
//
// The menu's commands go to the panel window, which owns them; the tray
// only shows the menu and passes the chosen command on.

#include "lumitra/fpanel/tray_animation.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>
#include <memory>

class QMenu;
class QWidget;

namespace lumitra::fpanel {

class TrayIcon : public QObject {
public:
    static constexpr int kIconId = 135;
    static constexpr int kCallbackMessage = 1034;
    static constexpr int kMenuId = 135;
    static constexpr int kDefaultMenuPosition = 3;

    // Commands chosen in the menu or by a double-click go to `sendCommand`,
    // on behalf of `mainWindow`.
    TrayIcon(QWidget* mainWindow, std::function<void(int commandId)> sendCommand);
    // Remove: the icon leaves the notification area.
    ~TrayIcon() override;

    // Create: puts icon `icon` (a resource id: 128) with its tip in the
    // notification area, under the notification id kIconId. False when the
    // desktop has no notification area to put it in.
    bool create(const QString& tip, int icon);
    bool enabled() const { return enabled_; }

    // Set icon: changes the icon only (while enabled), by icon id.
    void setIcon(int iconId);
    int shownIcon() const { return shownIconId_; }
    // The default item, by position (or by command id).
    void setDefaultMenuItem(int item, bool byPosition);
    // The command the default item gives.
    int defaultCommand() const;

    // Icons 136 and 137 in turn, every 500 ms, for at most 1000 s.
    void startAnimation();
    void stopAnimation();
    bool animating() const { return animation_.running(); }

    // Menu 135's first popup, with the default item marked.
    std::unique_ptr<QMenu> createMenu(QWidget* parent) const;

    // The tray notifications: the right button shows the menu, a
    // double-click gives the default command; others are ignored.
    void notify(QSystemTrayIcon::ActivationReason reason);

private:
    void showMenu();
    void onAnimationTick();

    QPointer<QWidget> mainWindow_;
    std::function<void(int)> sendCommand_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    bool enabled_ = false;
    int defaultItem_ = kDefaultMenuPosition;
    bool defaultByPosition_ = true;
    int shownIconId_ = 0;
    TrayAnimation animation_;
    QTimer animationTimer_;
};

} // namespace lumitra::fpanel
