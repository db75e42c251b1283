// The FTP update against a real FTP server on 127.0.0.1: the version list,
// the three version cases, the image names, and what a hostile, stalling or
// dropping server leaves on the disk.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "ftp_test_support.h"
#include "lumitra/platform/windows.h"
#include "lumitra/testsupport/temporary_root.h"
#include "lumitra/wload30d/ftp_update.h"
#include "lumitra/wload30d/string_table.h"
#include "upgrade_test_support.h"

namespace lumitra::wload30d {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A string-table entry as std::string, for comparison with the recorded log.
std::string line(int id) { return std::string(loadString(id)); }

// The version list: one 7-byte record per model 1 ... 5.
std::vector<uint8_t> versionList(const std::string& version320, const std::string& version330 = "2.62") {
    // Five records for models 1 to 5, each a version followed by " \r\n". "2.62 \r\n" is 7 bytes.
    // The second record is version320 and the third is version330.
    std::string text;
    for (const std::string& version : {std::string("2.62"), version320, version330, std::string("2.62"),
                                       std::string("2.62")})
        text += version + " \r\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Creates the parent directories and truncates the file, so rewriting a path between passes leaves
// no old tail.
void writeServerFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Sorted relative paths of regular files only, so comparisons ignore listing order and empty
// directories do not show.
std::vector<std::string> filesBelow(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(directory))
        if (entry.is_regular_file())
            names.push_back(fs::relative(entry.path(), directory).string());
    std::sort(names.begin(), names.end());
    return names;
}

class WloadFtp : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testsupport::temporaryRoot();
        // The server directory is a sibling of root_, not inside it, so the before-and-after
        // listings of root_ see only what the update writes.
        serverDirectory_ = fs::path(root_.string() + "-server");
        fs::create_directories(serverDirectory_);
        target_ = root_ / "drive_c" / "SQBXISDN";
        fs::create_directories(target_);
        update_ = FtpUpdate::openSession("FtpTree");
        ASSERT_NE(update_, nullptr);
        // Collects every diagnostic text in one string, which tests search for fixed fragments.
        update_->setDiagnostics([this](std::string_view text) { diagnostics_ += text; });
        state_.selectedModel = kModelQbx320d;
    }

    void TearDown() override {
        ::unsetenv(kServerUrlVariable);
        std::error_code ignored;
        fs::remove_all(serverDirectory_, ignored);
        if (HasFailure()) {
            for (const auto& text : ui_.log)
                std::printf("log: %s\n", text.c_str());
            std::printf("diagnostics: %s\n", diagnostics_.c_str());
        }
    }

    void startServer(std::vector<std::string> faults = {}) {
        server_ = testing::FtpServerProcess::start(serverDirectory_, std::move(faults));
        ASSERT_NE(server_, nullptr);
        ::setenv(kServerUrlVariable, server_->url().c_str(), 1);
    }

    void run() {
        // The link agent's console tells that a dial-up link is up.
        platform::PublishedWindow agent320("xqbxbacp", nullptr);
        platform::PublishedWindow agent330("qbxbacp", nullptr);
        update_->run(state_, ui_);
    }

    // The first three log lines of any run that reaches the version check, the third with the
    // server's version appended.
    std::vector<std::string> expectedLogUntilCheck(const std::string& serverVersion) const {
        return {server_->url() + line(text::kConnectingToServer), line(text::kCheckingServerVersion),
                line(157) + serverVersion};
    }

    fs::path root_, serverDirectory_, target_;
    std::unique_ptr<testing::FtpServerProcess> server_;
    std::unique_ptr<FtpUpdate> update_;
    UpgradeState state_ = testing::freshState();
    testing::RecordingUi ui_;
    std::string diagnostics_;
};

TEST_F(WloadFtp, ANewerServerVersionFetchesTheImage) {
    auto newImage = testing::makeImage(3, 0x62, 0x02);
    writeServerFile(serverDirectory_ / "firmware.ver", versionList("2.62"));
    writeServerFile(serverDirectory_ / "DAT320D.BIN", newImage);
    // The 330 image and the old directory are on the server too: only the 320 image and the
    // version list may be fetched, although old shows up in the diagnostics.
    writeServerFile(serverDirectory_ / "DAT330D.BIN", testing::makeImage(1, 0, 3));
    fs::create_directories(serverDirectory_ / "old");
    startServer();
    state_.imageVersion = "2.05";
    run();

    auto expected = expectedLogUntilCheck("2.62");
    for (int id : {text::kNewImageToFetch, text::kDownloadingImages, text::kImagesDownloaded,
                   text::kUnplugBeforeUpgrade})
        expected.push_back(line(id));
    EXPECT_EQ(ui_.log, expected);
    EXPECT_EQ(testing::readFile(target_ / "DAT320D.BIN"), newImage);
    EXPECT_EQ(filesBelow(target_), (std::vector<std::string>{"DAT320D.BIN", "firmware.ver"}));
    EXPECT_EQ(ui_.progress.back(), 100);
    EXPECT_NE(diagnostics_.find("Connected to " + server_->url() + "/"), std::string::npos);
    EXPECT_NE(diagnostics_.find("directory: old"), std::string::npos);
    EXPECT_NE(diagnostics_.find("firmware.ver retrieved"), std::string::npos);
    EXPECT_NE(diagnostics_.find("DAT320D.BIN retrieved"), std::string::npos);
    // The wait cursor must be off again once the run ends.
    EXPECT_FALSE(ui_.waitCursor);
}

