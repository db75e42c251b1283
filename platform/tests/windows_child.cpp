// The helper program of the window tests: publishes windows of the kinds the
// programs have, and does what the tests ask of a second process.
//
//   core TITLE...                  plain windows (no Qt) that log what they are asked
//   qt-dialog TITLE                a dialog with a property sheet, exits 20 + its result
//   qt-hidden TITLE                a window that is never shown
//   qt-window TITLE                a window at 100,80 sized 320x200 that hides, shows,
//                                  moves, resizes, minimizes and stays on top on command,
//                                  and a second window "TITLE other" shown after it
//   message-box BUTTONS ICON CAPTION TEXT   exits with the answer
//   claim TITLE                    prints "won" or "lost", holds until stdin closes
//   raw-as-nobody PID SERIAL START ID      as user nobody, sends a command straight
//                                  to the socket; prints "answered" or "closed"
//
// Windows log to <LUMITRA_ROOT>/windows.log, one line an event.

#include "local_socket.h"
#include "window_protocol.h"

#include "lumitra/platform/environment.h"
#include "lumitra/platform/qt/messagebox.h"
#include "lumitra/platform/qt/window.h"
#include "lumitra/platform/windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace platform = lumitra::platform;
namespace qt = lumitra::platform::qt;
using platform::ControlAddress;
using platform::ControlInfo;
using platform::WindowError;

// Command ids the core windows treat specially.
constexpr int kDieWhileAnswering = 666;
// Makes the handler log "TITLE slow" and then sleep for a minute before recording the command,
// longer than any test waits.
constexpr int kAnswerSlowly = 777;
// Delays logging by 300 ms, so only a sender that waits for the handler sees the line right after
// it returns.
constexpr int kRecordAfterAWhile = 500;
// Answered with NoControl and never logged.
constexpr int kUnknownCommand = 9999;

// Opens the file anew for each line; O_APPEND places every line at the current end even when
// several helper processes log to the same file. If the open fails, the line is dropped silently.
void log(const std::string& line) {
    std::string path = (platform::Environment::current().root() / "windows.log").string();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    std::string entry = line + "\n";
    // A short write is not retried.
    [[maybe_unused]] auto written = ::write(fd, entry.data(), entry.size());
    ::close(fd);
}

class CoreWindow : public platform::WindowHandler {
public:
    explicit CoreWindow(std::string title) : title_(std::move(title)) {}

    // Special ids are checked in order. 666 kills the process before any reply goes out, 777 logs
    // "slow" and sleeps for a minute before logging, and 9999 returns at once. Any other id, 500
    // after a 300 ms pause, is logged as "TITLE command ID".
    WindowError command(int id) override {
        if (id == kDieWhileAnswering)
            ::kill(::getpid(), SIGKILL);
        if (id == kAnswerSlowly) {
            log(title_ + " slow");
            std::this_thread::sleep_for(std::chrono::seconds(60));
        }
        if (id == kUnknownCommand)
            return WindowError::NoControl;
        if (id == kRecordAfterAWhile)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        log(title_ + " command " + std::to_string(id));
        return WindowError::None;
    }
    std::optional<std::string> controlText(const ControlAddress& address) override {
        // Only id 1 exists, on any page; its text names the page, e.g. "Controls on page 2" for
        // address 2:1.
        if (address.id != 1)
            return std::nullopt;
        return title_ + " on page " + std::to_string(address.page);
    }
    WindowError setControl(const ControlAddress& address, std::string_view value) override {
        // Every set request is logged, whatever the id, before deciding; only id 1 accepts it.
        log(title_ + " set " + std::to_string(address.page) + ":" + std::to_string(address.id) + " " +
            std::string(value));
        return address.id == 1 ? WindowError::None : WindowError::Refused;
    }
    std::vector<ControlInfo> controls() override {
        // The first entry sets each field away from the second's: page 3, id 1234, disabled,
        // checked, invisible, value -5 and non-ASCII text.
        return {ControlInfo{3, 1234, "slider", "Lautstärke 음량", false, true, false, -5},
                ControlInfo{0, 1, "static", title_, true, false, true, 0}};
    }
    // A window on a screen left of the main one, for every field to cross.
    std::optional<platform::WindowState> state() override {
        // Visible, topmost, not active and minimized, at -1200,-4, sized 150x45, on a 1024x768
        // screen.
        return platform::WindowState{true, true, false, true, -1200, -4, 150, 45, 1024, 768};
    }
    void activate() override { log(title_ + " activate"); }
    void close() override { log(title_ + " close"); }

private:
    std::string title_;
};

