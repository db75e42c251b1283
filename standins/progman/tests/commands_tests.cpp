// Parsing command strings and carrying them out on the groups.

#include "commands.h"
#include "groups.h"
#include "menu_entries.h"
#include "store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumitra::progman;

namespace {

// Gives the describe() text of each parsed command, or an empty list when parsing fails.
std::vector<std::string> described(std::string_view data) {
    auto parsed = parseCommands(data);
    std::vector<std::string> lines;
    if (auto* commands = std::get_if<std::vector<Command>>(&parsed))
        for (const Command& command : *commands)
            lines.push_back(describe(command));
    return lines;
}

// Carries out every parsed command on fresh empty groups and ignores each command's own failure;
// only a parse failure is flagged.
Groups run(std::string_view data) {
    Groups groups;
    auto parsed = parseCommands(data);
    EXPECT_TRUE(std::holds_alternative<std::vector<Command>>(parsed)) << data;
    if (auto* commands = std::get_if<std::vector<Command>>(&parsed))
        for (const Command& command : *commands)
            carryOut(groups, command);
    return groups;
}

TEST(ProgmanCommands, ParsesEveryCommandInItsForms) {
    struct Case {
        std::string_view data;
        std::vector<std::string> expected;
    };
    // Command names match in any case and describe() gives their canonical spelling. Spaces around
    // an argument are dropped, and a quoted argument may hold commas, with a doubled quote
    // standing for one. ExitProgman without arguments reads as ExitProgman(0). One trailing NUL is
    // allowed, and whitespace may come before or between bracketed commands.
    const Case cases[] = {
        {"[CreateGroup(Lumitra ISDN 보조프로그램)]", {"CreateGroup(Lumitra ISDN 보조프로그램)"}},
        {"[CreateGroup(Tools,C:\\WINDOWS\\TOOLS.GRP)]", {"CreateGroup(Tools,C:\\WINDOWS\\TOOLS.GRP)"}},
        {"[deletegroup( Tools )]", {"DeleteGroup(Tools)"}},
        {"[ShowGroup(Tools,1)]", {"ShowGroup(Tools,1)"}},
        {"[AddItem(C:\\SQBXISDN\\DRVPURGE.EXE,Lumitra Driver 제거)]",
         {"AddItem(C:\\SQBXISDN\\DRVPURGE.EXE,Lumitra Driver 제거)"}},
        {"[AddItem(C:\\A.EXE,A,C:\\A.ICO,3)]", {"AddItem(C:\\A.EXE,A,C:\\A.ICO,3)"}},
        {"[AddItem(\"C:\\A B.EXE x,y\",\"say \"\"hi\"\"\")]", {"AddItem(C:\\A B.EXE x,y,say \"hi\")"}},
        {"[DeleteItem(DRVPURGE.EXE)]", {"DeleteItem(DRVPURGE.EXE)"}},
        {"[ReplaceItem(A)]", {"ReplaceItem(A)"}},
        {"[ReloadGroup(A)]", {"ReloadGroup(A)"}},
        {"[ExitProgman(1)]", {"ExitProgman(1)"}},
        {"[ExitProgman(0)]", {"ExitProgman(0)"}},
        {"[ExitProgman]", {"ExitProgman(0)"}},
        {std::string_view("[ExitProgman(1)]\0", 17), {"ExitProgman(1)"}},
        {" [CreateGroup(A)] [ShowGroup(A,2)]", {"CreateGroup(A)", "ShowGroup(A,2)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(described(c.data), c.expected) << c.data;
}

TEST(ProgmanCommands, RefusesWholeDataWithOneBadCommand) {
    // One bad command refuses the whole string. The cases cover empty data, missing brackets, an
    // unknown command, wrong argument counts, non-numeric or out-of-range numbers such as 70000,
    // unbalanced quotes, nested parentheses, control characters, a NUL followed by more commands,
    // and trailing text.
    const std::string_view bad[] = {
        "",
        "CreateGroup(A)",
        "[CreateGroup(A)",
        "[CreateGroup(A)][Bogus(1)]",
        "[CreateGroup()]",
        "[CreateGroup(A,B,C)]",
        "[ShowGroup(A)]",
        "[ShowGroup(A,one)]",
        "[ShowGroup(A,70000)]",
        "[AddItem(C:\\A.EXE)]",
        "[AddItem(C:\\A.EXE,A,C:\\A.ICO)]",
        "[AddItem(C:\\A.EXE,A,C:\\A.ICO,x)]",
        "[DeleteItem(A,B)]",
        "[ExitProgman(yes)]",
        "[CreateGroup(\"A)]",
        "[CreateGroup(A(B))]",
        "[CreateGroup(A\x01)]",
        "[CreateGroup(\"A\nB\")]",
        std::string_view("[CreateGroup(A)]\0[DeleteGroup(A)]", 33),
        "[CreateGroup(A)] trailing",
    };
    for (std::string_view data : bad)
        EXPECT_TRUE(std::holds_alternative<ParseError>(parseCommands(data))) << data;
}

TEST(ProgmanGroups, ItemsGoIntoTheCurrentGroup) {
    // ShowGroup(a,1) finds A regardless of case and makes it current, so the later AddItems go
    // into A even though B was created last.
    Groups groups = run("[CreateGroup(A)][CreateGroup(B)][AddItem(C:\\B.EXE,b)][ShowGroup(a,1)][AddItem(C:\\A.EXE,a1)]"
                        "[AddItem(C:\\A2.EXE,)]");
    ASSERT_EQ(groups.groups.size(), 2u);
    ASSERT_EQ(groups.groups[0].items.size(), 2u);
    EXPECT_EQ(groups.groups[0].items[0].title, "a1");
    EXPECT_EQ(groups.groups[0].items[1].title, "A2");  // named after its program
    ASSERT_EQ(groups.groups[1].items.size(), 1u);
    EXPECT_EQ(groups.groups[1].items[0].commandLine, "C:\\B.EXE");
}

TEST(ProgmanGroups, CreatingAnExistingGroupMakesItCurrentWithoutADuplicate) {
    // CreateGroup(a) finds the existing A regardless of case and makes it current, so the second
    // item joins the first there instead of going into B.
    Groups groups = run("[CreateGroup(A)][AddItem(C:\\1.EXE,1)][CreateGroup(B)][CreateGroup(a)][AddItem(C:\\2.EXE,2)]");
    ASSERT_EQ(groups.groups.size(), 2u);
    EXPECT_EQ(groups.groups[0].items.size(), 2u);
}

TEST(ProgmanGroups, ReplaceItemPutsTheNextItemInItsPlace) {
    // ReplaceItem(2) removes item 2, and the next AddItem takes its index 1, between 1 and 3
    // rather than at the end.
    Groups groups = run("[CreateGroup(A)][AddItem(C:\\1.EXE,1)][AddItem(C:\\2.EXE,2)][AddItem(C:\\3.EXE,3)]"
                        "[ReplaceItem(2)][AddItem(C:\\NEW.EXE,new)]");
    ASSERT_EQ(groups.groups[0].items.size(), 3u);
    EXPECT_EQ(groups.groups[0].items[1].title, "new");
}

TEST(ProgmanGroups, FailedCommandsChangeNothingAndApplyAllIsAllOrNothing) {
    Groups groups = run("[CreateGroup(A)][AddItem(C:\\1.EXE,1)]");
    const Groups before = groups;
    // Each command names a missing group or item, so it must return a reason and leave the groups
    // equal to the copy taken before.
    for (std::string_view data : {"[DeleteGroup(Nope)]", "[ShowGroup(Nope,1)]", "[DeleteItem(Nope)]",
                                  "[ReplaceItem(Nope)]", "[ReloadGroup(Nope)]"}) {
        auto commands = std::get<std::vector<Command>>(parseCommands(data));
        EXPECT_TRUE(carryOut(groups, commands[0]).has_value()) << data;
        EXPECT_EQ(groups, before) << data;
    }
    // DeleteGroup(A) succeeds but removes the current group, so the AddItem fails with "no current
    // group". carryOutAll must then undo the deletion too.
    auto commands = std::get<std::vector<Command>>(parseCommands("[DeleteGroup(A)][AddItem(C:\\2.EXE,2)]"));
    EXPECT_EQ(carryOutAll(groups, commands), "no current group");
    EXPECT_EQ(groups, before);

    Groups fresh;
    // Without any CreateGroup there is no current group, so AddItem on empty groups reports a
    // failure.
    EXPECT_TRUE(carryOut(fresh, std::get<std::vector<Command>>(parseCommands("[AddItem(C:\\1.EXE,1)]"))[0]));
}

TEST(ProgmanGroups, DeletingAGroupKeepsTheCurrentOneRight) {
    // Deleting A, which sits before the current group B, must shift the current index so the item
    // lands in B, now at index 0.
    Groups groups = run("[CreateGroup(A)][CreateGroup(B)][DeleteGroup(A)][AddItem(C:\\1.EXE,1)]");
    ASSERT_EQ(groups.groups.size(), 1u);
    EXPECT_EQ(groups.groups[0].name, "B");
    EXPECT_EQ(groups.groups[0].items.size(), 1u);
}

TEST(ProgmanStore, GroupsSurviveTheirTextAndDamageIsReported) {
    // A group file path, an icon path and index, and an empty group with a non-ASCII name must all
    // come back equal after formatting and parsing.
    Groups groups = run("[CreateGroup(A,C:\\A.GRP)][AddItem(C:\\A.EXE,a,C:\\A.ICO,2)][CreateGroup(빈 그룹)]");
    auto parsed = parseGroups(formatGroups(groups));
    ASSERT_TRUE(std::holds_alternative<Groups>(parsed));
    EXPECT_EQ(std::get<Groups>(parsed), groups);

    // Each case breaks one rule: a current index past the groups, an item before any group, a
    // group line missing fields, a non-numeric icon index, and an unknown line kind.
    for (std::string_view damaged : {"current\t5\n", "item\ta\tb\tc\t0\n", "group\n", "group\tA\t\nitem\ta\tb\tc\tx\n",
                                     "nonsense\n"})
        EXPECT_TRUE(std::holds_alternative<StoreError>(parseGroups(damaged))) << damaged;
}

TEST(ProgmanStore, LogLinesStayOneLine) {
    // The trailing NUL is dropped, and the reason field is left out when it is empty.
    EXPECT_EQ(logLine(std::string_view("[ExitProgman(1)]\0", 17), Outcome::Done, ""), "done\t[ExitProgman(1)]\n");
    EXPECT_EQ(logLine("[A\nB]", Outcome::Refused, "bad"), "refused\t[A\\x0AB]\tbad\n");
}

TEST(ProgmanMenu, ExecArgumentsAreQuotedForTheDesktopEntry) {
    // Spaces and non-ASCII text need only the surrounding quotes.
    EXPECT_EQ(quoteExecArgument("Lumitra 관리자"), "\"Lumitra 관리자\"");
    // A backslash is escaped for the argument, then again for the value.
    EXPECT_EQ(quoteExecArgument("C:\\X"), "\"C:\\\\\\\\X\"");
    // A quote, a dollar sign and a backtick each get a backslash that is escaped again for the
    // value, giving two before each, while a percent sign is doubled.
    EXPECT_EQ(quoteExecArgument("a\"$`%"), "\"a\\\\\"\\\\$\\\\`%%\"");
}

} // namespace
