// Packets on the platform's local sockets: an empty packet is not a closed
// connection, on either side of a device.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <thread>

#include "device_protocol.h"
#include "local_socket.h"
#include "lumitra/platform/device.h"
#include "lumitra/platform/environment.h"
#include "lumitra/testsupport/child_process.h"
#include "lumitra/testsupport/temporary_root.h"

namespace lumitra::platform {
namespace {

using namespace std::chrono_literals;
using local_socket::Packet;

// Both ends of a packet connection.
struct SocketPair {
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0); }
    ~SocketPair() {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
    void closeSecond() {
        ::close(fds[1]);
        fds[1] = -1;
    }
    int fds[2] = {-1, -1};
};

TEST(LocalSocket, AnEmptyPacketIsToldApartFromAClosedConnection) {
    SocketPair pair;
    std::array<uint8_t, 8> buffer{};
    EXPECT_EQ(local_socket::receivePacket(pair.fds[0], buffer, false).packet, Packet::Nothing);

    ASSERT_EQ(::send(pair.fds[1], "", 0, 0), 0);
    ASSERT_EQ(::send(pair.fds[1], "0123456789", 10, 0), 10);
    EXPECT_EQ(local_socket::receivePacket(pair.fds[0], buffer, false).packet, Packet::Empty);
    local_socket::ReceivedPacket cut = local_socket::receivePacket(pair.fds[0], buffer, false);
    EXPECT_EQ(cut.packet, Packet::Received);
    EXPECT_EQ(cut.size, 10u) << "the whole length of a packet cut to the buffer";

    pair.closeSecond();
    EXPECT_EQ(local_socket::receivePacket(pair.fds[0], buffer, false).packet, Packet::Closed);
    EXPECT_EQ(local_socket::receivePacket(pair.fds[0], buffer, true).packet, Packet::Closed);
}

TEST(LocalSocket, AnEmptyMessageIsMalformedNotAClose) {
    SocketPair pair;
    device_protocol::Message message;
    ASSERT_EQ(::send(pair.fds[1], "", 0, 0), 0);
    EXPECT_EQ(device_protocol::receiveMessage(pair.fds[0], message), device_protocol::ReceiveResult::Malformed);
    pair.closeSecond();
    EXPECT_EQ(device_protocol::receiveMessage(pair.fds[0], message), device_protocol::ReceiveResult::Closed);
}

TEST(LocalSocket, AbstractAddressesAreTheNameAfterAZeroByte) {
    local_socket::AbstractAddress address = local_socket::abstractAddress("lumitra-x");
    EXPECT_EQ(address.address.sun_family, AF_UNIX);
    EXPECT_EQ(address.address.sun_path[0], '\0');
    EXPECT_EQ(std::string_view(address.address.sun_path + 1, 9), "lumitra-x");
    EXPECT_EQ(address.length, offsetof(sockaddr_un, sun_path) + 10);
    // A name longer than the address holds is cut, never written past it.
    std::string longName(200, 'n');
    EXPECT_EQ(local_socket::abstractAddress(longName).length, sizeof(sockaddr_un));
}

// A device server of its own that sends its client an empty packet before
// an event: the client takes the packet for a malformed message, stays open
// and runs the event.
TEST(LocalSocket, ADeviceClientSurvivesAnEmptyPacketFromItsServer) {
    testsupport::TemporaryRoot root;
    Environment environment(root.path());
    int listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    local_socket::AbstractAddress address =
        local_socket::abstractAddress(deviceSocketName(environment, "EMPTYPKT"));
    ASSERT_EQ(::bind(listener, address.get(), address.length), 0);
    ASSERT_EQ(::listen(listener, 1), 0);

    auto device = Device::open("\\\\.\\EMPTYPKT", environment);
    ASSERT_TRUE(device);
    int server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(server, 0);
    std::string seen;
    uint32_t routine = device->addRoutine([&](std::span<const uint8_t> argument) {
        seen.assign(argument.begin(), argument.end());
        device->stopWaiting();
    });
    const std::array<uint8_t, 2> argument{'o', 'k'};
    ASSERT_EQ(::send(server, "", 0, 0), 0);
    auto event = device_protocol::encode(device_protocol::MessageKind::Event, routine, 0, argument);
    ASSERT_EQ(device_protocol::sendPacket(server, event, true), device_protocol::SendResult::Sent);

    EXPECT_EQ(device->waitAlertable(testsupport::kPatience), WaitEnd::Stopped);
    EXPECT_EQ(seen, "ok");
    EXPECT_FALSE(device->closed());

    // Once the server really goes, the client sees it.
    ::close(server);
    EXPECT_EQ(device->waitAlertable(testsupport::kPatience), WaitEnd::Closed);
    EXPECT_TRUE(device->closed());
    ::close(listener);
}

} // namespace
} // namespace lumitra::platform
