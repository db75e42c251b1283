// The checker's report, line by line, read from the built program's window in
// a PC built for each test with lumienv.

#include "lumitra/footprint/locations.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/windows.h"
#include "lumitra/testsupport/child_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace platform = lumitra::platform;
using lumitra::testsupport::ChildProcess;
using lumitra::testsupport::runToEnd;
using lumitra::testsupport::waitUntil;
using Lines = std::vector<std::string>;

// The checker's window is found by this title. kRun is the command that starts a check, and
// kReportList is the id of the report list.
constexpr const char* kTitle = "Lumitra ISDN 설치 확인";
constexpr int kRun = 1;
constexpr int kReportList = 1001;

// The report's lines as the program shows them.
const std::string kStart = "시작...";
const std::string kWindows95 = "운영체계는  Windows 95 입니다...";
const std::string kWindows98 = "운영체계는  Windows 98 입니다...";
const std::string kWindowsUnknown = "운영체계는  Windows Unknown 입니다...";
const std::string kAdapter = "전화접속어뎁터가 설치되어 있습니다...";
const std::string kTcpIp = "TCP/IP 프로토콜이 설치되어 있습니다...";
const std::string kRemoveAdapter = "***제어판/네트워크에서 전화접속어뎁터를 제거하십시오...";
const std::string kInstallFromDiskette = "***재부팅 후 제공된 디스켓에서 MSISDN11.EXE 또는 MSDUN12.EXE를 설치하십시오...";
const std::string kAddAdapter = "***재부팅 후 제어판/네트워크에서 전화접속어뎁터를 추가, TCP/IP 프로토콜을 추가 하십시오....";
const std::string kTwoModems = "COM 포트에 두개의 모뎀이 잘 설치되어 있습니다...";
const std::string kModemsIncomplete = "COM 포트에 두개의 모뎀이 불안전하게 설치되어 있습니다...";
const std::string kManual = "Lumitra ISDN 드라이브가 수동으로 설치되어 있습니다...";
const std::string kManualIncomplete = "Lumitra ISDN 드라이브의 수동설치가 불안전합니다...";
const std::string kInfIncomplete = "설치정보 파일(INF)이 불안전하게 설치되어 있습니다...";
const std::string kDone = "완료...";
// Builds the report line for an absent file.
std::string missing(const std::string& file) {
    return file + " 파일이 존재하지 않습니다...";
}

// Unlike the footprint tests, any non-zero status fails the test here.
void lumienv(const std::vector<std::string>& args) {
    const auto result = runToEnd("lumienv", args);
    ASSERT_EQ(result.status, 0) << result.err;
}

fs::path hostPath(const std::string& windowsPath) {
    return platform::Environment::current().resolve(windowsPath).value();
}

class CheckerProgram : public ::testing::Test {
protected:
    // Every test starts from an initialised PC with dial-up installed, so the general lines read
    // 98, adapter and TCP/IP unless the test changes them.
    void SetUp() override {
        lumienv({"init"});
        lumienv({"install-dialup"});
    }

    // Starts the checker on the PC as the test has built it.
    void start() {
        // Starts a new checker process, then polls for its window by title. If waitUntil gives up,
        // the checker's error output is shown.
        checker_.emplace("qbxcheck", std::vector<std::string>{});
        ASSERT_TRUE(waitUntil([&] { return (window_ = platform::findWindow(kTitle)).has_value(); }))
            << checker_->standardError();
    }

    // Presses 실행 and reads the list from the top, one line at a time.
    Lines run() {
        // Presses the run command, then selects rows 0, 1, 2 and so on in turn. The first row that
        // cannot be selected ends the report, and a row whose text cannot be read is recorded as
        // "?" so the mismatch shows.
        EXPECT_EQ(platform::sendCommand(*window_, kRun), platform::WindowError::None);
        Lines lines;
        for (int row = 0;; ++row) {
            if (platform::setControl(*window_, {0, kReportList}, std::to_string(row)) != platform::WindowError::None)
                break;
            lines.push_back(platform::controlText(*window_, {0, kReportList}).value_or("?"));
        }
        return lines;
    }

