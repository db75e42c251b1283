/*
 * Puts the panel's icon in the notification area and turns its clicks into command ids for the
 * panel window. A right-click builds the menu from kMenuItems and passes the chosen action's id to
 * sendCommand; a double-click passes the default command. The default is kept either as a menu
 * position, resolved through kMenuItems, or as a command id. setIcon and startAnimation do nothing
 * until create has succeeded. The timer only asks the TrayAnimation which icon to show, and
 * stopping puts back the icon it reports.
 */
#include "system_tray.h"

#include "artwork.h"
#include "lumitra/fpanel/panel_ids.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QWidget>

#include <array>

namespace lumitra::fpanel {

namespace {

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Menu 135, first popup; 0 marks a separator.
struct MenuItem {
    int id;
    std::string_view text;
    bool greyed;
};
// Positions count separators too, so the default position 3 resolves to kMenuItems[3],
// command::kShowPanel.
constexpr std::array<MenuItem, 6> kMenuItems{{
    {command::kAbout, text::kMenuAbout, true},
    {0, {}, false},
    {command::kStartConfiguration, text::kMenuConfiguration, false},
    {command::kShowPanel, text::kMenuShowPanel, false},
    {0, {}, false},
    {command::kExit, text::kMenuExit, false},
}};

constexpr std::array<int, 2> kAnimationIcons{artwork::icon::kAnimationFirst, artwork::icon::kAnimationSecond};

} // namespace

TrayIcon::TrayIcon(QWidget* mainWindow, std::function<void(int)> sendCommand)
    : mainWindow_(mainWindow), sendCommand_(std::move(sendCommand)) {
    animationTimer_.setInterval(static_cast<int>(kTrayAnimationStep.count()));
    connect(&animationTimer_, &QTimer::timeout, this, [this] { onAnimationTick(); });
    animation_.loadIcons(static_cast<int>(kAnimationIcons.size()));
}

TrayIcon::~TrayIcon() {
    animationTimer_.stop();
    if (icon_ && enabled_)
        icon_->hide();
}

bool TrayIcon::create(const QString& tip, int icon) {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    icon_ = std::make_unique<QSystemTrayIcon>(artwork::programIcon(icon));
    // The tip keeps at most its first 63 characters.
    icon_->setToolTip(tip.left(63));
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        notify(reason);
    });
    icon_->show();
    shownIconId_ = icon;
    enabled_ = true;
    return true;
}

void TrayIcon::setIcon(int iconId) {
    if (!enabled_)
        return;
    shownIconId_ = iconId;
    icon_->setIcon(artwork::programIcon(iconId));
}

void TrayIcon::setDefaultMenuItem(int item, bool byPosition) {
    defaultItem_ = item;
    defaultByPosition_ = byPosition;
}

int TrayIcon::defaultCommand() const {
    if (!defaultByPosition_)
        return defaultItem_;
    // An out-of-range position gives 0, a separator's id, so no menu action is marked as default.
    if (defaultItem_ < 0 || defaultItem_ >= static_cast<int>(kMenuItems.size()))
        return 0;
    return kMenuItems[static_cast<size_t>(defaultItem_)].id;
}

std::unique_ptr<QMenu> TrayIcon::createMenu(QWidget* parent) const {
    auto menu = std::make_unique<QMenu>(parent);
    const int defaultId = defaultCommand();
    for (const MenuItem& item : kMenuItems) {
        if (item.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(fromUtf8(item.text));
        action->setData(item.id);
        action->setEnabled(!item.greyed);
        if (item.id == defaultId)
            menu->setDefaultAction(action);
    }
    return menu;
}

void TrayIcon::notify(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::Context:
        showMenu();
        return;
    case QSystemTrayIcon::DoubleClick:
        // mainWindow_ is a QPointer, so after the window is destroyed it reads null and activation
        // is skipped.
        if (mainWindow_)
            mainWindow_->activateWindow();
        if (sendCommand_)
            sendCommand_(defaultCommand());
        return;
    default:
        return;
    }
}

void TrayIcon::showMenu() {
    std::unique_ptr<QMenu> menu = createMenu(mainWindow_);
    if (mainWindow_)
        mainWindow_->activateWindow();
    // exec blocks until an item is chosen or the menu is dismissed; dismissal returns null and no
    // command is sent.
    QAction* chosen = menu->exec(QCursor::pos());
    if (chosen && sendCommand_)
        sendCommand_(chosen->data().toInt());
}

void TrayIcon::startAnimation() {
    if (!enabled_)
        return;
    // Any running animation is stopped first so its icon is restored, making shownIconId_ the
    // steady icon rather than an animation frame.
    stopAnimation();
    if (animation_.start(shownIconId_, kTrayAnimationDuration, TrayAnimation::Clock::now()))
        animationTimer_.start();
}

void TrayIcon::stopAnimation() {
    animationTimer_.stop();
    if (auto before = animation_.stop())
        setIcon(*before);
}

void TrayIcon::onAnimationTick() {
    auto tick = animation_.tick(TrayAnimation::Clock::now());
    if (!tick)
        return;
    if (tick->stop) {
        stopAnimation();
        return;
    }
    // setIcon also records this animation icon as shownIconId_, which is why startAnimation stops
    // any earlier run before reading it.
    setIcon(kAnimationIcons[static_cast<size_t>(tick->iconIndex)]);
}

} // namespace lumitra::fpanel
