// The pure parts of the device link, by tables: the model table, the reply
// reader's framing and classification, the version text, the choice of the
// defaults command and the channel's line.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lumitra/devicelink/devicelink.h"
#include "test_support.h"

namespace lumitra::devicelink {
namespace {

using namespace test;

// Each row ties one three-character code to its enum value, lookup number, hardware key, model
// number and page variant. A row that is found by code must therefore agree in every column, not
// just in the code.
TEST(DeviceLinkModelTable, CodesKeysAndNumbersBelongTogether) {
    struct Row {
        std::string_view code;
        TerminalModel model;
        int lookup;
        std::string_view hardwareKey;
        int modelNumber;
        int pageVariant;
    };
    const std::vector<Row> rows{
        {"330", TerminalModel::QBX330DX, 3, "Enum\\KORVANIS\\SQBX3X0D\\000", 9, 1},
        {"320", TerminalModel::QBX320D, 2, "Enum\\KORVANIS\\SQBX320D\\000", 8, 0},
        {"310", TerminalModel::QBX310D, 1, "Enum\\FERNLIGHTCO\\QBX310D\\000", 7, 0},
        {"190", TerminalModel::QP9000DLX, 4, "Enum\\KORVANIS\\QP9000D\\000", 5, 2},
        {"150", TerminalModel::QBX150D, 5, "Enum\\KORVANIS\\SQBX150D\\000", 6, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.code));
        const TerminalModelInfo* info = findModelByCode(row.code);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->model, row.model);
        EXPECT_EQ(lookupNumber(info->model), row.lookup);
        EXPECT_EQ(info->hardwareKey, row.hardwareKey);
        EXPECT_EQ(info->modelNumber, row.modelNumber);
        EXPECT_EQ(info->pageVariant, row.pageVariant);
        // This compares pointers: looking up by enum and by code must land on the very same table
        // entry, not on an equal copy.
        EXPECT_EQ(findModelInfo(row.model), info);
    }
    // "33" and "3300" show that a code matches only as a whole, never as a prefix or with extra
    // characters. The empty text and non-digits match nothing either.
    for (std::string_view unknown : {"", "400", "33", "3300", "abc"})
        EXPECT_EQ(findModelByCode(unknown), nullptr) << unknown;
    // QBX400D exists as an enum value but has no table row, so findModelInfo gives null for it.
    // Unknown maps to lookup number 0.
    EXPECT_EQ(findModelInfo(TerminalModel::QBX400D), nullptr);
    EXPECT_EQ(lookupNumber(TerminalModel::Unknown), 0);
}

// instanceKey appends the instance as one digit after the key's own final "000". So instance 1
// turns "...\\000" into "...\\0001".
TEST(DeviceLinkModelTable, InstanceKeyAppendsTheInstanceDigit) {
    EXPECT_EQ(instanceKey("Enum\\KORVANIS\\SQBX320D\\000", 0), "Enum\\KORVANIS\\SQBX320D\\0000");
    EXPECT_EQ(instanceKey("Enum\\KORVANIS\\SQBX320D\\000", 1), "Enum\\KORVANIS\\SQBX320D\\0001");
}

// Expected bytes consumed are counted at the moment complete() first turns true. The text is what
// the reader kept from those bytes.
struct ReplyCase {
    std::string bytes;
    std::string text;
    std::size_t consumed;  // bytes taken before the reply was complete
    ReplyCode code;
};

