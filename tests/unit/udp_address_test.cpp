// Text addresses: what parses, what is refused with the message, and the text written back.
#include <gtest/gtest.h>

#include <string>

#include "engine/common.h"
#include "net/udp_socket.h"
#include "support/unit_log_capture.h"

namespace {

TEST(UdpAddress, GoodAddressesParseAndPrintBack) {
    const struct {
        const char* text;
        uint8_t a, b, c, d;
        uint16_t port;
    } rows[] = {
        {"127.0.0.1:65535", 127, 0, 0, 1, 65535},
        {"0.0.0.0:1", 0, 0, 0, 0, 1},
        {"255.255.255.255:80", 255, 255, 255, 255, 80},
        {"10.1.22.103:27960", 10, 1, 22, 103, 27960},
    };
    for (auto row : rows) {
        net_address_t a;
        ASSERT_TRUE(parse_address(row.text, a)) << row.text;
        EXPECT_EQ(a.octet[0], row.a);
        EXPECT_EQ(a.octet[1], row.b);
        EXPECT_EQ(a.octet[2], row.c);
        EXPECT_EQ(a.octet[3], row.d);
        EXPECT_EQ(a.port, row.port);
        char back[32];
        format_address(a, back, sizeof(back));
        EXPECT_STREQ(back, row.text);
    }
}

TEST(UdpAddress, BadOctetsPortsAndShapesAreRefused) {
    const char* bad[] = {
        "",                     // nothing
        "127.0.0.1",            // no port
        "127.0.0.1:",           // empty port
        "localhost:65535",      // a name, not a quad
        "256.0.0.1:80",         // octet too large
        "1.2.3.999:80",
        "1.2.3:80",             // three octets
        "1.2.3.4.5:80",         // five
        "1..3.4:80",            // empty octet
        "-1.2.3.4:80",          // sign
        "1.2.3.4:0",            // port 0 is nobody
        "1.2.3.4:65536",        // port too large
        "1.2.3.4:123456",
        "1.2.3.4:-80",
        "1.2.3.4:80x",          // trailing text
        "1.2.3.4 :80",          // blank
        "0001.2.3.4:80",        // four digits
        "1.2.3.4:80:90",
        "a.b.c.d:80",
    };
    for (const char* text : bad) {
        net_address_t a;
        a.port = 7;
        EXPECT_FALSE(parse_address(text, a)) << text;
        EXPECT_EQ(a.port, 0) << text;
        console_clear_view();
        EXPECT_EQ(Socket::strtoaddr(text, a), -1) << text;
        EXPECT_NE(log_text().find("strtoaddr() invalid address"), std::string::npos) << text;
    }
    net_address_t a;
    EXPECT_FALSE(parse_address(nullptr, a));
}

TEST(UdpAddress, TheSenderTextIsCutToItsBuffer) {
    net_address_t a = {{192, 168, 100, 200}, 65535};
    char small[8];
    format_address(a, small, sizeof(small));
    EXPECT_STREQ(small, "192.168");
}

}  // namespace