TEST_F(WloadFtp, WithoutALocalImageAnyServerVersionIsNewer) {
    writeServerFile(serverDirectory_ / "firmware.ver", versionList("0.01"));
    writeServerFile(serverDirectory_ / "DAT320D.BIN", testing::makeImage(1, 1, 0));
    startServer();
    run();
    // With no local image version, even 0.01 counts as newer, so the fourth log line is the fetch
    // line.
    EXPECT_EQ(ui_.log.at(3), line(text::kNewImageToFetch));
    EXPECT_TRUE(fs::exists(target_ / "DAT320D.BIN"));
}

TEST_F(WloadFtp, EqualVersionsTellWhetherTheUpgradeIsStillToRun) {
    writeServerFile(serverDirectory_ / "firmware.ver", versionList("2.05"));
    writeServerFile(serverDirectory_ / "DAT320D.BIN", testing::makeImage(1, 5, 2));
    startServer();
    struct Case {
        std::string rom;
        int line;
    } cases[] = {{"2.00", text::kImageAlreadyNewest}, {"2.05", text::kFirmwareIsNewest}};
    for (const Case& c : cases) {
        // The UI is reset on each pass while the same update_ object runs again.
        ui_ = testing::RecordingUi();
        state_.imageVersion = "2.05";
        state_.romVersion = c.rom;
        run();  // also: every run opens a session of its own
        auto expected = expectedLogUntilCheck("2.05");
        expected.push_back(line(c.line));
        EXPECT_EQ(ui_.log, expected);
        // Nothing is fetched in either case, and progress never reaches 100.
        EXPECT_FALSE(fs::exists(target_ / "DAT320D.BIN"));
        EXPECT_NE(ui_.progress.back(), 100);
    }
}

TEST_F(WloadFtp, NamesAreMatchedInUpperCaseButStoredAsListed) {
    writeServerFile(serverDirectory_ / "firmware.ver", versionList("2.62"));
    // The server lists the image in lower case; it must match the upper-case name and be stored
    // under the listed name.
    writeServerFile(serverDirectory_ / "dat320d.bin", testing::makeImage(1, 0x62, 2));
    startServer();
    run();
    EXPECT_EQ(filesBelow(target_), (std::vector<std::string>{"dat320d.bin", "firmware.ver"}));
}

TEST_F(WloadFtp, AServerWithoutMlsdIsWalkedWithList) {
    writeServerFile(serverDirectory_ / "firmware.ver", versionList("2.62"));
    const auto image = testing::makeImage(2, 0x62, 2);
    writeServerFile(serverDirectory_ / "DAT320D.BIN", image);
    fs::create_directories(serverDirectory_ / "old");
    // With MLSD turned off, the directory walk must still find the image and the old directory.
    startServer({"--no-mlsd"});
    run();
    EXPECT_EQ(testing::readFile(target_ / "DAT320D.BIN"), image);
    EXPECT_NE(diagnostics_.find("directory: old"), std::string::npos);
}

TEST_F(WloadFtp, TheVersionListNameIsComparedRespectingCase) {
    writeServerFile(serverDirectory_ / "FIRMWARE.VER", versionList("2.62"));
    writeServerFile(serverDirectory_ / "DAT320D.BIN", testing::makeImage(1, 0x62, 2));
    startServer();
    run();
    // An upper-case version-list name is not matched, so the run stops after two lines and stores
    // nothing.
    EXPECT_EQ(ui_.log.size(), 2u) << "no comparison without the local version list";
    EXPECT_TRUE(filesBelow(target_).empty());
    EXPECT_NE(ui_.progress.back(), 100);
}

