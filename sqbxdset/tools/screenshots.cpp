// Renders the pages and dialogs of sqbxdset into PNG files, for the
// documentation: each model family, and a 하나로통신 line, against a terminal
// on a pseudo-terminal that hands out a sample record.
//
//   sqbxdset_screenshots OUTPUT_DIRECTORY

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <filesystem>

#include "about_dialog.h"
#include "advanced_dialogs.h"
#include "lumitra/devicelink/port_lookup.h"
#include "lumitra/devicelink/terminal_model.h"
#include "lumitra/platform/qt/dialog_template.h"
#include "lumitra/platform/serial.h"
#include "lumitra/sqbxdset/packed_decimal.h"
#include "lumitra/sqbxdset/string_table.h"
#include "lumitra/sqbxdset/transfer_text.h"
#include "lumitra/testsupport/temporary_root.h"
#include "controls.h"
#include "main_dialog.h"
#include "page1_multiple_numbers.h"
#include "page2_switch_type.h"
#include "page3_product_info.h"
#include "property_sheet.h"
#include "scripted_terminal.h"
#include "session.h"

namespace {

using namespace lumitra;
using namespace lumitra::sqbxdset;
using testing::ScriptedTerminal;

// One set of pictures. The name prefixes every file, the variant chooses which terminal keys are
// installed, and hanaro changes the record's switch-type byte and skips the advanced dialog.
struct Scene {
    const char* name;
    PageVariant variant;
    bool hanaro;
};

// Each scene is rendered in turn. The last scene reuses the Standard variant with hanaro set, so
// it differs from the first only in its sample record and in having no advanced-dialog picture.
constexpr Scene kScenes[] = {
    {"qbx320d", PageVariant::Standard, false},
    {"qbx330dx", PageVariant::Qbx330dx, false},
    {"qp9000dlx", PageVariant::Qp9000dlx, false},
    {"qbx150d", PageVariant::Qbx150d, false},
    {"hanaro", PageVariant::Standard, true},
};

// A record as a subscriber with the multiple-number service might hold it.
ConfigRecord sampleRecord(bool hanaro) {
    // Starts value-initialised; only the fields written below hold sample values.
    ConfigRecord record{};
    // The only byte that depends on the scene: 4 for the hanaro scene, 2 for the others.
    record[offset::kSwitchType] = hanaro ? 4 : 2;
    record[offset::kDiallingMethod] = 1;
    record[offset::kKorvanisMode] = 3;
    record[offset::kMultipleNumberService] = 1;
    record[offset::kCallWaitingTone] = 3;
    // Eight bytes copied in order from offset::kRingTypes onward.
    const uint8_t ringTypes[] = {1, 2, 3, 4, 2, 3, 4, 5};
    std::copy(std::begin(ringTypes), std::end(ringTypes), record.begin() + offset::kRingTypes);
    record[offset::kVolumes] = 0x57;
    record[offset::kPhonePortVolume] = 0x30;
    record[offset::kRingVolume] = 3;
    record[offset::kSpeakerphoneVolume] = 4;
    // Eight slots of eight packed bytes each. Slot n starts at kSubscriberNumbers + 8 * n, so slot
    // 4 starts 32 bytes in. Empty entries still go through writePackedDigits, so every slot is
    // written the same way.
    const char* numbers[] = {"0215551234", "0215551235", "", "", "0215551236", "", "", ""};
    for (size_t n = 0; n < 8; ++n)
        writePackedDigits(numbers[n], std::span<uint8_t>(record).subspan(offset::kSubscriberNumbers + 8 * n, 8));
    // The two sub-number fields are two packed bytes each; the telephone number below takes eight.
    writePackedDigits("11", std::span<uint8_t>(record).subspan(offset::kSubNumberPort1, 2));
    writePackedDigits("22", std::span<uint8_t>(record).subspan(offset::kSubNumberPort2, 2));
    writePackedDigits("0215550000", std::span<uint8_t>(record).subspan(offset::kTelephoneNumber, 8));
    return record;
}

// Only the first model whose pageVariant equals the variant's integer value is installed. It goes
// on COM2, the port renderScene later maps to the scripted terminal.
void installTerminalKeys(PageVariant variant) {
    for (const auto& info : devicelink::kTerminalModels) {
        if (info.pageVariant == static_cast<int>(variant)) {
            testing::installTerminal(info.code, info.hardwareKey, "COM2");
            return;
        }
    }
}

// Grabs the widget as it is drawn now into DIRECTORY/sqbxdset-NAME.png, so "qbx150d-numbers"
// becomes sqbxdset-qbx150d-numbers.png. Prints wrote or FAILED with the path and returns the
// result for the exit status.
bool save(QWidget* widget, const QDir& directory, const QString& name) {
    const QString file = directory.filePath(QStringLiteral("sqbxdset-%1.png").arg(name));
    const bool saved = widget->grab().save(file);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
    return saved;
}

bool renderScene(const Scene& scene, const QDir& directory) {
    installTerminalKeys(scene.variant);
    // Built before the terminal so that the lambda captures a finished copy.
    const std::string answer = encodeTransferText(sampleRecord(scene.hanaro)) + ScriptedTerminal::ok();
    // AT#LD gets the encoded sample record followed by the OK reply, AT#V gets a version line, and
    // any other line gets only OK.
    ScriptedTerminal terminal([answer](const std::string& line) -> std::string {
        if (line == "AT#LD") return answer;
        if (line == "AT#V") return "\r\n0262\r\n" + ScriptedTerminal::ok();
        return ScriptedTerminal::ok();
    });
    // Routes the port name COM2, the one installTerminalKeys registered, to the scripted
    // terminal's device.
    platform::SerialPort::mapPort("COM2", terminal.device());

    Session session;
    ConfigurationDialog dialog(session);
    // A failed probe abandons the scene before any file is written, and main counts it as a
    // failure.
    if (!dialog.probe()) return false;
    dialog.initialise();
    dialog.show();
    const QString name = QString::fromUtf8(scene.name);
    bool ok = true;
    const char* pages[] = {"product", "switch-type", "numbers"};
    // pages[] must stay in sheet index order, because each name labels the page at that index.
    // Processing events before the grab lets the newly current page lay out and paint.
    for (int page = 0; page < 3; ++page) {
        dialog.sheet()->setCurrentIndex(page);
        QApplication::processEvents();
        // ok comes after &&, so save still runs after an earlier failure.
        ok = save(&dialog, directory, QStringLiteral("%1-%2").arg(name, QString::fromUtf8(pages[page]))) && ok;
    }
    // The hanaro scene has no advanced-dialog picture.
    if (!scene.hanaro) {
        auto advanced = makeAdvancedSettingsDialog(session, &dialog);
        advanced->show();
        QApplication::processEvents();
        ok = save(advanced.get(), directory, name + QStringLiteral("-advanced")) && ok;
    }
    return ok;
}

// Shows the program's message box of a string id over `owner` and takes its
// picture before closing it.
bool saveMessage(QWidget* owner, int stringId, const QDir& directory, const QString& name) {
    bool ok = false;
    // The zero-delay timer is queued before the box opens. When it fires it takes whichever widget
    // is modal at that moment, saves it and closes it. ok becomes true only when such a box was
    // found and saved.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        QApplication::processEvents();
        ok = save(box, directory, name);
        box->close();
    });
    showMessage(owner, stringId);
    return ok;
}