int runCore(const std::vector<std::string>& titles) {
    // The PublishedWindow objects must outlive the loop below, so they are kept here; the process
    // therefore ends only by a signal, such as the death signal set in main or a test's kill.
    std::vector<std::unique_ptr<platform::PublishedWindow>> windows;
    for (const auto& title : titles)
        windows.push_back(std::make_unique<platform::PublishedWindow>(title, std::make_shared<CoreWindow>(title)));
    for (;;)
        ::pause();
}

// The dialog: controls outside the sheet, a sheet of two pages that both
// hold an edit 1005, and a log label 1020 that records what a person's
// actions set off.
int runDialog(int argc, char** argv, const QString& title) {
    QApplication application(argc, argv);
    qt::installWindowPublisher();

    QDialog dialog;
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* logLabel = new QLabel(&dialog);
    // Appends the event and a ';' to the label, so label 1020 holds the whole history, e.g.
    // "edited:x;finished;pressed;".
    auto note = [logLabel](const QString& event) { logLabel->setText(logLabel->text() + event + ";"); };
    // Gives the widget its control id and places it in the dialog's own layout, outside the sheet.
    auto add = [&](QWidget* widget, int id) {
        qt::setControlId(widget, id);
        layout->addWidget(widget);
        return widget;
    };

    auto* edit = new QLineEdit(QStringLiteral("initial"));
    add(edit, 1001);
    // These lambdas capture locals by reference; that holds because dialog.exec() runs inside this
    // frame and the dialog dies with it.
    QObject::connect(edit, &QLineEdit::textEdited, [&](const QString& text) { note("edited:" + text); });
    QObject::connect(edit, &QLineEdit::editingFinished, [&] { note("finished"); });
    auto* check = new QCheckBox(QStringLiteral("Check"));
    add(check, 1002);
    QObject::connect(check, &QCheckBox::clicked, [&](bool on) { note(on ? "check:on" : "check:off"); });
    auto* combo = new QComboBox;
    combo->addItems({"zero", "one", "two"});
    add(combo, 1003);
    QObject::connect(combo, &QComboBox::activated, [&](int index) { note("activated:" + QString::number(index)); });
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setValue(10);
    add(slider, 1004);
    // The value is read at release, so only the final position is noted, not every step of a drag.
    QObject::connect(slider, &QSlider::sliderReleased, [&] { note("released:" + QString::number(slider->value())); });
    auto* press = new QPushButton(QStringLiteral("&Press"));
    add(press, 1006);
    QObject::connect(press, &QPushButton::clicked, [&] { note("pressed"); });
    auto* never = new QPushButton(QStringLiteral("Never"));
    never->setEnabled(false);
    add(never, 1008);
    auto* progress = new QProgressBar;
    progress->setValue(42);
    add(progress, 1009);
    auto* secret = new QLabel(QStringLiteral("secret"));
    add(secret, 1012);
    secret->hide();

    auto* sheet = new QTabWidget;
    add(sheet, 1010);
    auto* first = new QWidget;
    auto* firstLayout = new QVBoxLayout(first);
    auto* firstEdit = new QLineEdit(QStringLiteral("first"));
    qt::setControlId(firstEdit, 1005);
    firstLayout->addWidget(firstEdit);
    auto* pageCheck = new QCheckBox(QStringLiteral("On the first page"));
    qt::setControlId(pageCheck, 1007);
    firstLayout->addWidget(pageCheck);
    sheet->addTab(first, QStringLiteral(" 등록 정보 "));
    auto* second = new QWidget;
    auto* secondLayout = new QVBoxLayout(second);
    auto* secondEdit = new QLineEdit(QStringLiteral("second"));
    // This is the same id as the edit on the first page; only the page tells the two apart.
    qt::setControlId(secondEdit, 1005);
    secondLayout->addWidget(secondEdit);
    for (int id : {1016, 1017}) {
        auto* radio = new QRadioButton(QStringLiteral("Radio %1").arg(id));
        qt::setControlId(radio, id);
        secondLayout->addWidget(radio);
    }
    auto* list = new QListWidget;
    list->addItems({"a", "b", "c"});
    qt::setControlId(list, 1018);
    secondLayout->addWidget(list);
    QObject::connect(list, &QListWidget::itemClicked, [&](QListWidgetItem* item) { note("item:" + item->text()); });
    sheet->addTab(second, QStringLiteral("부가서비스 설정"));

    // The label was created first so that note could capture it; it joins the layout last, below
    // the sheet.
    add(logLabel, 1020);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    // Handles 5001 to 5003 and returns false for any other id, leaving it unhandled.
    qt::setCommandHandler(&dialog, [&](int id) {
        switch (id) {
        case 5001: {
            QWidget* active = QApplication::activeWindow();
            // Records the title of the application's active window, or nothing after "active:"
            // when no window is active.
            note("active:" + (active ? active->windowTitle() : QString()));
            return true;
        }
        case 5002:
            dialog.setWindowTitle(title + " renamed");
            return true;
        case 5003: {
            // Opens a modal box from inside the command handler; the answer is noted only after
            // the box closes.
            int answer = qt::messageBox(&dialog, QStringLiteral("nested"), title + " nested",
                                        {qt::MessageButtons::OkCancel, qt::MessageIcon::Question});
            note("nested:" + QString::number(answer));
            return true;
        }
        default:
            return false;
        }
    });

    // A second top-level window, shown before the dialog's modal loop starts.
    QWidget other;
    other.setWindowTitle(title + " other");
    other.show();
    // exec gives 0 when rejected and 1 when accepted, so the process exits with 20 or 21.
    return 20 + dialog.exec();
}

