// The trace file: created or emptied on request at a Windows path of the
// environment, one line per trace cut to its buffer, nothing while closed.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lumitra/devicelink/trace.h"
#include "lumitra/platform/environment.h"
#include "test_support.h"

namespace lumitra::devicelink {
namespace {

using namespace test;

std::string contentsOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class DeviceLinkTrace : public testing::Test {
protected:
    TestEnvironment environment;
};

TEST_F(DeviceLinkTrace, GoesToTheFileTheProgramCreatedAndNowhereBefore) {
    // The Windows path resolves to a file inside this test's environment root.
    auto path = platform::Environment::current().resolve("c:\\ttt.txt");
    ASSERT_TRUE(path);
    {
        std::ofstream old(*path);
        old << "left from an earlier run\n";
    }
    // Before createTraceFile, tracing writes nothing, and the leftover contents stay untouched.
    trace("before the file is open\n");
    EXPECT_FALSE(traceFileOpen());

    ASSERT_TRUE(createTraceFile("c:\\ttt.txt"));
    EXPECT_TRUE(traceFileOpen());
    trace("CheckCom OK\n");
    trace("ReadComm:%d bytes\n", 64);
    trace("ConfigSet:result=%s\n", "OK");
    // createTraceFile replaced the old contents, and each trace formats its arguments like printf.
    EXPECT_EQ(contentsOf(*path), "CheckCom OK\nReadComm:64 bytes\nConfigSet:result=OK\n");

    closeTraceFile();
    // After closeTraceFile, further traces are dropped and the file keeps what it had.
    trace("after closing\n");
    EXPECT_EQ(contentsOf(*path), "CheckCom OK\nReadComm:64 bytes\nConfigSet:result=OK\n");
}

TEST_F(DeviceLinkTrace, CutsALineToItsBuffer) {
    auto path = environment.openTraceFile();
    std::string longText(400, 'x');
    trace("PortName=%s\n", longText.c_str());
    std::string written = contentsOf(path);
    // The formatted line is cut to one less than the buffer size, losing its newline too. The 9 is
    // the length of "PortName=".
    EXPECT_EQ(written.size(), kTraceLineBufferSize - 1);
    EXPECT_EQ(written, "PortName=" + std::string(kTraceLineBufferSize - 1 - 9, 'x'));
}

TEST_F(DeviceLinkTrace, APathOutsideAnyDriveIsRefused) {
    // A path without a drive cannot be resolved in the environment, so no file opens.
    EXPECT_FALSE(createTraceFile("ttt.txt"));
    EXPECT_FALSE(traceFileOpen());
}

} // namespace
} // namespace lumitra::devicelink