TEST(DeviceLinkReply, FramesAndClassifiesFinalResults) {
    // The cases pin the framing rules. The reader completes after ten bytes, or at the fourth CR
    // or LF counted singly, whichever comes first; the text is every other byte taken.
    // "OK\r\n\r\nXY" reaches its fourth line end at byte 6, so "XY" is never read.
    // "\r\nERROR12\r\n" hits ten bytes on its last CR. Classification ignores case for OK and
    // ERROR1 to ERROR3, gives code zero to any other two-character text, and calls everything else
    // unrecognised.
    const std::vector<ReplyCase> cases{
        {"\r\nOK\r\n", "OK", 6, ReplyCode::Ok},
        {"\r\nok\r\n", "ok", 6, ReplyCode::Ok},
        {"\r\nERROR1\r\n", "ERROR1", 10, ReplyCode::Error1},
        {"\r\nERROR2\r\n", "ERROR2", 10, ReplyCode::Error2},
        {"\r\nError3\r\n", "Error3", 10, ReplyCode::Error3},
        {"\r\nNO\r\n", "NO", 6, ReplyCode::OtherTwoCharacters},
        {"\r\nERROR\r\n", "ERROR", 9, ReplyCode::Unrecognised},
        {"", "", 0, ReplyCode::Unrecognised},
        // Cut after 10 bytes: not recognised, even though it starts right.
        {"\r\nERROR12\r\n", "ERROR12", 10, ReplyCode::Unrecognised},
        {"\r\nOK-THERE\r\n", "OK-THERE", 10, ReplyCode::Unrecognised},
        // Garbage without line ends fills the 10 bytes.
        {"XXXXXXXXXXXXXXX", "XXXXXXXXXX", 10, ReplyCode::Unrecognised},
        // The fourth line end ends it; what follows is not read.
        {"\r\n\r\nOK\r\n", "", 4, ReplyCode::Unrecognised},
        {"OK\r\n\r\nXY", "OK", 6, ReplyCode::Ok},
        {"\r\r\r\rOK", "", 4, ReplyCode::Unrecognised},
        {"ABCDEFGH\r\nOK", "ABCDEFGH", 10, ReplyCode::Unrecognised},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        // Taken in the largest pieces the reader may ask for at once, the
        // reply still ends exactly where it ends byte by byte.
        ReplyAssembler reply;
        std::size_t consumed = 0;
        // Empty input never enters the loop, so nothing is consumed and the reply stays
        // incomplete.
        while (!reply.complete() && consumed < c.bytes.size()) {
            // bytesSafeToRead is the most the reader can take without running past the reply's
            // end. Taking exactly that many per step proves a bulk read of that size never
            // overshoots.
            std::size_t piece = std::min(reply.bytesSafeToRead(), c.bytes.size() - consumed);
            // A zero here would mean an incomplete reader asking for nothing, and the loop would
            // never advance.
            ASSERT_GT(piece, 0u);
            for (std::size_t end = consumed + piece; consumed < end; ++consumed)
                reply.take(static_cast<uint8_t>(c.bytes[consumed]));
        }
        EXPECT_EQ(reply.text(), c.text);
        EXPECT_EQ(consumed, c.consumed);
        EXPECT_EQ(classifyReply(reply.text()), c.code);
    }
}

// The numbers are pinned, so a reordered or renumbered ReplyCode fails here.
TEST(DeviceLinkReply, CodesKeepTheirNumbers) {
    EXPECT_EQ(static_cast<int>(ReplyCode::Ok), -1);
    EXPECT_EQ(static_cast<int>(ReplyCode::OtherTwoCharacters), 0);
    EXPECT_EQ(static_cast<int>(ReplyCode::Error1), 1);
    EXPECT_EQ(static_cast<int>(ReplyCode::Error2), 2);
    EXPECT_EQ(static_cast<int>(ReplyCode::Error3), 3);
    EXPECT_EQ(static_cast<int>(ReplyCode::Unrecognised), 4);
}

TEST(DeviceLinkVersionText, IsTwoDigitsAPointAndTwoWithoutALeadingZero) {
    // The four digits become two pairs joined by a point, with a leading zero dropped only from
    // the first pair. So "0102" gives "1.02", while "0000" keeps "0.00". A NUL after the first
    // digit leaves just "1". Input shorter than four digits still gets the point, as "12." and "."
    // show.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"0262", "2.62"}, {"1020", "10.20"}, {"0102", "1.02"}, {"0000", "0.00"},
        {"9999", "99.99"}, {std::string("1\0" "23", 4), "1"}, {"12", "12."}, {"", "."},
    };
    for (const auto& [digits, text] : cases)
        EXPECT_EQ(buildVersionText(digits), text) << testing::PrintToString(digits);
}