int runHidden(int argc, char** argv, const QString& title) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(title);
    auto* label = new QLabel(QStringLiteral("hidden text"), &window);
    qt::setControlId(label, 1000);
    // Published but never shown, so its label 1000 exists only in a window that stays hidden.
    qt::publishWindow(&window);
    return application.exec();
}

// Commands of the qt-window: what a program does to its own window.
enum PlainWindowCommand {
    // The following values count up from here: kShow is 5102 and so on through kShowNormal at
    // 5108.
    kHide = 5101,
    kShow,
    kMoveTo37x41,
    kResizeTo480x360,
    kStayOnTop,
    kStopStayingOnTop,
    kMinimize,
    kShowNormal,
};

// Remembers whether the window was showing before the flag change, so a hidden window stays hidden
// afterwards.
void setStaysOnTop(QWidget& window, bool onTop) {
    // Changing a window's flags hides it; it shows again as it was.
    bool shown = window.isVisible();
    window.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (shown)
        window.show();
}

bool runPlainWindowCommand(QWidget& window, int id) {
    switch (id) {
    case kHide: window.hide(); return true;
    case kShow: window.show(); return true;
    // Keeps the current size and moves only the top-left corner to 37,41.
    case kMoveTo37x41: window.setGeometry(QRect(QPoint(37, 41), window.size())); return true;
    case kResizeTo480x360: window.resize(480, 360); return true;
    case kStayOnTop: setStaysOnTop(window, true); return true;
    case kStopStayingOnTop: setStaysOnTop(window, false); return true;
    case kMinimize: window.showMinimized(); return true;
    case kShowNormal: window.showNormal(); return true;
    default: return false;
    }
}

