// Renders the panel window and the tray menu into PNG files for the
// documentation: the panel with its lamps dark and lit, with each set of
// sections, the balloon tip over a tool, the tray menu, the About box and
// the icons. Runs without a display (Qt offscreen) in the environment that
// LUMITRA_ROOT names, whose registry values it sets.
//
//   fpanel_screenshots OUTPUT_DIRECTORY

#include "about_dialog.h"
#include "artwork.h"
#include "balloon_tip.h"
#include "lumitra/facts/registry.h"
#include "lumitra/facts/texts.h"
#include "lumitra/facts/windows.h"
#include "lumitra/fpanel/panel_ids.h"
#include "lumitra/platform/registry.h"
#include "panel_dialog.h"
#include "system_tray.h"

#include "lumitra/platform/qt/dialog_template.h"
#include "lumitra/platform/qt/messagebox.h"
#include "lumitra/platform/qt/modal_grab.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <cstdio>
#include <initializer_list>
#include <memory>

namespace {

using namespace lumitra;
using namespace lumitra::fpanel;

// Set once in main from the single argument, before any picture is made; save joins each file name
// onto it.
QString outputDirectory;

// Writes one picture and reports it: the path on stdout when written, or a message on stderr and
// false when not, so callers can fold every result into one status.
bool save(const QPixmap& picture, const char* name) {
    const QString path = QDir(outputDirectory).filePath(QString::fromLatin1(name));
    if (!picture.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Waits until the window is on the (offscreen) screen.
bool exposed(QWidget* window) {
    // Gives up after QTest's default timeout; each caller decides whether a window that never
    // showed stops its picture.
    if (QTest::qWaitForWindowExposed(window))
        return true;
    std::fprintf(stderr, "a window did not show\n");
    return false;
}

// Stores the show string under the current user's settings key. When the key cannot be created,
// nothing is written, no message is printed, and the value already stored is left as it is.
void setShowValue(const char* show) {
    auto key = platform::RegistryKey::create(platform::Hive::CurrentUser, lumitra::facts::kSettingsKey);
    if (key)
        key->set("FPANELPANEL Show", platform::RegistryValue::string(show));
}

// The panel in view, as the menu item shows it, after these lamp commands.
std::unique_ptr<PanelDialog> panelWith(const char* show, std::initializer_list<int> commands) {
    // The order matters. The show value is written before the panel is built and initialised. The
    // panel must pass its first paint before kShowPanel is sent. A panel that never paints only
    // prints a warning, and its picture is still taken.
    setShowValue(show);
    auto panel = std::make_unique<PanelDialog>();
    panel->initialise();
    panel->show();
    if (!QTest::qWaitFor([&] { return panel->state().windowStage != WindowStage::BeforeFirstPaint; }))
        std::fprintf(stderr, "the panel was never painted\n");
    panel->handleCommand(command::kShowPanel);
    exposed(panel.get());
    // Lamp commands go to the visible panel one by one, in the order given.
    for (int id : commands)
        panel->handleCommand(id);
    return panel;
}

bool panelPictures() {
    bool ok = true;
    // The &= still calls each save after a failure, so every picture is attempted. The temporary
    // panel lives until the end of the statement, so it is still whole when grabbed.
    ok &= save(panelWith("EM", {})->grab(), "fpanel-lamps-dark.png");
    // The five lamp commands whose result is saved as the lit picture.
    const auto call = {lumitra::facts::panel_command::kDcd, lumitra::facts::panel_command::kDsr,
                       lumitra::facts::panel_command::kRes, lumitra::facts::panel_command::kRx,
                       lumitra::facts::panel_command::kErr};
    ok &= save(panelWith("EM", call)->grab(), "fpanel-lamps-lit.png");
    ok &= save(panelWith("M", {})->grab(), "fpanel-sections-tools.png");
    ok &= save(panelWith("E", {lumitra::facts::panel_command::kDcd, lumitra::facts::panel_command::kTx})->grab(),
               "fpanel-sections-lcd.png");
    return ok;
}

// The panel with the balloon tip of the firmware tool, composed as the
// screen shows them.
bool tipPicture() {
    auto panel = panelWith("EM", {});
    // The point (16, 14) lies inside the tool's face. The move is sent straight to the tool as if
    // the pointer had moved there, and the tip must be visible at once, with no event loop run in
    // between.
    QWidget* tool = panel->control(command::kToolFirmwareUpgrade);
    const QPoint pointer = tool->mapToGlobal(QPoint(16, 14));
    QMouseEvent move(QEvent::MouseMove, QPointF(16, 14), QPointF(pointer), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(tool, &move);
    BalloonTip* tip = panel->balloonTip();
    if (!tip->isVisible()) {
        std::fprintf(stderr, "the tip did not show\n");
        return false;
    }
    // Both geometries are in screen coordinates. Their union, grown by 4 pixels on every side, is
    // the picture, and every drawing offset subtracts its top-left corner.
    const QRect area = panel->geometry().united(tip->geometry()).adjusted(-4, -4, 4, 4);
    QPixmap picture(area.size());
    picture.fill(QColor(0x3a, 0x6e, 0xa5));
    QPainter painter(&picture);
    painter.drawPixmap(panel->geometry().topLeft() - area.topLeft(), panel->grab());
    // The clip keeps only the balloon's shape from the tip's grab, so the corners around the
    // pointer show the backdrop instead of the tip's rectangle.
    painter.setClipRegion(BalloonTip::balloonRegion(tip->width(), tip->height())
                              .translated(tip->geometry().topLeft() - area.topLeft()));
    painter.drawPixmap(tip->geometry().topLeft() - area.topLeft(), tip->grab());
    painter.end();
    return save(picture, "fpanel-tooltip.png");
}

bool trayMenuPicture() {
    auto panel = panelWith("EM", {});
    TrayIcon tray(panel.get(), {});
    tray.setDefaultMenuItem(TrayIcon::kDefaultMenuPosition, true);
    std::unique_ptr<QMenu> menu = tray.createMenu(nullptr);
    menu->popup(QPoint(40, 40));
    if (!exposed(menu.get()))
        return false;
    // Highlights the fourth entry; actions() counts separators as entries too.
    menu->setActiveAction(menu->actions().at(3));
    // The menu over a strip of taskbar with the panel's icon in it.
    const QPixmap items = menu->grab();
    // The menu gets 12 pixels of backdrop on each side, 4 above and 36 below, of which the bottom
    // 28 are the taskbar strip. For a menu 200 high the picture is 240 high, and the strip starts
    // at row 212.
    QPixmap picture(items.width() + 24, items.height() + 40);
    picture.fill(QColor(0x3a, 0x6e, 0xa5));
    QPainter painter(&picture);
    painter.drawPixmap(12, 4, items);
    painter.fillRect(QRect(0, picture.height() - 28, picture.width(), 28), QColor(0x20, 0x24, 0x2a));
    // The 20-pixel icon sits 4 pixels below the strip's top edge and ends 10 pixels from the right
    // edge.
    painter.drawPixmap(picture.width() - 30, picture.height() - 24, artwork::programIcon().pixmap(20, 20));
    painter.end();
    // Hidden before the unique_ptr deletes the menu at the end of the function.
    menu->hide();
    return save(picture, "fpanel-tray-menu.png");
}

bool aboutPicture() {
    AboutDialog about;
    about.show();
    if (!exposed(&about))
        return false;
    return save(about.grab(), "fpanel-about.png");
}

// The message the program shows when the terminal does not answer at start.
bool portBusyPicture() {
    auto text = [](std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); };
    // The message box is modal, so it is opened inside grabModalOpenedBy. A null result means no
    // picture was taken, and the && then skips writing a file.
    const QPixmap picture = lumitra::platform::qt::grabModalOpenedBy([&] {
        lumitra::platform::qt::messageBox(nullptr, text(lumitra::facts::kPortBusyText),
                                          text(lumitra::facts::kPanelTitle),
                                          {lumitra::platform::qt::MessageButtons::Ok,
                                           lumitra::platform::qt::MessageIcon::Exclamation});
    });
    return !picture.isNull() && save(picture, "fpanel-message-port-busy.png");
}

// Every icon of the buttons and the program, magnified, in rows.
bool iconSheet() {
    // Three rows of button icon ids, each one mapped to a picture by iconPainters. The longest row
    // has 14 ids.
    const std::initializer_list<std::initializer_list<int>> rows{
        {179, 180, 193, 194, 195, 196, 197, 198, 199, 200},
        {209, 220, 208, 212, 214, 216, 221, 217, 218, 223},
        {192, 161, 162, 224, 163, 201, 225, 202, 203, 226, 204, 205, 227, 206},
    };
    constexpr int kScale = 3;
    // Each cell is 108 pixels with a 4-pixel margin. A 26 by 25 tool icon tripled is 78 by 75, and
    // a 32 by 17 pill tripled is 96 by 51.
    constexpr int kCell = 36 * kScale;
    // The sheet is 14 cells wide for the longest row and 4 rows high: the three icon rows and one
    // row of program icons.
    QPixmap sheet(14 * kCell, 4 * kCell);
    sheet.fill(Qt::black);
    QPainter painter(&sheet);
    int y = 0;
    for (const auto& row : rows) {
        int x = 0;
        for (int id : row) {
            const QPixmap icon = artwork::buttonIcon(id);
            painter.drawPixmap(QRect(x + 4, y + 4, icon.width() * kScale, icon.height() * kScale), icon);
            x += kCell;
        }
        y += kCell;
    }
    int x = 0;
    for (int id : {artwork::icon::kProgram, artwork::icon::kAnimationFirst, artwork::icon::kAnimationSecond}) {
        // The 32-pixel program pictures are scaled up to 96 rather than drawn at 96, so they are
        // magnified pixel by pixel like the button icons.
        painter.drawPixmap(x + 4, y + 4, artwork::programIcon(id).pixmap(32, 32).scaled(96, 96));
        x += kCell;
    }
    painter.end();
    return save(sheet, "fpanel-icons.png");
}

} // namespace

int main(int argc, char** argv) {
    // Read before QApplication is built, because QApplication removes the Qt options it recognises
    // from argv.
    const bool userChoseStyle = lumitra::platform::qt::styleChosenByUser(argc, argv);
    QApplication application(argc, argv);
    lumitra::platform::qt::applyClassicLook(userChoseStyle);
    // Checked after QApplication has taken its own options, so argc counts only the remaining
    // arguments.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fpanel_screenshots OUTPUT_DIRECTORY\n");
        return 2;
    }
    outputDirectory = QString::fromLocal8Bit(argv[1]);
    // Creates any missing parent directories too. A directory that cannot be made shows up later
    // as failed saves.
    QDir().mkpath(outputDirectory);
    // The program's dialog colours.
    QPalette colours = QApplication::palette();
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::WindowText, QColor(0, 255, 51));
    application.setPalette(colours);

    bool ok = panelPictures();
    ok &= tipPicture();
    ok &= trayMenuPicture();
    ok &= aboutPicture();
    ok &= portBusyPicture();
    ok &= iconSheet();
    // Exit codes: 2 for a wrong argument count, 1 when any picture failed, 0 when all were
    // written.
    return ok ? 0 : 1;
}