    // Reads a box's checked state from the window's control list; an id not found fails the test
    // and reads as unticked.
    bool ticked(int box) {
        for (const auto& control : platform::listControls(*window_).value_or(std::vector<platform::ControlInfo>{}))
            if (control.id == box)
                return control.checked;
        ADD_FAILURE() << "no check box " << box;
        return false;
    }

    // Ticks or clears a box by writing "1" or "0" to its control.
    void tick(int box, bool on = true) {
        ASSERT_EQ(platform::setControl(*window_, {0, box}, on ? "1" : "0"), platform::WindowError::None);
    }

    // Both are optional because the process and its window exist only after start(); window_ stays
    // empty if the window never appears.
    std::optional<ChildProcess> checker_;
    std::optional<platform::WindowRef> window_;
};

TEST_F(CheckerProgram, WithNothingTickedReportsTheGeneralLinesOnly) {
    start();
    EXPECT_EQ(run(), (Lines{kStart, kWindows98, kAdapter, kTcpIp, kDone}));
}

TEST_F(CheckerProgram, ACompleteQbx320dInstallationIsTickedAndReportedWhole) {
    lumienv({"install-driver", "QBX320D", "--pnp"});
    start();
    // 1002 is QBX320D's box; the other model boxes stay clear.
    EXPECT_TRUE(ticked(1002));
    for (int other : {1003, 1004, 1005, 1006})
        EXPECT_FALSE(ticked(other)) << other;
    const Lines report{kStart,
                       kWindows98,
                       kAdapter,
                       kTcpIp,
                       "Lumitra QBX320D...",
                       "Plug And Play로 QBX320D 드라이브가 설치되어 있습니다...",
                       "QBX320D 드라이브가 설치되어 있습니다...",
                       kTwoModems,
                       kDone};
    EXPECT_EQ(run(), report);
    // The second run returns the same lines rather than adding them after the first report.
    EXPECT_EQ(run(), report) << "a second run shows the report once";
}

TEST_F(CheckerProgram, EveryKeyOfAnOldAndNewQbx330dxInstallationAndManualEntries) {
    lumienv({"install-driver", "QBX330DX", "--pnp", "--old", "--manual"});
    start();
    EXPECT_EQ(run(), (Lines{kStart, kWindows98, kAdapter, kTcpIp, "Lumitra QBX330DX...",
                            "QBX330DX Old 드라이브가 설치되어 있습니다...",
                            "Plug And Play로 Old QBX330DX 드라이브가 설치되어 있습니다...",
                            "Plug And Play로 QBX330DX 드라이브가 설치되어 있습니다...",
                            "QBX330DX 드라이브가 설치되어 있습니다...", kTwoModems, kManual, kDone}));
    // Installing again while the checker is open, with no modem entries and no INF copy, keeps
    // twelve lines; the manual-install line, the eleventh, becomes kManualIncomplete.
    lumienv({"install-driver", "QBX330DX", "--manual", "--modems", "0", "--inf-copies", "0"});
    const Lines report = run();
    ASSERT_EQ(report.size(), 12u);
    EXPECT_EQ(report[10], kManualIncomplete);
}

TEST_F(CheckerProgram, OneOrThreeModemEntriesAreIncomplete) {
    lumienv({"install-driver", "QBX320D", "--modems", "1"});
    start();
    const Lines oneModem{kStart, kWindows98, kAdapter, kTcpIp, "Lumitra QBX320D...",
                         "QBX320D 드라이브가 설치되어 있습니다...", kModemsIncomplete, kDone};
    EXPECT_EQ(run(), oneModem);
    lumienv({"install-driver", "QBX320D", "--modems", "2", "--inf-copies", "0"});
    // The two added entries join the one already there, making three, which is reported like one;
    // two is complete, and one or three are not.
    EXPECT_EQ(run(), oneModem) << "three entries";
}

