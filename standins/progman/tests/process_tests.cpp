// The stand-in as a process: served over DDE, listed, persisted, mirrored as
// menu entries, and starting its items.

#include "lumitra/platform/dde.h"
#include "lumitra/platform/environment.h"

#include "lumitra/testsupport/child_process.h"
#include "lumitra/testsupport/temporary_root.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace lumitra::platform;
using namespace lumitra::testsupport;
using namespace std::chrono_literals;

namespace {

// A missing file reads as an empty string, so the checks fail on content rather than throwing.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// True once some process answers a PROGMAN/PROGMAN conversation; used to wait for a server started
// in the background.
bool serving() {
    DdeError error = DdeError::None;
    return DdeInstance().connect("PROGMAN", "PROGMAN", &error) != nullptr;
}

class Progman : public ::testing::Test {
protected:
    fs::path root = temporaryRoot();
    // The server keeps groups.txt, progman.log and the applications folder here, under the test's
    // own root.
    fs::path state = root / "progman";

    // Waits until the new server answers on DDE, so a send right after it never finds the server
    // not running yet.
    std::unique_ptr<ChildProcess> startServer(std::vector<std::string> arguments = {"serve"}) {
        auto server = std::make_unique<ChildProcess>("progman", arguments);
        EXPECT_TRUE(waitUntil(serving));
        return server;
    }

    // One execute on a conversation of its own, as an installer sends it.
    DdeExecuteResult send(std::string_view command) {
        // A fresh conversation per command; when no server answers, NotRunning is returned without
        // sending anything.
        auto conversation = DdeInstance().connect("PROGMAN", "PROGMAN");
        if (!conversation)
            return {DdeError::NotRunning};
        return conversation->executeCommand(command, kPatience);
    }
};

TEST_F(Progman, CarriesOutCommandsListsAndLogsThem) {
    auto server = startServer();
    // Deleting a group that does not exist fails with NotProcessed and is logged as failed with
    // its reason, while the later commands still work.
    EXPECT_EQ(send("[DeleteGroup(Tools)]").ack, DdeAck::NotProcessed);
    EXPECT_TRUE(send("[CreateGroup(Tools)]").processed());
    EXPECT_TRUE(send("[ShowGroup(Tools,1)]").processed());
    EXPECT_TRUE(send("[AddItem(C:\\TOOLS\\HELLO.EXE,Hello 도구)]").processed());
    EXPECT_TRUE(send("[ExitProgman(1)]").processed());
    // A command it cannot parse is refused; the valid one before it is not
    // carried out either.
    EXPECT_EQ(send("[CreateGroup(Other)][Bogus]").ack, DdeAck::NotProcessed);

    // The listing shows only Tools with its item, printed as tab, title, tab, command line. The
    // refused CreateGroup(Other) left no group behind.
    RunResult listing = runToEnd("progman", {"list"});
    EXPECT_EQ(listing.status, 0);
    EXPECT_EQ(listing.out, "Tools\n\tHello 도구\tC:\\TOOLS\\HELLO.EXE\n");
    // Every execute lands in the log in the order received, including the failed and refused ones,
    // each with its outcome word.
    EXPECT_EQ(readFile(state / "progman.log"),
              "failed\t[DeleteGroup(Tools)]\tno group Tools\n"
              "done\t[CreateGroup(Tools)]\n"
              "done\t[ShowGroup(Tools,1)]\n"
              "done\t[AddItem(C:\\TOOLS\\HELLO.EXE,Hello 도구)]\n"
              "done\t[ExitProgman(1)]\n"
              "refused\t[CreateGroup(Other)][Bogus]\tunknown command Bogus\n");
}

TEST_F(Progman, GroupsOutliveTheServer) {
    {
        auto server = startServer();
        ASSERT_TRUE(send("[CreateGroup(Tools)][AddItem(C:\\A.EXE,A)]").processed());
        // SIGTERM must end the server with status 0. The second server then loads Tools from
        // groups.txt, and B joins A there.
        server->sendSignal(SIGTERM);
        EXPECT_EQ(server->waitForExit(), 0);
    }
    auto server = startServer();
    ASSERT_TRUE(send("[ShowGroup(Tools,1)][AddItem(C:\\B.EXE,B)]").processed());
    EXPECT_EQ(runToEnd("progman", {"list"}).out, "Tools\n\tA\tC:\\A.EXE\n\tB\tC:\\B.EXE\n");
}

TEST_F(Progman, OneServerAtATimeAndADamagedStoreIsReported) {
    auto server = startServer();
    // A second serve while the first holds the PROGMAN service exits with 1 and says so on
    // standard error.
    RunResult second = runToEnd("progman", {"serve"});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("already served"), std::string::npos) << second.err;

