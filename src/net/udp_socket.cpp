// Text addresses: parsed strictly, so a bad octet or port is an error rather than a broadcast
// address or port 0 that a lenient conversion would give.
#include "net/udp_socket.h"

#include <cstdio>
#include <cstring>

#include "engine/common.h"

// Digits from text[*pos] up to `end`, at most max_digits of them, as a value no larger than max.
static bool parse_number(const char* text, size_t end, size_t& pos, int max_digits, long max, long& value) {
    size_t start = pos;
    value = 0;
    while (pos < end && text[pos] >= '0' && text[pos] <= '9') {
        if ((int)(pos - start) == max_digits) return false;
        value = value * 10 + (text[pos] - '0');
        pos++;
    }
    return pos > start && value <= max;
}

bool parse_host(const char* text, size_t length, uint8_t octet[4]) {
    if (!text) return false;
    size_t pos = 0;
    for (int k = 0; k < 4; k++) {
        if (k > 0) {
            if (pos >= length || text[pos] != '.') return false;
            pos++;
        }
        long v;
        if (!parse_number(text, length, pos, 3, 255, v)) return false;
        octet[k] = (uint8_t)v;
    }
    return pos == length;
}

bool parse_address(const char* text, net_address_t& out) {
    out = net_address_t{};
    if (!text) return false;
    const char* colon = strchr(text, ':');
    if (!colon) return false;
    net_address_t a = {};
    if (!parse_host(text, (size_t)(colon - text), a.octet)) return false;
    size_t len = strlen(colon + 1);
    size_t pos = 0;
    long port;
    if (!parse_number(colon + 1, len, pos, 5, 65535, port) || pos != len || port == 0) return false;
    a.port = (uint16_t)port;
    out = a;
    return true;
}

void format_address(const net_address_t& a, char* out, size_t size) {
    if (!out || size == 0) return;
    snprintf(out, size, "%u.%u.%u.%u:%u", a.octet[0], a.octet[1], a.octet[2], a.octet[3], a.port);
}

int Socket::strtoaddr(const char* text, net_address_t& out) {
    if (parse_address(text, out)) return 0;
    debugf("strtoaddr() invalid address %s\n", text ? text : "(null)");
    return -1;
}