// The messages a user meets: no record read, and a save refused while the
// telephone is in use.
bool renderMessages(const QDir& directory) {
    // A bare widget that is never shown owns both boxes.
    QWidget owner;
    bool ok = saveMessage(&owner, text::kNoRecord, directory, QStringLiteral("message-no-record"));
    ok = saveMessage(&owner, text::kTelephoneInUse, directory, QStringLiteral("message-telephone-in-use")) && ok;
    return ok;
}

}  // namespace

// Exits with 2 on a usage error or a missing directory, 1 when the environment cannot be made or
// any picture failed, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    // Its own throw-away environment, so the user's is never touched.
    const testsupport::TemporaryRoot environment;
    // An empty path means the temporary root could not be made.
    if (environment.path().empty()) {
        std::fprintf(stderr, "cannot make a temporary environment\n");
        return 1;
    }
    // Read before QApplication is constructed, because QApplication removes the Qt options it
    // recognises, such as -style, from argv.
    const bool userChoseStyle = platform::qt::styleChosenByUser(argc, argv);
    QApplication application(argc, argv);
    platform::qt::applyClassicLook(userChoseStyle);
    const QDir directory(QString::fromLocal8Bit(argv[1]));
    if (!directory.exists()) {
        std::fprintf(stderr, "no directory %s\n", argv[1]);
        return 2;
    }
    bool ok = true;
    // Every scene runs even after a failure; a single failed picture makes the exit code 1.
    for (const Scene& scene : kScenes) ok = renderScene(scene, directory) && ok;
    AboutDialog about;
    about.show();
    QApplication::processEvents();
    ok = save(&about, directory, QStringLiteral("about")) && ok;
    ok = renderMessages(directory) && ok;
    return ok ? 0 : 1;
}
