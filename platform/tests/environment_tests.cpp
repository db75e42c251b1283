// The environment root, Windows paths, program starts and restart requests.

#include "lumitra/platform/environment.h"
#include "lumitra/platform/process.h"

#include "lumitra/testsupport/temporary_root.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using lumitra::platform::Environment;

namespace {

// A fresh folder inside this test process's own temporary environment, which
// is removed with everything in it when the process ends.
fs::path makeTempRoot() {
    // A static counter keeps each call's folder distinct within the process.
    static int count = 0;
    fs::path root = lumitra::testsupport::temporaryRoot() / ("env-" + std::to_string(++count));
    fs::create_directories(root);
    return root;
}

bool waitForFile(const fs::path& path) {
    // Polls every 10 ms for up to 10 s; returns false if the file never appears.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

TEST(Environment, CreatesItsStandardFoldersOnFirstUse) {
    fs::path root = makeTempRoot() / "fresh";
    Environment environment(root);
    environment.ensureCreated();
    for (const char* folder : {"drive_c/WINDOWS/SYSTEM", "drive_c/WINDOWS/INF", "dosdevices", "run"})
        EXPECT_TRUE(fs::is_directory(root / folder)) << folder;
}

TEST(Environment, CurrentFollowsLumitraRoot) {
    fs::path root = makeTempRoot();
    ::setenv("LUMITRA_ROOT", root.c_str(), 1);
    EXPECT_EQ(Environment::current().root(), root);
    // current() alone creates the standard folders, without any call to ensureCreated.
    EXPECT_TRUE(fs::is_directory(root / "drive_c/WINDOWS"));
}

TEST(Environment, ResolvesWindowsPathsCaseInsensitively) {
    fs::path root = makeTempRoot();
    Environment environment(root);
    environment.ensureCreated();
    fs::create_directories(root / "drive_c/SqbxIsdn");
    std::ofstream(root / "drive_c/SqbxIsdn/Wload30d.exe") << "x";

    // Drive letters map to drive_<letter> folders, Z: maps to the Linux root, and ".." cannot
    // climb above the drive folder.
    struct Case {
        const char* windowsPath;
        fs::path expected;
    } cases[] = {
        {"C:\\SQBXISDN\\WLOAD30D.EXE", root / "drive_c/SqbxIsdn/Wload30d.exe"},
        {"c:/sqbxisdn/wload30d.exe", root / "drive_c/SqbxIsdn/Wload30d.exe"},
        {"C:\\WINDOWS\\SYSTEM", root / "drive_c/WINDOWS/SYSTEM"},
        {"c:\\sqbxisdn\\New Folder\\a.txt", root / "drive_c/SqbxIsdn/New Folder/a.txt"},
        {"D:\\x", root / "drive_d/x"},
        {"Z:\\tmp", fs::path("/tmp")},
        {"C:\\..\\..\\etc\\passwd", root / "drive_c/etc/passwd"},
    };
    for (const auto& c : cases) {
        auto resolved = environment.resolve(c.windowsPath);
        ASSERT_TRUE(resolved) << c.windowsPath;
        EXPECT_EQ(*resolved, c.expected) << c.windowsPath;
    }
    // Refused: empty, no colon, relative, non-letter drive and UNC paths.
    for (const char* bad : {"", "C", "relative\\path", "1:\\x", "\\\\server\\share"})
        EXPECT_FALSE(environment.resolve(bad)) << bad;
}

TEST(Environment, GivesWindowsPathsOfLinuxPaths) {
    fs::path root = makeTempRoot();
    Environment environment(root);
    EXPECT_EQ(environment.windowsPathOf(root / "drive_c/SQBXISDN/FPANEL.EXE"), "C:\\SQBXISDN\\FPANEL.EXE");
    // The bare drive folder gives "C:\"; a path outside the root is given under Z:.
    EXPECT_EQ(environment.windowsPathOf(root / "drive_c"), "C:\\");
    EXPECT_EQ(environment.windowsPathOf("/usr/bin/env"), "Z:\\usr\\bin\\env");
}

TEST(Environment, ModulePathIsAWindowsPathOfThisProgram) {
    ::setenv("LUMITRA_ROOT", makeTempRoot().c_str(), 1);
    std::string path = lumitra::platform::modulePath();
    ASSERT_GE(path.size(), 3u);
    EXPECT_EQ(path.substr(0, 3), "Z:\\");
    // The test binary lives outside the root, so its module path is under Z: and contains the
    // binary's name.
    EXPECT_NE(path.find("environment_tests"), std::string::npos);
}

TEST(Process, StartsAnExecutableByWindowsPathWithoutWaiting) {
    fs::path root = makeTempRoot();
    ::setenv("LUMITRA_ROOT", root.c_str(), 1);
    fs::path marker = root / "started";
    fs::create_directories(root / "drive_c/Tools");
    fs::path script = root / "drive_c/Tools/Mark.exe";
    // The script sleeps 0.2 s before touching the marker, so a missing marker right after the
    // start shows the start did not wait.
    std::ofstream(script) << "#!/bin/sh\nsleep 0.2\ntouch '" << marker.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);

    EXPECT_TRUE(lumitra::platform::startProgram("C:\\TOOLS\\MARK.EXE"));
    EXPECT_FALSE(fs::exists(marker)) << "the start waited for the program";
    EXPECT_TRUE(waitForFile(marker));
}

TEST(Process, StartsABuiltProgramNamedNameExe) {
    fs::path root = makeTempRoot();
    ::setenv("LUMITRA_ROOT", root.c_str(), 1);
    fs::path marker = root / "started-built";
    fs::create_directories(root / "drive_c/bin");
    fs::path program = root / "drive_c/bin/mytool";
    std::ofstream(program) << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);

    // "MYTOOL.EXE" reaches the file "mytool", which has no extension; a missing program and text
    // that is not a path both fail.
    EXPECT_TRUE(lumitra::platform::startProgram("C:\\BIN\\MYTOOL.EXE"));
    EXPECT_TRUE(waitForFile(marker));
    EXPECT_FALSE(lumitra::platform::startProgram("C:\\BIN\\NOTHERE.EXE"));
    EXPECT_FALSE(lumitra::platform::startProgram("not a path"));
}

TEST(Process, RecordsARestartRequestInsteadOfRestarting) {
    fs::path root = makeTempRoot();
    ::setenv("LUMITRA_ROOT", root.c_str(), 1);
    // Each request appends one line with its flags in hexadecimal, in call order.
    lumitra::platform::requestRestart(2);
    lumitra::platform::requestRestart(6);
    std::ifstream log(root / "restart-requests");
    std::string first, second;
    ASSERT_TRUE(std::getline(log, first));
    ASSERT_TRUE(std::getline(log, second));
    EXPECT_NE(first.find("flags=0x2"), std::string::npos);
    EXPECT_NE(second.find("flags=0x6"), std::string::npos);
}
