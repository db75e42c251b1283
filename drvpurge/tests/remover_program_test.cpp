// The remover end to end: the built program, driven through its published
// window, its message boxes answered like a person answers them.

#include "remover_test_support.h"

#include "lumitra/footprint/probes.h"
#include "lumitra/platform/environment.h"
#include "lumitra/platform/registry.h"
#include "lumitra/platform/windows.h"
#include "lumitra/testsupport/child_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumitra::drvpurge {
namespace {

namespace fs = std::filesystem;
using testing::driveListing;
using testing::footprintComplete;
using testing::footprintGone;
using testing::hostPath;
using testing::lumienv;
using testsupport::ChildProcess;
using testsupport::waitUntil;

// Title of the main dialog; start() finds the running remover by it.
constexpr const char* kTitle = "Lumitra ISDN 드라이버 제거";
// Caption the tests look for on message boxes, the same string main gives the application as its
// name.
constexpr const char* kBoxCaption = "drvpurge";
// These texts must match messageText byte for byte, including the space before each newline and
// the trailing space of the question.
const std::string kCannotDelete = "해당파일을 지울 수 없습니다. \n지금 사용중 인지 확인하십시오.";
const std::string kRestartQuestion =
    "Lumitra ISDN Driver 등록정보들이 모두 지워졌습니다.\n 재부팅을 하셔야합니다. 재부팅을 하시겠습니까? ";
const std::string kAlreadyDeleted = "Lumitra 레지스트리 정보가 이미지워졌습니다.";

// Reads the whole restart-request record. A missing file reads as empty, which is what a run
// answered No must leave.
std::string restartRecord() {
    std::ifstream file(platform::Environment::current().root() / "restart-requests");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Each test gets a fresh environment with the dial-up adapter installed; the packet-size test
// relies on that adapter's starting value of 1500.
class RemoverProgram : public ::testing::Test {
protected:
    void SetUp() override {
        lumienv({"init"});
        lumienv({"install-dialup"});
    }

    // emplace ends any earlier remover before starting the new one, so a test can start the
    // program twice. If no window appears, the program's standard error is printed.
    void start(const std::vector<std::string>& arguments = {}) {
        remover_.emplace("drvpurge", arguments);
        ASSERT_TRUE(waitUntil([&] { return (window_ = platform::findWindow(kTitle)).has_value(); }))
            << remover_->standardError();
    }

    // A failed listing gives an empty list, so control() then reports the id as missing.
    std::vector<platform::ControlInfo> controls() {
        return platform::listControls(*window_).value_or(std::vector<platform::ControlInfo>{});
    }

    // A missing id records a failure but returns a default ControlInfo, so the test goes on and
    // compares against its defaults.
    platform::ControlInfo control(int id) {
        for (const auto& info : controls())
            if (info.id == id)
                return info;
        ADD_FAILURE() << "no control " << id;
        return {};
    }

    // Presses 실  행; it returns once the press is queued, as the removal
    // opens boxes that the test answers.
    void pressRun() { ASSERT_EQ(platform::postCommand(*window_, 1), platform::WindowError::None); }

    // Waits for the next message box and answers it; returns its text.
    std::string answerNextBox(int button) {
        // answered_ keeps a box that was just answered but has not yet closed from being found
        // again and answered twice.
        std::optional<platform::WindowRef> box;
        EXPECT_TRUE(waitUntil([&] {
            box = platform::findWindow(kBoxCaption);
            return box && !answered_.count({box->pid, box->serial});
        })) << "no message box";
        // If no new box appeared, an empty text is returned and the caller's comparison fails.
        if (!box)
            return {};
        answered_.insert({box->pid, box->serial});
        // Reads the box's message text; "?" stands in when it cannot be read.
        const std::string text = platform::controlText(*box, {0, platform::kIdMessageText}).value_or("?");
        EXPECT_EQ(platform::sendCommand(*box, button), platform::WindowError::None);
        return text;
    }

    // main always returns 0, so any other status means the program did not end normally.
    void expectExit() {
        EXPECT_EQ(remover_->waitForExit(), 0);
        EXPECT_FALSE(platform::findWindow(kTitle));
    }

    std::optional<ChildProcess> remover_;
    std::optional<platform::WindowRef> window_;
    std::set<std::pair<int, uint32_t>> answered_;  // process and window number
};

// radio is the model's radio-button id, 1000 plus its model index; other is a model installed
// beside it.
struct ModelCase {
    const char* model;
    int radio;
    const char* other;  // installed beside it, sharing no file with it
};

void PrintTo(const ModelCase& c, std::ostream* out) {
    *out << c.model;
}

// Runs the same removal check once for each of the five models.
class EachModel : public RemoverProgram, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(EachModel, RemovesExactlyItsFootprintAndNothingBeside) {
    const ModelCase& c = GetParam();
    // The neighbour gets Plug and Play keys and a manual entry so that footprintComplete can hold
    // for it afterwards.
    lumienv({"install-driver", c.other, "--pnp", "--manual"});
    // An INF that names no model, which the removal of INF copies must leave in place.
    const fs::path unrelated = hostPath("C:\\WINDOWS\\INF\\oem90.inf");
    std::ofstream(unrelated) << "; another product\n[Version]\nClass=Net\nOther Card\n";
    const std::set<std::string> before = driveListing();
    // The dial-up adapter's entry is left out: its packet size is reset.
    const std::string adapters = "System\\CurrentControlSet\\Services\\Class\\Net";
    const std::set<std::string> valuesBefore = testing::registryValues(adapters);

    std::vector<std::string> install{"install-driver", c.model, "--pnp", "--manual", "--modems", "3"};
    // Old keys are installed for every model but the QBX310D, whose plan never deletes them.
    if (std::string(c.model) != "QBX310D")
        install.push_back("--old");
    lumienv(install);
    ASSERT_FALSE(footprintGone(c.model));

    start();
    ASSERT_EQ(platform::setControl(*window_, {0, c.radio}, "1"), platform::WindowError::None);
    pressRun();
    // The first box must be the restart question; any cannot-delete or already-deleted box before
    // it fails the test. Answering No means no restart request is recorded.
    EXPECT_EQ(answerNextBox(platform::kIdNo), kRestartQuestion);
    expectExit();

    EXPECT_TRUE(footprintGone(c.model));
    EXPECT_TRUE(footprintComplete(c.other));
    // The listing before was taken before the model was installed, so equality means every file
    // and INF copy it added went and nothing else did.
    EXPECT_EQ(driveListing(), before) << "exactly the model's files and copies went";
    EXPECT_EQ(testing::registryValues(adapters), valuesBefore) << "exactly the model's keys and entries went";
    EXPECT_EQ(restartRecord(), "") << "No asks for no restart";
}

// The QBX150D serves as neighbour only for the QBX310D case, so no model is ever its own
// neighbour; the model name becomes the test name.
INSTANTIATE_TEST_SUITE_P(RemoverProgram, EachModel,
                         ::testing::Values(ModelCase{"QBX310D", 1000, "QBX150D"}, ModelCase{"QBX330DX", 1001, "QBX310D"},
                                           ModelCase{"QBX320D", 1002, "QBX310D"},
                                           ModelCase{"QP9000DLX", 1003, "QBX310D"},
                                           ModelCase{"QBX150D", 1004, "QBX310D"}),
                         [](const ::testing::TestParamInfo<ModelCase>& param) { return std::string(param.param.model); });

TEST_F(RemoverProgram, MarksInstalledModelsAndSelectsTheFirstInTheTablesOrder) {
    lumienv({"install-driver", "QBX150D"});
    lumienv({"install-driver", "QBX320D"});
    start();
    // Pairs each radio id with its installed-model marker. Only 1004 and 1002 are installed here,
    // and only 1002 is expected to be checked.
    const std::vector<std::pair<int, int>> rows{{1000, 1007}, {1004, 1012}, {1002, 1008}, {1001, 1009}, {1003, 1010}};
    for (const auto& [radio, marker] : rows) {
        const bool installed = radio == 1004 || radio == 1002;
        EXPECT_EQ(control(marker).visible, installed) << marker;
        EXPECT_EQ(control(radio).checked, radio == 1002) << radio;
    }
    EXPECT_TRUE(control(1011).visible) << "the legend's marker";
    EXPECT_EQ(control(1000).text, "QBX310D ISDN NT + TA");
    EXPECT_EQ(control(1004).text, "Lumitra QBX150D ISDN NT + TA");
    // Command 2 closes the dialog without a removal, which the last check confirms.
    ASSERT_EQ(platform::sendCommand(*window_, 2), platform::WindowError::None);
    expectExit();
    EXPECT_FALSE(footprintGone("QBX320D")) << "취  소 removes nothing";
}

TEST_F(RemoverProgram, ASecondRemovalOfTheQbx310dFindsItsKeysGone) {
    lumienv({"install-driver", "QBX310D", "--pnp"});
    start();
    EXPECT_TRUE(control(1000).checked);
    pressRun();
    EXPECT_EQ(answerNextBox(platform::kIdNo), kRestartQuestion);
    expectExit();

    // With the keys gone, no marker shows and no radio is checked, so the run falls back to index
    // 0, the QBX310D.
    start();
    for (int marker : {1007, 1012, 1008, 1009, 1010})
        EXPECT_FALSE(control(marker).visible) << marker;
    for (int radio : {1000, 1001, 1002, 1003, 1004})
        EXPECT_FALSE(control(radio).checked) << radio;
    pressRun();
    // Its driver key is already deleted, so the watched key's message comes first; then the
    // question is asked as usual.
    EXPECT_EQ(answerNextBox(platform::kIdOk), kAlreadyDeleted) << "nothing selected removes the QBX310D";
    EXPECT_EQ(answerNextBox(platform::kIdNo), kRestartQuestion);
    expectExit();
}

TEST_F(RemoverProgram, AFileThatCannotBeDeletedIsReportedAndTheRemovalGoesOn) {
    lumienv({"install-driver", "QBX320D", "--pnp"});
    const fs::path library = hostPath("C:\\WINDOWS\\SYSTEM\\XQBXUI.DLL");
    // A directory that is not empty stands in place of the library, so deleting it fails.
    fs::remove(library);
    fs::create_directories(library / "in use");
    start();
    pressRun();
    // Exactly one cannot-delete box is expected, so every other deletion must succeed.
    EXPECT_EQ(answerNextBox(platform::kIdOk), kCannotDelete);
    EXPECT_EQ(answerNextBox(platform::kIdYes), kRestartQuestion);
    expectExit();
    EXPECT_TRUE(fs::is_directory(library / "in use"));
    // Files later in the plan and the INF copy are still gone, so the failure did not stop the
    // removal.
    for (const char* after : {"C:\\WINDOWS\\SYSTEM\\XQBXBACP.EXE", "C:\\WINDOWS\\INF\\XQBXMODM.INF",
                              "C:\\WINDOWS\\SYSTEM\\SQBXVIEW.EXE", "C:\\WINDOWS\\SYSTEM\\FPANEL.EXE",
                              "C:\\WINDOWS\\INF\\oem0.inf"})
        EXPECT_FALSE(fs::exists(hostPath(after))) << after;
    // Answering Yes records a request carrying kRestartFlags, 3.
    EXPECT_NE(restartRecord().find("flags=0x3"), std::string::npos) << "Yes records a restart request";
}

TEST_F(RemoverProgram, ResetsTheDialupPacketSizeUnlessWindows95) {
    const std::string adapterKey = "System\\CurrentControlSet\\Services\\Class\\Net\\0000";
    auto packetSize = [&] {
        auto key = platform::RegistryKey::open(platform::Hive::LocalMachine, adapterKey);
        return key ? key->queryString("IPMTU", 128).value_or("") : "";
    };
    // The starting value comes from install-dialup in SetUp.
    ASSERT_EQ(packetSize(), "1500");
    lumienv({"windows-version", "95"});
    start();
    pressRun();
    // No driver is installed, so the first box is the already-deleted message for the fallback
    // QBX310D and the second is the question.
    answerNextBox(platform::kIdOk);
    answerNextBox(platform::kIdNo);
    expectExit();
    EXPECT_EQ(packetSize(), "1500") << "left alone on Windows 95";

    lumienv({"windows-version", "98"});
    start();
    pressRun();
    answerNextBox(platform::kIdOk);
    answerNextBox(platform::kIdNo);
    expectExit();
    // On 98 the reset leaves "0".
    EXPECT_EQ(packetSize(), "0");
}

TEST_F(RemoverProgram, SilentModeWaitsForAMouseMovement) {
    lumienv({"install-driver", "QBX320D", "--pnp", "--manual"});
    lumienv({"install-driver", "QBX330DX", "--pnp", "--manual", "--inf-copies", "0"});
    lumienv({"install-driver", "QBX330DX", "--modems", "0"});
    // Any argument starts silent mode.
    start({"/s"});
    // Without a movement over it, the dialog waits like any other.
    EXPECT_TRUE(control(1008).visible);
    EXPECT_TRUE(footprintComplete("QBX320D"));
    // No box has opened, so no removal has run.
    EXPECT_FALSE(platform::findWindow(kBoxCaption));
    ASSERT_EQ(platform::sendCommand(*window_, 2), platform::WindowError::None);
    expectExit();
    EXPECT_TRUE(footprintComplete("QBX320D"));
    EXPECT_TRUE(footprintComplete("QBX330DX"));
}

TEST_F(RemoverProgram, TheAboutBoxShowsTheVersion) {
    start();
    // Command 16 opens the about box.
    ASSERT_EQ(platform::postCommand(*window_, 16), platform::WindowError::None);
    std::optional<platform::WindowRef> about;
    ASSERT_TRUE(waitUntil([&] { return (about = platform::findWindow("Lumitra ISDN 레지스트리 제거정보")).has_value(); }));
    EXPECT_EQ(platform::controlText(*about, {0, 0xFFFF}), "drvpurge Version 2.0");
    // The about box is closed before the main dialog is cancelled.
    ASSERT_EQ(platform::sendCommand(*about, 1), platform::WindowError::None);
    ASSERT_EQ(platform::sendCommand(*window_, 2), platform::WindowError::None);
    expectExit();
}

} // namespace
} // namespace lumitra::drvpurge