int runPlainWindow(int argc, char** argv, const QString& title) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(title);
    window.setGeometry(100, 80, 320, 200);
    // The handler captures window by reference; that holds because application.exec() runs in this
    // frame.
    qt::setCommandHandler(&window, [&window](int id) { return runPlainWindowCommand(window, id); });
    // Published before it is shown, so it is listed from the start.
    qt::publishWindow(&window);
    window.show();
    QWidget other;
    other.setWindowTitle(title + " other");
    qt::publishWindow(&other);
    other.show();
    return application.exec();
}

int runMessageBox(int argc, char** argv, const std::vector<std::string>& words) {
    QApplication application(argc, argv);
    // Any word other than the three named gives YesNoCancel.
    auto buttons = words[0] == "ok"            ? qt::MessageButtons::Ok
                   : words[0] == "ok-cancel"   ? qt::MessageButtons::OkCancel
                   : words[0] == "yes-no"      ? qt::MessageButtons::YesNo
                                               : qt::MessageButtons::YesNoCancel;
    // Any icon word other than "stop" gives Exclamation.
    auto icon = words[1] == "stop" ? qt::MessageIcon::Stop : qt::MessageIcon::Exclamation;
    // TEXT (words[3]) comes before CAPTION (words[2]), the order the nested box in runDialog uses
    // too; the answer becomes the exit code.
    return qt::messageBox(nullptr, QString::fromStdString(words[3]), QString::fromStdString(words[2]),
                          {buttons, icon});
}

int runClaim(const std::string& title) {
    // The claim object lives until the function returns, so the title stays claimed while stdin is
    // open.
    auto claim = platform::InstanceClaim::tryClaim(title);
    std::printf("%s\n", claim ? "won" : "lost");
    std::fflush(stdout);
    char byte;
    // Reads until end of file or an error, i.e. until the test closes the pipe.
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}

// Speaks the protocol directly, so that only the publisher's own check can
// turn it away.
int runRawAsNobody(int pid, uint32_t serial, uint64_t start, int id) {
    // The socket name is worked out from the pid before any privileges are dropped.
    std::string name = lumitra::platform::window_protocol::socketName(pid);
    // The group is dropped before the user, since after setuid the process could no longer change
    // its group; exit code 3 reports a failed drop.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0)
        return 3;
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    auto address = lumitra::platform::local_socket::abstractAddress(name);
    // A refused connection prints "closed", the same as one the publisher drops later.
    if (::connect(fd, address.get(), address.length) != 0) {
        std::printf("closed\n");
        return 0;
    }
    lumitra::platform::window_protocol::Request request;
    request.serial = serial;
    request.processStart = start;
    request.id = id;
    // The request is encoded with sequence number 1.
    std::string message = lumitra::platform::window_protocol::encodeRequest(1, request);
    ::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
    char reply[256];
    // A reply of any length prints "answered"; end of stream (0) or an error prints "closed".
    std::printf("%s\n", ::recv(fd, reply, sizeof reply, 0) > 0 ? "answered" : "closed");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Never outlive the test that started us.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Every mode needs at least one word after it; fewer arguments, an unknown mode or a wrong
    // word count all exit with 2.
    if (argc < 3)
        return 2;
    std::string mode = argv[1];
    // The words after the mode: titles, or the mode's parameters in order.
    std::vector<std::string> words(argv + 2, argv + argc);
    if (mode == "core")
        return runCore(words);
    if (mode == "qt-dialog")
        return runDialog(argc, argv, QString::fromStdString(words[0]));
    if (mode == "qt-hidden")
        return runHidden(argc, argv, QString::fromStdString(words[0]));
    if (mode == "qt-window")
        return runPlainWindow(argc, argv, QString::fromStdString(words[0]));
    if (mode == "message-box" && words.size() == 4)
        return runMessageBox(argc, argv, words);
    if (mode == "claim")
        return runClaim(words[0]);
    if (mode == "raw-as-nobody" && words.size() == 4)
        return runRawAsNobody(std::stoi(words[0]), static_cast<uint32_t>(std::stoul(words[1])),
                              std::stoull(words[2]), std::stoi(words[3]));
    return 2;
}

// Fontconfig, loaded by Qt, keeps a cache it never frees; that is not ours to
// report when the leak checker runs.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
