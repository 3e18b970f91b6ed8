// The UDP socket on the loopback interface only: bind, connect, send and receive without blocking,
// the timed wait, the sender's text, a cut datagram, and descriptors that never leak.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "net/udp_socket.h"
#include "support/loopback.h"

namespace {

const char* const HOST = "127.0.0.1";

std::string text_address(int port) { return std::string(HOST) + ":" + std::to_string(port); }

// recv does not wait, so this asks up to 200 times, 5 ms apart, about a second in all, and then
// gives -1. A result of 0 or below counts as nothing yet.
long poll_recv(Socket& s, char* buffer, int size) {
    for (int tries = 0; tries < 200; tries++) {
        long n = s.recv(buffer, size);
        if (n > 0) return n;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

TEST(UdpSocket, ClientAndServerExchangeDatagramsByAddressText) {
    Socket server, client;
    // Port 0 leaves the choice to the system; after bind, address.port holds the chosen port,
    // which the client needs to connect.
    ASSERT_EQ(server.bind(loopback(HOST), 0), 0);
    ASSERT_NE(server.address.port, 0);
    ASSERT_EQ(client.connect(loopback(HOST), server.address.port), 0);

    ASSERT_EQ(client.send("hello", 5), 5);
    char buffer[64] = {};
    char from[32] = {};
    ASSERT_EQ(poll_from(server, buffer, sizeof(buffer), from, sizeof(from)), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    // rfind from position 0 matches only at the start. The system picked the client's port, so
    // only the host part is known beforehand.
    EXPECT_EQ(std::string(from).rfind(std::string(HOST) + ":", 0), 0u) << from;

    // The sender's text is where the reply goes.
    ASSERT_EQ(server.sendto("back", 4, loopback(from)), 4);
    char reply[16] = {};
    EXPECT_EQ(poll_recv(client, reply, sizeof(reply)), 4);
    EXPECT_EQ(std::string(reply, 4), "back");
}

TEST(UdpSocket, NothingWaitingNeverBlocks) {
    Socket server;
    ASSERT_EQ(server.bind(loopback(HOST), 0), 0);
    char buffer[16];
    char from[32] = "untouched";
    // The descriptor itself says so: a blocking one would hang here rather than fail a bound.
    const int flags = fcntl((int)server.fd, F_GETFL);
    ASSERT_NE(flags, -1);
    EXPECT_TRUE(flags & O_NONBLOCK);
    // The two calls report an empty queue differently: recvfrom gives 0 and leaves the sender's
    // text alone, recv gives a negative number.
    EXPECT_EQ(server.recvfrom(buffer, sizeof(buffer), from, sizeof(from)), 0);
    EXPECT_LT(server.recv(buffer, sizeof(buffer)), 0);
    EXPECT_STREQ(from, "untouched");
}

TEST(UdpSocket, TheTimedReceiveWaitsItsSecondsOrTakesADatagram) {
    Socket server, client;
    ASSERT_EQ(server.bind(loopback(HOST), 0), 0);
    ASSERT_EQ(client.connect(loopback(HOST), server.address.port), 0);
    char buffer[16];
    auto start = std::chrono::steady_clock::now();
    // The third argument is the wait in seconds. Running out of time gives 0, not the negative
    // result of the call without a wait. The bound of 900 ms below leaves some slack.
    EXPECT_EQ(server.recv(buffer, sizeof(buffer), 1), 0);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(900));

    ASSERT_EQ(client.send("ping", 4), 4);
    EXPECT_EQ(server.recv(buffer, sizeof(buffer), 2), 4);
    EXPECT_EQ(std::string(buffer, 4), "ping");
}

TEST(UdpSocket, ALongerDatagramIsCutToTheBufferAndSaysSo) {
    Socket server, client;
    ASSERT_EQ(server.bind(loopback(HOST), 0), 0);
    ASSERT_EQ(client.connect(loopback(HOST), server.address.port), 0);
    std::string big(100, 'z');
    ASSERT_EQ(client.send(big.data(), (int)big.size()), 100);
    char buffer[20];
    // The marks behind the first 10 bytes would show a write past the size passed in, which is
    // half of the real buffer.
    memset(buffer, '#', sizeof(buffer));
    char from[32];
    EXPECT_EQ(poll_from(server, buffer, 10, from, sizeof(from)), 10);
    EXPECT_TRUE(server.truncated);
    EXPECT_EQ(std::string(buffer, 10), std::string(10, 'z'));
    EXPECT_EQ(std::string(buffer + 10, 10), std::string(10, '#'));

    // The other 90 bytes of the long datagram are gone: the next receive starts at the next
    // datagram and clears truncated.
    ASSERT_EQ(client.send("ok", 2), 2);
    EXPECT_EQ(poll_from(server, buffer, 10, from, sizeof(from)), 2);
    EXPECT_FALSE(server.truncated);
    // No buffer, no receive.
    EXPECT_LT(server.recv(buffer, 0), 0);
    EXPECT_LT(server.recv(nullptr, 10), 0);
}

TEST(UdpSocket, RebindingAndReconnectingCloseTheOldDescriptor) {
    const int before = open_descriptors();
    ASSERT_GT(before, 0);
    {
        Socket s;
        // Each bind replaces the descriptor of the one before; if they piled up, the count would
        // be 20 higher, not 1.
        for (int k = 0; k < 20; k++) ASSERT_EQ(s.bind(loopback(HOST), 0), 0);
        EXPECT_EQ(open_descriptors(), before + 1);
        // Connecting a UDP socket only sets its peer and sends nothing, so no one needs to listen
        // on port 9.
        for (int k = 0; k < 20; k++) ASSERT_EQ(s.connect(loopback(HOST), 9), 0);
        EXPECT_EQ(open_descriptors(), before + 1);
        s.closesock();
        EXPECT_EQ(open_descriptors(), before);
        EXPECT_FALSE(s.is_open());
        // Opened once more so that the destructor has a descriptor to close.
        ASSERT_EQ(s.bind(loopback(HOST), 0), 0);
    }
    // The socket goes with its owner.
    EXPECT_EQ(open_descriptors(), before);
}

TEST(UdpSocket, AFailedBindKeepsNoDescriptor) {
    Socket taken;
    ASSERT_EQ(taken.bind(loopback(HOST), 0), 0);
    // Counted before second is bound, so the count comes back to this only if the failed bind also
    // gives up the descriptor second already had.
    const int before = open_descriptors();
    Socket second;
    ASSERT_EQ(second.bind(loopback(HOST), 0), 0);
    EXPECT_EQ(second.bind(loopback(HOST), taken.address.port), -1);  // in use
    EXPECT_FALSE(second.is_open());
    EXPECT_EQ(open_descriptors(), before);

    // An octet over 255, a name instead of a numeric address, and ports on either side of 0 to
    // 65535.
    const struct {
        const char* host;
        int port;
    } bad[] = {{"127.0.0.256", 0}, {"localhost", 0}, {HOST, -1}, {HOST, 65536}};
    for (auto row : bad) {
        EXPECT_EQ(second.bind(row.host, row.port), -1) << row.host << " " << row.port;
        EXPECT_EQ(open_descriptors(), before);
    }
    // Port 0 is fine for bind, but connect needs a real port to send to.
    EXPECT_EQ(second.connect(loopback(HOST), 0), -1);
    EXPECT_EQ(second.connect(nullptr, 80), -1);
    EXPECT_EQ(open_descriptors(), before);
}

TEST(UdpSocket, SendingToARefusedAddressSendsNothing) {
    Socket server, sender;
    ASSERT_EQ(server.bind(loopback(HOST), 0), 0);
    ASSERT_EQ(sender.bind(loopback(HOST), 0), 0);
    // The text must hold a host and a port: here the port is missing, then 0, then an octet is
    // over 255.
    EXPECT_EQ(sender.sendto("x", 1, "127.0.0.1"), -1);
    EXPECT_EQ(sender.sendto("x", 1, "127.0.0.1:0"), -1);
    EXPECT_EQ(sender.sendto("x", 1, "127.0.0.300:80"), -1);
    EXPECT_EQ(sender.sendto("x", 1, loopback(text_address(server.address.port).c_str())), 1);
    char buffer[4];
    char from[32];
    EXPECT_EQ(poll_from(server, buffer, sizeof(buffer), from, sizeof(from)), 1);
    EXPECT_EQ(std::string(from), text_address(sender.address.port));
    // A closed socket sends and receives nothing.
    sender.closesock();
    // send reports the closed socket with -1, while recvfrom gives 0, the same as for an empty
    // queue.
    EXPECT_EQ(sender.send("x", 1), -1);
    EXPECT_EQ(sender.recvfrom(buffer, sizeof(buffer), from, sizeof(from)), 0);
}

TEST(UdpSocket, TheEnginesEndClosesTheGameSocket) {
    const int before = open_descriptors();
    {
        Engine engine;
        ASSERT_EQ(engine.netcode.socket.bind(loopback(HOST), 0), 0);
        // Making an Engine opens no descriptor that stays open, so the one more is the game
        // socket.
        EXPECT_EQ(open_descriptors(), before + 1);
        engine.shell_quit = [] {};  // the end of the program, without ending the test
        testing::internal::CaptureStdout();
        engine.destroy();
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(engine.netcode.socket.is_open());
        EXPECT_EQ(open_descriptors(), before);
        // Bound again after the end, it still goes with the engine.
        ASSERT_EQ(engine.netcode.socket.bind(loopback(HOST), 0), 0);
    }
    EXPECT_EQ(open_descriptors(), before);
}

}  // namespace