TEST(DeviceLinkSwitchDefaults, CommandFollowsThePage) {
    // When several switch types are selected, the page's own order decides, not the order they
    // were listed in. Tdx1B beats Att, and HanaroTdx100 beats Tdx10A. With nothing selected there
    // is no command.
    const std::vector<std::pair<std::vector<SwitchType>, std::optional<std::string_view>>> cases{
        {{SwitchType::HanaroTdx100}, "AT!111\r"},
        {{SwitchType::Tdx1B}, "AT!101\r"},
        {{SwitchType::Tdx10A}, "AT!102\r"},
        {{SwitchType::KoreaTelecomTdx100}, "AT!103\r"},
        {{SwitchType::Att}, "AT!104\r"},
        // The first selected in the page's order wins.
        {{SwitchType::Att, SwitchType::Tdx1B}, "AT!101\r"},
        {{SwitchType::Tdx10A, SwitchType::HanaroTdx100}, "AT!111\r"},
        {{}, std::nullopt},
    };
    for (const auto& [selected, command] : cases) {
        PageShowing page(selected);
        EXPECT_EQ(defaultsCommandFor(&page), command);
    }
    // With no page at all, the fixed "AT#DNJH\r" command is chosen rather than no command.
    EXPECT_EQ(defaultsCommandFor(nullptr), "AT#DNJH\r");
}

// deviceName adds the device prefix "\\.\" in front of a bare name, but leaves a name that already
// carries it unchanged.
TEST(DeviceLinkTerminalPort, DeviceNameGetsThePrefixOnce) {
    TerminalPort port;
    port.portName = "COM2";
    EXPECT_EQ(port.deviceName(), "\\\\.\\COM2");
    port.portName = "\\\\.\\COM3";
    EXPECT_EQ(port.deviceName(), "\\\\.\\COM3");
}

TEST(DeviceLinkChannelLine, SettingsFollowTheChannelOverWhatThePortReports) {
    // Each reported field is chosen to differ from the channel's value, so any field that leaked
    // through from the port would fail an assertion below.
    platform::LineSettings reported;
    reported.baudRate = 9600;
    reported.byteSize = 7;
    reported.parity = platform::Parity::Even;
    reported.outxCtsFlow = true;
    reported.outxDsrFlow = true;
    reported.binary = false;
    // Default ChannelSettings give 128000 baud, 8N1 and binary mode with parity checking on.
    // Hardware output flow is off, DTR and RTS are enabled, and XON/XOFF (0x11 and 0x13) runs both
    // ways with limits of 100.
    platform::LineSettings line = channelLineSettings(reported, ChannelSettings{});
    EXPECT_EQ(line.baudRate, 128000u);
    EXPECT_EQ(line.byteSize, 8);
    EXPECT_EQ(line.parity, platform::Parity::None);
    EXPECT_EQ(line.stopBits, platform::StopBits::One);
    EXPECT_TRUE(line.binary);
    EXPECT_TRUE(line.parityCheck);
    EXPECT_FALSE(line.outxCtsFlow);
    EXPECT_FALSE(line.outxDsrFlow);
    EXPECT_EQ(line.dtrControl, platform::DtrControl::Enable);
    EXPECT_EQ(line.rtsControl, platform::RtsControl::Enable);
    EXPECT_TRUE(line.inX);
    EXPECT_TRUE(line.outX);
    EXPECT_EQ(line.xonChar, 0x11);
    EXPECT_EQ(line.xoffChar, 0x13);
    EXPECT_EQ(line.xonLimit, 100);
    EXPECT_EQ(line.xoffLimit, 100);
}

// The index is the digit at position 3 less one, so "COM4" gives 3, and lower-case "com2" is
// accepted. "COM5" is out of range, "COM" has no fourth character, and the prefixed name has 'C'
// at position 3, so none of these give an index.
TEST(DeviceLinkPortIndex, ComesFromTheFourthCharacter) {
    EXPECT_EQ(portIndexOf("COM1"), 0);
    EXPECT_EQ(portIndexOf("COM4"), 3);
    EXPECT_EQ(portIndexOf("com2"), 1);
    EXPECT_EQ(portIndexOf("COM5"), std::nullopt);
    EXPECT_EQ(portIndexOf("COM"), std::nullopt);
    EXPECT_EQ(portIndexOf("\\\\.\\COM2"), std::nullopt);
}

} // namespace
} // namespace lumitra::devicelink