TEST_F(CheckerProgram, AnInfCopyTwiceOrNoneIsIncomplete) {
    lumienv({"install-driver", "QBX320D", "--pnp"});
    const fs::path copy = hostPath("C:\\WINDOWS\\INF\\oem0.inf");
    const fs::path other = hostPath("C:\\WINDOWS\\INF\\OTHER\\LumitraQBX320D.INF");
    fs::create_directories(other.parent_path());
    // A second copy under OTHER gives the QBX320D INF two copies, which is reported as incomplete;
    // removing both copies later gives the same report.
    fs::copy_file(copy, other);
    start();
    const Lines incomplete{kStart,
                           kWindows98,
                           kAdapter,
                           kTcpIp,
                           "Lumitra QBX320D...",
                           "Plug And Play로 QBX320D 드라이브가 설치되어 있습니다...",
                           "QBX320D 드라이브가 설치되어 있습니다...",
                           kTwoModems,
                           kInfIncomplete,
                           kDone};
    EXPECT_EQ(run(), incomplete) << "once as oem*.inf and once under other";
    fs::remove(copy);
    fs::remove(other);
    EXPECT_EQ(run(), incomplete) << "no copy";
}

TEST_F(CheckerProgram, AMissingUserInterfaceLibraryIsReportedForTheQbx310dOnly) {
    lumienv({"install-driver", "QBX310D", "--pnp"});
    lumienv({"install-driver", "QBX330DX", "--pnp"});
    // QBX310D reports its missing QBXUI.DLL, and QBX330DX its missing QBXBACP.EXE. SQBXUI.DLL is
    // removed too, but no model reports it.
    fs::remove(hostPath("C:\\WINDOWS\\SYSTEM\\QBXUI.DLL"));
    fs::remove(hostPath("C:\\WINDOWS\\SYSTEM\\SQBXUI.DLL"));
    fs::remove(hostPath("C:\\WINDOWS\\SYSTEM\\QBXBACP.EXE"));
    start();
    EXPECT_EQ(run(), (Lines{kStart, kWindows98, kAdapter, kTcpIp, "Lumitra QBX310D...",
                            "QBX310D Old 드라이브가 설치되어 있습니다...",
                            "Plug And Play로 QBX310D 드라이브가 설치되어 있습니다...", kTwoModems,
                            missing("QBXUI.DLL"), "Lumitra QBX330DX...",
                            "Plug And Play로 QBX330DX 드라이브가 설치되어 있습니다...",
                            "QBX330DX 드라이브가 설치되어 있습니다...", kTwoModems, missing("QBXBACP.EXE"), kDone}));
}

TEST_F(CheckerProgram, ATickedModelThatIsNotInstalledReportsEverythingMissing) {
    start();
    // Ticking a model that was never installed reports its driver as absent, its modem entries as
    // incomplete and each of its files as missing. The tick is cleared before the next model is
    // ticked, so only one model is reported.
    tick(1005);
    EXPECT_EQ(run(), (Lines{kStart, kWindows98, kAdapter, kTcpIp, "Lumitra QP9000DLX...",
                            "QP9000DLX 드라이브가 설치되지 않았습니다...", kModemsIncomplete,
                            missing("IQBX3X0D.VXD"), missing("iqbxmodm.vxd"), missing("SQBXBACP.EXE"),
                            missing("IQBXMODM.INF"), missing("SQBXVIEW.EXE"), kInfIncomplete, kDone}));
    tick(1005, false);
    tick(1003);
    EXPECT_EQ(run(), (Lines{kStart, kWindows98, kAdapter, kTcpIp, "Lumitra QBX310D...",
                            "QBX310D 드라이브가 설치되지 않았습니다...", kModemsIncomplete,
                            missing("QBX310D.VXD"), missing("qbxmodem.vxd"), missing("QBXUI.DLL"),
                            missing("QBXMODEM.INF"), kInfIncomplete, kDone}));
}