    server.reset();
    // With the server gone, the store is overwritten with a line parseGroups rejects. Both list
    // and serve must then end with status 1 and leave the damaged file as it was.
    std::ofstream(state / "groups.txt") << "garbage\n";
    RunResult listing = runToEnd("progman", {"list"});
    EXPECT_EQ(listing.status, 1);
    EXPECT_NE(listing.err.find("groups.txt"), std::string::npos);
    EXPECT_EQ(runToEnd("progman", {"serve"}).status, 1);
    EXPECT_EQ(readFile(state / "groups.txt"), "garbage\n");
}

TEST_F(Progman, MirrorsItemsAsMenuEntriesThatStartThem) {
    // A program inside the environment that leaves a mark when it runs.
    fs::path tools = root / "drive_c" / "tools";
    fs::create_directories(tools);
    fs::path mark = root / "hello-ran";
    // HELLO.EXE is a shell script that touches the mark file; the test expects C:\TOOLS\HELLO.EXE
    // to reach this lowercase path inside the root.
    std::ofstream(tools / "HELLO.EXE") << "#!/bin/sh\ntouch '" << mark.string() << "'\n";
    fs::permissions(tools / "HELLO.EXE", fs::perms::owner_all);

    auto server = startServer();
    ASSERT_TRUE(send("[CreateGroup(Tools)][AddItem(C:\\TOOLS\\HELLO.EXE,Hello)][AddItem(C:\\TOOLS\\README.TXT,Read me)]")
                    .processed());

    // Entries are named by group and item position, both counted from 1, so group 1, item 1 is
    // lumitra-progman-1-1.desktop. Its command carries LUMITRA_ROOT and starts the item by group
    // and title.
    fs::path entry = state / "applications" / "lumitra-progman-1-1.desktop";
    std::string text = readFile(entry);
    EXPECT_NE(text.find("Name=Hello\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"LUMITRA_ROOT=" + root.string() + "\""), std::string::npos) << text;
    EXPECT_NE(text.find(" start \"Tools\" \"Hello\"\n"), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(state / "applications" / "lumitra-progman-1-2.desktop"));

    // start matches group and item names in any case. Starting the README item or a title that
    // does not exist ends with status 1.
    EXPECT_EQ(runToEnd("progman", {"start", "tools", "hello"}).status, 0);
    EXPECT_TRUE(waitUntil([&] { return fs::exists(mark); }));
    EXPECT_EQ(runToEnd("progman", {"start", "Tools", "Read me"}).status, 1);
    EXPECT_EQ(runToEnd("progman", {"start", "Tools", "Nothing"}).status, 1);

    // Entries of deleted items go.
    ASSERT_TRUE(send("[DeleteGroup(Tools)]").processed());
    // Deleting the group removes its entries from the applications folder.
    EXPECT_FALSE(fs::exists(entry));
}

TEST_F(Progman, MirrorsIntoTheUsersMenuOnlyWhenAsked) {
    fs::path userData = root / "user-data";
    // With --user-menu, entries are written to XDG_DATA_HOME/applications, with the environment's
    // tag in the file name prefix.
    auto server = std::make_unique<ChildProcess>("progman", std::vector<std::string>{"serve", "--user-menu"},
                                                 std::vector<std::string>{"XDG_DATA_HOME=" + userData.string()});
    ASSERT_TRUE(waitUntil(serving));
    ASSERT_TRUE(send("[CreateGroup(Tools)][AddItem(C:\\A.EXE,A)]").processed());
    std::string prefix = "lumitra-progman-" + Environment::current().tag() + "-";
    EXPECT_TRUE(fs::exists(userData / "applications" / (prefix + "1-1.desktop")));
    server.reset();

    fs::path otherData = root / "other-data";
    auto plain = std::make_unique<ChildProcess>("progman", std::vector<std::string>{"serve"},
                                                std::vector<std::string>{"XDG_DATA_HOME=" + otherData.string()});
    ASSERT_TRUE(waitUntil(serving));
    // This second server runs without --user-menu and loads the saved Tools group; it must not
    // create an applications folder under its XDG_DATA_HOME.
    ASSERT_TRUE(send("[ShowGroup(Tools,1)][AddItem(C:\\B.EXE,B)]").processed());
    EXPECT_FALSE(fs::exists(otherData / "applications"));
}

} // namespace