TEST_F(WloadFtp, AFourMegabyteQbx330dxFetchesOnlyItsImage) {
    writeServerFile(serverDirectory_ / "firmware.ver", versionList("2.05", "3.00"));
    // Four candidate names are on the server; for a four-megabyte 330 only DAT3304M.BIN may be
    // stored.
    for (const char* name : {"DAT330D.BIN", "DAT3304M.BIN", "DAT330M4.BIN", "DAT320D.BIN"})
        writeServerFile(serverDirectory_ / name, testing::makeImage(1, 0, 3));
    startServer();
    state_.selectedModel = kModelQbx330dx;
    state_.memory = MemoryVariant::FourMegabytes;
    run();
    EXPECT_EQ(filesBelow(target_), (std::vector<std::string>{"DAT3304M.BIN", "firmware.ver"}));
}

TEST_F(WloadFtp, WithoutTheLinkAgentTheServerIsNotAsked) {
    startServer();
    // Calls run on update_ directly, so no link-agent window exists: one log line with the URL,
    // and no message box.
    update_->run(state_, ui_);
    EXPECT_EQ(ui_.log, std::vector<std::string>{server_->url() + line(text::kServerUnreachable)});
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(WloadFtp, AMalformedUrlOrAnAbsentServerIsShownInABox) {
    for (std::string url : {"http://127.0.0.1/", "ftp://", "ftp://host:99999"}) {
        ::setenv(kServerUrlVariable, url.c_str(), 1);
        ui_ = testing::RecordingUi();
        run();
        // Each malformed URL gives one box with the invalid-URL text and an empty part before the
        // bar.
        EXPECT_EQ(ui_.messages, std::vector<std::string>{"|" + line(text::kInvalidFtpUrl)}) << url;
    }
    // A port with no listener gives one box whose text is not empty and is not the fixed exception
    // line, plus a single log line.
    const std::string nobody = "ftp://127.0.0.1:" + std::to_string(testing::freePort());
    ::setenv(kServerUrlVariable, nobody.c_str(), 1);
    ui_ = testing::RecordingUi();
    run();
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_NE(ui_.messages[0], "|");
    EXPECT_NE(ui_.messages[0], "|" + line(text::kFtpConnectionException)) << "the library's own text";
    EXPECT_EQ(ui_.log.size(), 1u);
}

TEST_F(WloadFtp, HostileNamesAreNeverFetched) {
    writeServerFile(serverDirectory_ / "firmware.ver", versionList("2.62"));
    writeServerFile(serverDirectory_ / "DAT320D.BIN", testing::makeImage(1, 0x62, 2));
    writeServerFile(serverDirectory_ / "escape.bin", {1, 2, 3, 4});
    writeServerFile(serverDirectory_ / "absolute.bin", {1, 2, 3, 4});
    startServer({"--hostile"});
    const auto before = filesBelow(root_);
    run();
    EXPECT_EQ(filesBelow(target_), (std::vector<std::string>{"DAT320D.BIN", "firmware.ver"}));
    auto after = filesBelow(root_);
    std::vector<std::string> added;
    // Only the two expected files may appear anywhere under root_. escape.bin and absolute.bin
    // must never land inside it or outside the target.
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    EXPECT_EQ(added, (std::vector<std::string>{"drive_c/SQBXISDN/DAT320D.BIN", "drive_c/SQBXISDN/firmware.ver"}));
}

TEST_F(WloadFtp, AStallingOrDroppingServerLeavesTheOldImageWhole) {
    const auto oldImage = testing::makeImage(2, 5, 2);
    // The old image is written through the Windows path, which lands in target_. The checks below
    // prove it stays whole.
    testing::writeFile("C:\\SQBXISDN\\DAT320D.BIN", oldImage);
    writeServerFile(serverDirectory_ / "firmware.ver", versionList("2.62"));
    writeServerFile(serverDirectory_ / "DAT320D.BIN", testing::makeImage(40, 0x62, 2));
    // Short limits so a stalled transfer gives up within seconds.
    update_->setLimits({2s, 2s});
    for (std::string fault : {"--stall", "--drop"}) {
        // The fault applies to DAT320D.BIN after 5000 bytes, in the middle of its 40 blocks.
        startServer({fault, "DAT320D.BIN:5000"});
        state_.imageVersion = "2.05";
        ui_ = testing::RecordingUi();
        run();
        EXPECT_EQ(ui_.log.back(), line(text::kUnplugBeforeUpgrade)) << fault;
        EXPECT_EQ(testing::readFile(target_ / "DAT320D.BIN"), oldImage) << fault;
        // No partial file is left beside the old image.
        EXPECT_EQ(filesBelow(target_), (std::vector<std::string>{"DAT320D.BIN", "firmware.ver"})) << fault;
        // Stops this server before the next fault starts a new one on another port.
        server_.reset();
    }
}

} // namespace
} // namespace lumitra::wload30d