TEST_F(CheckerProgram, WindowsVersionsWithAndWithoutTheAdapterAndTcpIp) {
    struct Case {
        const char* version;
        bool adapter;
        bool tcpip;
        Lines general;
    } cases[] = {
        {"95", true, true, {kStart, kWindows95, kAdapter, kTcpIp, kDone}},
        {"95", false, true, {kStart, kWindows95, kTcpIp, kRemoveAdapter, kInstallFromDiskette, kDone}},
        {"95", true, false, {kStart, kWindows95, kAdapter, kRemoveAdapter, kInstallFromDiskette, kDone}},
        {"98", true, false, {kStart, kWindows98, kAdapter, kRemoveAdapter, kAddAdapter, kDone}},
        {"98", false, false, {kStart, kWindows98, kRemoveAdapter, kAddAdapter, kDone}},
        {"OTHER", true, true, {kStart, kWindowsUnknown, kAdapter, kTcpIp, kDone}},
        {"OTHER", false, true, {kStart, kWindowsUnknown, kTcpIp, kRemoveAdapter, kDone}},
        {"OTHER", true, false, {kStart, kWindowsUnknown, kAdapter, kRemoveAdapter, kDone}},
    };
    start();
    for (const Case& c : cases) {
        const std::string adapterKey =
            "HKLM\\System\\CurrentControlSet\\Services\\RemoteAccess\\Authentication\\class\\isdn";
        const std::string transports = "HKLM\\System\\CurrentControlSet\\Services\\Class\\NetTrans";
        runToEnd("lumienv", {"reg", "delete", adapterKey});
        runToEnd("lumienv", {"reg", "delete", transports});
        std::vector<std::string> dialup{"install-dialup"};
        if (!c.adapter)
            dialup.push_back("--no-adapter");
        if (!c.tcpip)
            dialup.push_back("--no-tcpip");
        lumienv(dialup);
        lumienv({"windows-version", c.version});
        // kRemoveAdapter follows whenever the adapter or TCP/IP is missing. On 95 it is followed
        // by kInstallFromDiskette and on 98 by kAddAdapter; an unknown version adds neither.
        EXPECT_EQ(run(), c.general) << c.version << (c.adapter ? " adapter" : "") << (c.tcpip ? " tcpip" : "");
    }
}

TEST_F(CheckerProgram, MissingDialupFilesComeBeforeTheAdvice) {
    // TCP/IP and three dial-up files are removed; the missing files are listed before the advice
    // lines.
    runToEnd("lumienv", {"reg", "delete", "HKLM\\System\\CurrentControlSet\\Services\\Class\\NetTrans"});
    fs::remove(hostPath("C:\\WINDOWS\\SYSTEM\\RNANP.DLL"));
    fs::remove(hostPath("C:\\WINDOWS\\INF\\NETTRANS.INF"));
    fs::remove(hostPath("C:\\WINDOWS\\SYSTEM\\PPPMAC.VXD"));
    start();
    EXPECT_EQ(run(), (Lines{kStart, kWindows98, kAdapter, missing("PPPMAC.VXD"), missing("RNANP.DLL"),
                            missing("NETTRANS.INF"), kRemoveAdapter, kAddAdapter, kDone}));
}

TEST_F(CheckerProgram, TheAboutBoxShowsTheVersionAndTheButtonsClose) {
    start();
    // Command 16 is posted rather than sent, so this call does not wait for the command's
    // handling; the About box is then found by its title.
    ASSERT_EQ(platform::postCommand(*window_, 16), platform::WindowError::None);
    std::optional<platform::WindowRef> about;
    ASSERT_TRUE(waitUntil([&] { return (about = platform::findWindow("About qbxcheck")).has_value(); }));
    // 0xFFFF is the id Windows dialog templates give unnamed static text, here the version line.
    EXPECT_EQ(platform::controlText(*about, {0, 0xFFFF}), "qbxcheck Version 2.0");
    ASSERT_EQ(platform::sendCommand(*about, 1), platform::WindowError::None);
    ASSERT_TRUE(waitUntil([&] { return !platform::findWindow("About qbxcheck"); }));
    // A zero wait checks, without blocking, that the checker is still running.
    EXPECT_FALSE(checker_->waitForExit(std::chrono::milliseconds(0))) << "the About box leaves the checker open";
    // Command 3 on the main window ends the checker with exit code 0.
    ASSERT_EQ(platform::sendCommand(*window_, 3), platform::WindowError::None);
    EXPECT_EQ(checker_->waitForExit(), 0) << "완료 closes the checker";
}

} // namespace
